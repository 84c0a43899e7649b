// The SSSE3 form of the three half-sample planes: first passes as byte
// multiply-adds.
#include <tmmintrin.h>

#include "codec/common/luma_taps_ssse3.h"
#include "codec/common/mc_planes.h"
#include "codec/common/mc_planes_blocks.h"

namespace wels {

void WelsLumaHalfPlanes_ssse3(uint8_t* hor, uint8_t* ver, uint8_t* cen, const uint8_t* src, intptr_t stride,
                              int32_t width, int32_t height, int16_t* /*scratch*/) {
  LumaHalfPlanesBlocks16(hor, ver, cen, src, stride, width, height,
                         [stride](const uint8_t* p) { return VerticalPairSums(p, stride); },
                         [](const uint8_t* p) { return HorizontalPairSums(p); });
}

}  // namespace wels
