/*
 * Picks one complete set of block functions from the CPU feature word, so that callers go through
 * the table without testing the CPU themselves.
 */
#include "codec/processing/block_kernels.h"

#include "codec/common/cpu_features.h"
#include "codec/common/block_metrics.h"
#include "codec/common/intra_prediction.h"

namespace WelsVP {

SBlockKernels BlockKernelsFor(uint32_t cpu_features) {
  if (cpu_features & wels::CPU_FEATURE_SSE2) {
    // The values are positional and must follow SBlockKernels' field order; several fields share a
    // type, so a swap would still compile.
    return {wels::WelsSampleSad16x16_sse2,      wels::WelsSampleSad8x8_sse2,        wels::WelsPredIntra16x16V_sse2,
            wels::WelsPredIntra16x16H_sse2,     wels::WelsPredIntra16x16Plane_sse2, wels::WelsPredIntraChromaV_sse2,
            wels::WelsPredIntraChromaPlane_sse2};
  }
  return {wels::WelsSampleSad16x16_c,      wels::WelsSampleSad8x8_c,        wels::WelsPredIntra16x16V_c,
          wels::WelsPredIntra16x16H_c,     wels::WelsPredIntra16x16Plane_c, wels::WelsPredIntraChromaV_c,
          wels::WelsPredIntraChromaPlane_c};
}

}  // namespace WelsVP
