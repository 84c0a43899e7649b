/*
 * Portable motion compensation kernels for chroma blocks and for the average of two predictions,
 * and the function that fills an instance's kernel table. The chroma kernel reduces a vector to
 * its eighth-sample phase, copies the block at phase zero and otherwise weights four neighbouring
 * samples with a row of a table built at compile time. The two-plane forms run a single-plane
 * kernel on Cb and then on Cr. WelsInitMcFuncs has to run on a table before calls go through it;
 * it keeps no state outside that table.
 */
#include "codec/common/mc.h"

#include <string.h>

#include "codec/common/cpu_features.h"
#include "codec/common/mc_planes.h"

namespace wels {
namespace {

// Wraps the array in a struct because a function cannot return a bare array.
struct ChromaWeights {
  uint8_t entries[64][4];
};

// Built from the rule of H.264 clause 8.4.2.2.2.
constexpr ChromaWeights MakeChromaWeights() {
  ChromaWeights w{};
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      // The four weights of an entry sum to 64, and the largest single weight is 64, so a byte
      // holds each. For dx = 3, dy = 2 they are 30, 18, 10 and 6.
      w.entries[dy * 8 + dx][0] = static_cast<uint8_t>((8 - dx) * (8 - dy));
      w.entries[dy * 8 + dx][1] = static_cast<uint8_t>(dx * (8 - dy));
      w.entries[dy * 8 + dx][2] = static_cast<uint8_t>((8 - dx) * dy);
      w.entries[dy * 8 + dx][3] = static_cast<uint8_t>(dx * dy);
    }
  }
  return w;
}

constexpr ChromaWeights kChromaWeights = MakeChromaWeights();

// Cb, then Cr, by one plane form.
template <PMcFunc kPlane>
void ChromaPairByPlanes(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                        uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
  // The kernel is a template argument, so both calls name it directly instead of going through a
  // pointer. Each call works out the phase again from the same vector.
  kPlane(src_u, src_stride, dst_u, dst_stride, mvx, mvy, width, height);
  kPlane(src_v, src_stride, dst_v, dst_stride, mvx, mvy, width, height);
}

}  // namespace

// Gives the table, which has internal linkage, a name that other source files can use.
const uint8_t (&g_kuiMcChromaWeights)[64][4] = kChromaWeights.entries;

void WelsMcChroma_c(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                    int32_t mvy, int32_t width, int32_t height) {
  // The mask also yields the right phase for negative vectors: -3 & 7 is 5, which pairs with a
  // whole-sample step of -1, as -8 + 5 = -3.
  const int32_t dx = mvx & 7;
  const int32_t dy = mvy & 7;
  // The filter would give the same samples here, but it would also read one more row and column
  // than the copy does.
  if (dx == 0 && dy == 0) {
    // Any width other than 16, 8 or 4 is copied as 2 bytes per row.
    const size_t bytes = (width == 16 || width == 8 || width == 4) ? width : 2;
    for (int32_t y = 0; y < height; ++y)
      memcpy(dst + static_cast<intptr_t>(y) * dst_stride, src + static_cast<intptr_t>(y) * src_stride, bytes);
    return;
  }
  const uint8_t* w = g_kuiMcChromaWeights[dy * 8 + dx];
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(y) * src_stride;
    // Row `height` of the source is read even when dy is 0, and column `width` even when dx is 0;
    // their weights are then zero.
    const uint8_t* below = s + src_stride;
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    // Samples 10, 20 over 30, 40 with weights 30, 18, 10, 6 sum to 1200, and (1200 + 32) >> 6 is
    // 19. The largest result is (64 * 255 + 32) >> 6 = 255, so no clipping is needed.
    for (int32_t x = 0; x < width; ++x)
      d[x] = static_cast<uint8_t>((w[0] * s[x] + w[1] * s[x + 1] + w[2] * below[x] + w[3] * below[x + 1] + 32) >> 6);
  }
}

void WelsMcChromaPair_c(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                        uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
  ChromaPairByPlanes<WelsMcChroma_c>(src_u, src_v, src_stride, dst_u, dst_v, dst_stride, mvx, mvy, width, height);
}

void WelsMcChromaPair_sse2(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                           uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width,
                           int32_t height) {
  ChromaPairByPlanes<WelsMcChroma_sse2>(src_u, src_v, src_stride, dst_u, dst_v, dst_stride, mvx, mvy, width,
                                        height);
}

void WelsMcChromaPair_ssse3(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                            uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width,
                            int32_t height) {
  ChromaPairByPlanes<WelsMcChroma_ssse3>(src_u, src_v, src_stride, dst_u, dst_v, dst_stride, mvx, mvy, width,
                                         height);
}

void WelsSampleAverage_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src_a, int32_t stride_a,
                         const uint8_t* src_b, int32_t stride_b, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* a = src_a + static_cast<intptr_t>(y) * stride_a;
    const uint8_t* b = src_b + static_cast<intptr_t>(y) * stride_b;
    uint8_t* d = dst + static_cast<intptr_t>(y) * dst_stride;
    // The sum is formed in int, so it cannot wrap, and halves round up: 10 and 11 give 11.
    for (int32_t x = 0; x < width; ++x)
      d[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
  }
}

void WelsInitMcFuncs(SWelsMcFuncTable* table, uint32_t cpu_features) {
  // The portable forms go in unconditionally, so no slot is left unset when cpu_features is 0.
  table->pfLumaHalfHor = WelsLumaHalfHor_c;
  table->pfLumaHalfVer = WelsLumaHalfVer_c;
  table->pfLumaHalfCentre = WelsLumaHalfCentre_c;
  table->pfMcChroma = WelsMcChroma_c;
  table->pfMcChromaPair = WelsMcChromaPair_c;
  table->pfMcLuma = WelsMcLuma_c;
  table->pfSampleAverage = WelsSampleAverage_c;
  table->pfLumaHalfPlanes = WelsLumaHalfPlanes_c;
  table->pfQuarterBlockFromPlanes = WelsQuarterBlockFromPlanes_c;
  table->pfQuarterRefFromPlanes = WelsQuarterRefFromPlanes_c;
  // Each feature bit is tested on its own and none implies another, so the blocks must stay in
  // this order for the later sets to win.
  if (cpu_features & CPU_FEATURE_MMXEX) {
    table->pfLumaHalfPlanes = WelsLumaHalfPlanes_mmxext;
    table->pfQuarterBlockFromPlanes = WelsQuarterBlockFromPlanes_mmxext;
    table->pfQuarterRefFromPlanes = WelsQuarterRefFromPlanes_mmxext;
  }
  if (cpu_features & CPU_FEATURE_SSE2) {
    table->pfMcChroma = WelsMcChroma_sse2;
    table->pfMcChromaPair = WelsMcChromaPair_sse2;
    table->pfSampleAverage = WelsSampleAverage_sse2;
    table->pfLumaHalfPlanes = WelsLumaHalfPlanes_sse2;
    table->pfLumaHalfHor = WelsLumaHalfHor_sse2;
    table->pfLumaHalfVer = WelsLumaHalfVer_sse2;
    table->pfLumaHalfCentre = WelsLumaHalfCentre_sse2;
    table->pfMcLuma = WelsMcLuma_sse2;
    table->pfQuarterBlockFromPlanes = WelsQuarterBlockFromPlanes_sse2;
    table->pfQuarterRefFromPlanes = WelsQuarterRefFromPlanes_sse2;
  }
  if (cpu_features & CPU_FEATURE_SSSE3) {
    table->pfMcChroma = WelsMcChroma_ssse3;
    table->pfMcChromaPair = WelsMcChromaPair_ssse3;
    table->pfLumaHalfPlanes = WelsLumaHalfPlanes_ssse3;
    table->pfLumaHalfHor = WelsLumaHalfHor_ssse3;
    table->pfLumaHalfVer = WelsLumaHalfVer_ssse3;
    table->pfLumaHalfCentre = WelsLumaHalfCentre_ssse3;
    table->pfMcLuma = WelsMcLuma_ssse3;
    // Without this bit the two quarter-sample slots keep what the earlier blocks stored.
    if (cpu_features & CPU_FEATURE_CACHE_LINE_64) {
      table->pfQuarterBlockFromPlanes = WelsQuarterBlockFromPlanes_ssse3;
      table->pfQuarterRefFromPlanes = WelsQuarterRefFromPlanes_ssse3;
    }
  }
  // The AVX2 chroma forms call SSE2 and SSSE3 kernels directly for some blocks, so this bit is
  // only valid on a processor that has those sets too.
  if (cpu_features & CPU_FEATURE_AVX2) {
    table->pfMcChroma = WelsMcChroma_avx2;
    table->pfMcChromaPair = WelsMcChromaPair_avx2;
    table->pfLumaHalfHor = WelsLumaHalfHor_avx2;
    table->pfLumaHalfVer = WelsLumaHalfVer_avx2;
    table->pfLumaHalfCentre = WelsLumaHalfCentre_avx2;
    table->pfMcLuma = WelsMcLuma_avx2;
    table->pfLumaHalfPlanes = WelsLumaHalfPlanes_avx2;
    table->pfQuarterBlockFromPlanes = WelsQuarterBlockFromPlanes_avx2;
    table->pfQuarterRefFromPlanes = WelsQuarterRefFromPlanes_avx2;
  }
}

}  // namespace wels
