#ifndef PXF_NRSHARP_KERNELS_H_
#define PXF_NRSHARP_KERNELS_H_

#include <stdint.h>

// NrSharp's kernels over the rows of one band. A pitch is the row pitch of
// every plane a kernel writes (bytes of 8-bit planes, elements of 16-bit
// ones); source and destination strides are in bytes. Bands are at least 4
// rows high and pictures at least 4 columns wide.

namespace pxf {

// The combination's integer constants, derived from the band's strengths.
struct NrSharpConstants {
  int32_t slope;   // a
  int32_t offset;  // c
  int32_t gain;    // k
};
NrSharpConstants nrsharp_constants(float noise_threshold, float sharp_str);

// Correction limit and coring threshold of the sharpening term.
constexpr int32_t kNrSharpMaxCorrection = 15;
constexpr int32_t kNrSharpCoring = 1;

// The 3x3 box of `src` into `out`, the edge sample counted twice in place
// of the missing one: (57 * sum + 256) >> 9.
typedef void (*NrSharpBoxKernel)(uint8_t* out, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch,
                                 int src_stride);
// The box (3x3, or dilated: taps two apart) into `out` and 9 * p - sum
// into `hp`.
typedef void (*NrSharpHighpassKernel)(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows,
                                      uint16_t* tmp, int pitch, int src_stride);
// The final combination: blends the source with B by the local activity M
// and adds the cored, limited high-pass term; writes the rows from skip_top
// to rows - skip_bottom. Overwrites A with min(|hp|, 255).
typedef void (*NrSharpFilterKernel)(uint8_t* dst, uint8_t* a, const uint8_t* b, const int16_t* hp, const uint8_t* src,
                                    int width, float noise_threshold, float sharp_str, int rows, uint16_t* tmp,
                                    int pitch, int src_stride, int dst_stride, uint8_t* m, int skip_top,
                                    int skip_bottom);

void nrsharp_box_c(uint8_t* out, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch, int src_stride);
void nrsharp_box_highpass_c(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                            int pitch, int src_stride);
void nrsharp_dilated_highpass_c(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                                int pitch, int src_stride);
void nrsharp_filter_c(uint8_t* dst, uint8_t* a, const uint8_t* b, const int16_t* hp, const uint8_t* src, int width,
                      float noise_threshold, float sharp_str, int rows, uint16_t* tmp, int pitch, int src_stride,
                      int dst_stride, uint8_t* m, int skip_top, int skip_bottom);

// The SSE4.1 and AVX2 forms: the portable values for every width and
// height of at least 4, each filter calling its own box.
void nrsharp_box_sse4(uint8_t* out, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch, int src_stride);
void nrsharp_box_highpass_sse4(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                               int pitch, int src_stride);
void nrsharp_dilated_highpass_sse4(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                                   int pitch, int src_stride);
void nrsharp_filter_sse4(uint8_t* dst, uint8_t* a, const uint8_t* b, const int16_t* hp, const uint8_t* src, int width,
                         float noise_threshold, float sharp_str, int rows, uint16_t* tmp, int pitch, int src_stride,
                         int dst_stride, uint8_t* m, int skip_top, int skip_bottom);
void nrsharp_box_avx2(uint8_t* out, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch, int src_stride);
void nrsharp_box_highpass_avx2(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                               int pitch, int src_stride);
void nrsharp_dilated_highpass_avx2(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                                   int pitch, int src_stride);
void nrsharp_filter_avx2(uint8_t* dst, uint8_t* a, const uint8_t* b, const int16_t* hp, const uint8_t* src, int width,
                         float noise_threshold, float sharp_str, int rows, uint16_t* tmp, int pitch, int src_stride,
                         int dst_stride, uint8_t* m, int skip_top, int skip_bottom);

// The horizontal sums of a row's edge columns, taps `gap` (1 or 2) apart: a
// missing tap takes the centre sample, except the right tap of the column
// before the last in the dilated box, which takes the last column.
void nrsharp_edge_sums(const uint8_t* p, int width, uint16_t* h, int gap);

// The output pixel of source p with smoothed b, high-pass hp and activity m.
uint8_t nrsharp_pixel(int p, int b, int hp, int m, const NrSharpConstants& k);

}  // namespace pxf

#endif  // PXF_NRSHARP_KERNELS_H_
