/*
 * Measures luma differences in plain C++ and picks the kernel set a caller gets. Each 16x16
 * macroblock is measured as four 8x8 blocks with all six statistics, and VaaKernelsOf, which takes
 * that measure as its template argument, supplies the five kernels that differ in the arrays they
 * fill. WelsInitVaaFuncs has to fill an SVaaKernels before its pointers are called.
 */
#include "codec/processing/vaa.h"

#include "codec/common/cpu_features.h"
#include "codec/processing/vaa_measure.h"

namespace wels {
namespace {

// Clears the record first, so nothing carries over from another block. The totals fit 32 bits
// easily: 64 samples give at most 64 * 255 = 16320 for the SAD and 64 * 65025 = 4161600 for a
// square sum.
void Measure8x8(const uint8_t* cur, const uint8_t* ref, int32_t stride, SVaaBlockStats* s) {
  *s = SVaaBlockStats{};
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const int32_t c = cur[y * stride + x];
      const int32_t d = c - ref[y * stride + x];
      const int32_t a = d < 0 ? -d : d;
      s->sad += a;
      s->sd += d;
      s->sum += c;
      s->square_sum += c * c;
      s->ssd += d * d;
      if (a > s->mad)
        s->mad = a;
    }
  }
}

void MeasureMacroblock(const uint8_t* cur, const uint8_t* ref, int32_t stride, SVaaBlockStats out[4]) {
  for (int32_t k = 0; k < 4; ++k) {
    // Blocks run left to right, then down: k = 1 starts at column 8, k = 2 at row 8, and k = 3 at
    // 8 * stride + 8.
    const intptr_t at = static_cast<intptr_t>(8 * (k >> 1)) * stride + 8 * (k & 1);
    Measure8x8(cur + at, ref + at, stride, &out[k]);
  }
}

using Portable = VaaKernelsOf<MeasureMacroblock>;

}  // namespace

void WelsVaaSadBgd_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sd8x8, uint8_t* mad8x8) {
  Portable::SadBgd(cur, ref, width, height, stride, frame_sad, sad8x8, sd8x8, mad8x8);
}

void WelsVaaSadSsdBgd_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                        int32_t* ssd16x16, int32_t* sd8x8, uint8_t* mad8x8) {
  Portable::SadSsdBgd(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16, ssd16x16,
                      sd8x8, mad8x8);
}

void WelsVaaSad_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                  int32_t* frame_sad, int32_t* sad8x8) {
  Portable::Sad(cur, ref, width, height, stride, frame_sad, sad8x8);
}

void WelsVaaSadVar_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16) {
  Portable::SadVar(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16);
}

void WelsVaaSadSsd_c(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                     int32_t* ssd16x16) {
  Portable::SadSsd(cur, ref, width, height, stride, frame_sad, sad8x8, sum16x16, square_sum16x16, ssd16x16);
}

// Later sets overwrite earlier ones, so AVX2 wins when both bits are given. Each step assigns all
// five pointers, so none stays unset and two sets never mix; a kernel added to the table needs its
// assignment in each step.
void WelsInitVaaFuncs(SVaaKernels* kernels, uint32_t cpu_features) {
  kernels->pfVaaSadBgd = WelsVaaSadBgd_c;
  kernels->pfVaaSadSsdBgd = WelsVaaSadSsdBgd_c;
  kernels->pfVaaSad = WelsVaaSad_c;
  kernels->pfVaaSadVar = WelsVaaSadVar_c;
  kernels->pfVaaSadSsd = WelsVaaSadSsd_c;
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfVaaSadBgd = WelsVaaSadBgd_sse2;
    kernels->pfVaaSadSsdBgd = WelsVaaSadSsdBgd_sse2;
    kernels->pfVaaSad = WelsVaaSad_sse2;
    kernels->pfVaaSadVar = WelsVaaSadVar_sse2;
    kernels->pfVaaSadSsd = WelsVaaSadSsd_sse2;
  }
  if (cpu_features & CPU_FEATURE_AVX2) {
    kernels->pfVaaSadBgd = WelsVaaSadBgd_avx2;
    kernels->pfVaaSadSsdBgd = WelsVaaSadSsdBgd_avx2;
    kernels->pfVaaSad = WelsVaaSad_avx2;
    kernels->pfVaaSadVar = WelsVaaSadVar_avx2;
    kernels->pfVaaSadSsd = WelsVaaSadSsd_avx2;
  }
}

}  // namespace wels
