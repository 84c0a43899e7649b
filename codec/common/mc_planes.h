#ifndef CODEC_COMMON_MC_PLANES_H_
#define CODEC_COMMON_MC_PLANES_H_

// The plane choice of the quarter-sample operations over the encoder's four
// planes (full, horizontal, vertical, centre half samples), shared by their
// portable and SIMD forms, and the forms themselves beside mc.h's portable
// declarations.

#include <stdint.h>

namespace wels {

// Plane of the first and of the second operand at [fy * 4 + fx] (y-major,
// unlike the position tables).
extern const uint8_t g_kuiQuarterPlaneFirst[16];
extern const uint8_t g_kuiQuarterPlaneSecond[16];

struct SQuarterSources {
  const uint8_t* first;
  const uint8_t* second;  // null where no average is taken
  bool averaged;          // false at the full and half positions
};

// The operands of the prediction at (mvx, mvy) quarter samples from the
// planes' common position, the whole-sample part applied.
SQuarterSources QuarterSources(const uint8_t* const planes[4], intptr_t plane_stride, int32_t mvx, int32_t mvy);

}  // namespace wels

#endif  // CODEC_COMMON_MC_PLANES_H_
