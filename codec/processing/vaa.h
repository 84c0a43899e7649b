#ifndef CODEC_PROCESSING_VAA_H_
#define CODEC_PROCESSING_VAA_H_

// The pre-processing difference statistics of a luma picture against the
// previous one, per 16x16 macroblock and its four 8x8 blocks: SADs, signed
// difference sums, largest absolute differences, sums, square sums and SSDs.
// Arrays of 8x8 values are indexed 4 * macroblock + block, the others by
// macroblock; columns and rows beyond whole macroblocks are ignored.
//
// The frame SAD is summed in 64 bits and stored saturated at INT32_MAX.
// The SIMD forms use unaligned loads; pictures narrower or lower than 16
// give a frame SAD of 0 and nothing else.

#include <stdint.h>

namespace wels {

// Every kernel: (current picture, reference picture, width, height, common
// stride, frame SAD out, then its output arrays)
// ... SAD 8x8, SD 8x8, MAD 8x8
typedef void (*PVaaSadBgdFunc)(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height,
                               int32_t stride, int32_t* frame_sad, int32_t* sad8x8, int32_t* sd8x8,
                               uint8_t* mad8x8);
// ... SAD 8x8, sum 16x16, square sum 16x16, SSD 16x16, SD 8x8, MAD 8x8
typedef void (*PVaaSadSsdBgdFunc)(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height,
                                  int32_t stride, int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16,
                                  int32_t* square_sum16x16, int32_t* ssd16x16, int32_t* sd8x8, uint8_t* mad8x8);
// ... SAD 8x8
typedef void (*PVaaSadFunc)(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                            int32_t* frame_sad, int32_t* sad8x8);
// ... SAD 8x8, sum 16x16, square sum 16x16
typedef void (*PVaaSadVarFunc)(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height,
                               int32_t stride, int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16,
                               int32_t* square_sum16x16);
// ... SAD 8x8, sum 16x16, square sum 16x16, SSD 16x16
typedef void (*PVaaSadSsdFunc)(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height,
                               int32_t stride, int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16,
                               int32_t* square_sum16x16, int32_t* ssd16x16);

struct SVaaKernels {
  PVaaSadBgdFunc pfVaaSadBgd;
  PVaaSadSsdBgdFunc pfVaaSadSsdBgd;
  PVaaSadFunc pfVaaSad;
  PVaaSadVarFunc pfVaaSadVar;
  PVaaSadSsdFunc pfVaaSadSsd;
};

// Portable forms, then the SSE2 forms under CPU_FEATURE_SSE2, then the AVX2
// forms under CPU_FEATURE_AVX2.
void WelsInitVaaFuncs(SVaaKernels* kernels, uint32_t cpu_features);

void WelsVaaSadBgd_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sd8x8, uint8_t* mad8x8);
void WelsVaaSadSsdBgd_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                        int32_t* ssd16x16, int32_t* sd8x8, uint8_t* mad8x8);
void WelsVaaSad_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                  int32_t* frame_sad, int32_t* sad8x8);
void WelsVaaSadVar_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16);
void WelsVaaSadSsd_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                     int32_t* ssd16x16);

void WelsVaaSadBgd_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sd8x8, uint8_t* mad8x8);
void WelsVaaSadSsdBgd_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                           int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                           int32_t* ssd16x16, int32_t* sd8x8, uint8_t* mad8x8);
void WelsVaaSad_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8);
void WelsVaaSadVar_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16);
void WelsVaaSadSsd_sse2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                        int32_t* ssd16x16);

void WelsVaaSadBgd_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sd8x8, uint8_t* mad8x8);
void WelsVaaSadSsdBgd_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                           int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                           int32_t* ssd16x16, int32_t* sd8x8, uint8_t* mad8x8);
void WelsVaaSad_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8);
void WelsVaaSadVar_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16);
void WelsVaaSadSsd_avx2(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                        int32_t* ssd16x16);

}  // namespace wels

#endif  // CODEC_PROCESSING_VAA_H_
