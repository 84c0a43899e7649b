#ifndef CODEC_PROCESSING_DOWNSAMPLE_H_
#define CODEC_PROCESSING_DOWNSAMPLE_H_

// The pre-processing downsampling kernels: 2:1, 3:1 and 4:1 by averages of
// the top-left 2x2 of each source block, and general bilinear scaling (fast
// for luma, accurate for chroma) whose last column and row take the nearest
// sample.
// Every form writes only the output width of each output row.

#include <stdint.h>

namespace wels {

// (destination, its stride, source, its stride, source width, source height;
// for 3:1 the destination height)
typedef void (*PDownsampleFixedFunc)(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                                     int32_t src_width, int32_t height);
// (destination, its stride, its width, its height, source, its stride, its
// width, its height)
typedef void (*PDownsampleGeneralFunc)(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                       const uint8_t* src, int32_t src_stride, int32_t src_width,
                                       int32_t src_height);

struct SDownsampleKernels {
  // 2:1 for widths rounded to 32 and to 16.
  PDownsampleFixedFunc pfDownsampleHalfW32;
  PDownsampleFixedFunc pfDownsampleHalfW16;
  PDownsampleFixedFunc pfDownsampleThird;
  PDownsampleFixedFunc pfDownsampleQuarter;
  PDownsampleGeneralFunc pfDownsampleGeneralFast;
  PDownsampleGeneralFunc pfDownsampleGeneralAccurate;
};

// Portable forms, then CPU_FEATURE_SSE, CPU_FEATURE_SSE2, CPU_FEATURE_SSSE3,
// CPU_FEATURE_SSE41 and CPU_FEATURE_AVX2 forms, a later store winning. The SIMD forms give the
// portable results (the SSSE3 2:1 forms too: horizontal pairs first) and
// need no alignment.
void WelsInitDownsampleFuncs(SDownsampleKernels* kernels, uint32_t cpu_features);

void DownsampleHalf_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t src_width,
                      int32_t src_height);
void DownsampleThird_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t src_width,
                       int32_t dst_height);
void DownsampleQuarter_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                         int32_t src_width, int32_t src_height);
void DownsampleBilinearFast_c(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                              const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height);
void DownsampleBilinearAccurate_c(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                  const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height);
void DownsampleHalfW32_sse(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t src_height);
void DownsampleHalfW16_sse(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t src_height);
void DownsampleQuarter_sse(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t src_height);
void DownsampleHalfW32_ssse3(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                             int32_t src_width, int32_t src_height);
void DownsampleHalfW16_ssse3(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                             int32_t src_width, int32_t src_height);
void DownsampleThird_ssse3(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t dst_height);
void DownsampleQuarter_ssse3(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                             int32_t src_width, int32_t src_height);
void DownsampleThird_sse41(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                           int32_t src_width, int32_t dst_height);
void DownsampleQuarter_sse41(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride,
                             int32_t src_width, int32_t src_height);
void DownsampleBilinearFast_ssse3(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                  const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height);
void DownsampleBilinearAccurate_sse41(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                      const uint8_t* src, int32_t src_stride, int32_t src_width,
                                      int32_t src_height);
void DownsampleBilinearFast_sse2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                 const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height);
void DownsampleBilinearAccurate_sse2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                     const uint8_t* src, int32_t src_stride, int32_t src_width,
                                     int32_t src_height);
void DownsampleBilinearFast_avx2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                 const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height);
void DownsampleBilinearAccurate_avx2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                     const uint8_t* src, int32_t src_stride, int32_t src_width,
                                     int32_t src_height);

}  // namespace wels

#endif  // CODEC_PROCESSING_DOWNSAMPLE_H_
