/*
 * Instantiates the portable kernels and fills the kernel table, where each instruction set the
 * feature word reports overwrites all three entries set before it.
 */
#include "codec/encoder/trellis_quant.h"

#include "codec/common/cpu_features.h"
#include "codec/encoder/trellis_body.h"

namespace wels {

WELS_DEFINE_TRELLIS_FORMS(c, trellis::PortableTotals)

void WelsInitTrellisQuantFuncs(STrellisQuantKernels* kernels, uint32_t cpu_features) {
  // The portable forms first: a table filled from word 0 must not call null.
  kernels->pfTrellisQuant4x4 = WelsTrellisQuant4x4_c;
  kernels->pfTrellisQuant8x8 = WelsTrellisQuant8x8_c;
  kernels->pfTrellisQuantDc = WelsTrellisQuantDc_c;
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfTrellisQuant4x4 = WelsTrellisQuant4x4_sse2;
    kernels->pfTrellisQuant8x8 = WelsTrellisQuant8x8_sse2;
    kernels->pfTrellisQuantDc = WelsTrellisQuantDc_sse2;
  }
  // Tested after SSE2, so a word with both bits set ends with the SSSE3 forms in every entry.
  if (cpu_features & CPU_FEATURE_SSSE3) {
    kernels->pfTrellisQuant4x4 = WelsTrellisQuant4x4_ssse3;
    kernels->pfTrellisQuant8x8 = WelsTrellisQuant8x8_ssse3;
    kernels->pfTrellisQuantDc = WelsTrellisQuantDc_ssse3;
  }
}

}  // namespace wels
