#ifndef PXF_ANS_KERNELS_H_
#define PXF_ANS_KERNELS_H_

#include <stdint.h>

// Ans's kernels over the rows of one slice: a box high-pass (pixel minus the
// box mean) into a residual plane, then the enhancement that pulls small
// residuals towards the mean and pushes larger ones away from it.

namespace pxf {

// The shaping parameters of the enhancement.
struct Ans_Params {
  uint8_t threshold = 1;
  uint8_t mag_cap = 63;
  int16_t coef_a = 0;
  int32_t coef_b = 0;
  uint8_t gain_cap = 20;
  uint8_t gain_shift = 14;
};

// The sharpening coefficients of a strength.
void ans_set_strength(Ans_Params* params, float sharp_str);

// Slice types of ans_enhance.
constexpr int kAnsSliceOnly = 0;  // also a middle slice
constexpr int kAnsSliceFirst = 1;
constexpr int kAnsSliceLast = 2;

// (residual plane, source rows, width, rows, horizontal-sum plane, pitch in
// elements, source stride): writes the residual of every sample at least the
// box radius inside the slice and nothing else.
typedef void (*AnsHighpassKernel)(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum,
                                  int pitch, int src_stride);
// Writes the slice's rows outside its overlap (and the overlap at the
// picture's top or bottom edge, by the slice type).
typedef void (*AnsEnhanceKernel)(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
                                 const int16_t* residual, int pitch, int width, int rows, uint16_t nr_factor,
                                 const Ans_Params& params, int slice_type, int overlap, int box);

void ans_highpass_box7_c(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                         int src_stride);
void ans_highpass_box5_c(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                         int src_stride);
void ans_highpass_box3_c(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                         int src_stride);
void ans_enhance_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, const int16_t* residual,
                   int pitch, int width, int rows, uint16_t nr_factor, const Ans_Params& params, int slice_type,
                   int overlap, int box);

// The AVX2 forms: the box kernels give the reference values; the
// enhancement's gain in 16-column groups can be one lower at isolated t
// (strength 0.8, t 28: 17 for 18).
void ans_highpass_box7_avx2(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                            int src_stride);
void ans_highpass_box5_avx2(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                            int src_stride);
void ans_highpass_box3_avx2(int16_t* residual, const uint8_t* src, int width, int rows, uint16_t* hsum, int pitch,
                            int src_stride);
void ans_enhance_avx2(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, const int16_t* residual,
                      int pitch, int width, int rows, uint16_t nr_factor, const Ans_Params& params, int slice_type,
                      int overlap, int box);

// The enhanced value of pixel p with residual v.
uint8_t ans_enhance_pixel(int p, int v, int nr_factor, const Ans_Params& params);

}  // namespace pxf

#endif  // PXF_ANS_KERNELS_H_
