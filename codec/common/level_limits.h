#ifndef CODEC_COMMON_LEVEL_LIMITS_H_
#define CODEC_COMMON_LEVEL_LIMITS_H_

// The limits of the seventeen H.264 levels (Table A-1), read by the encoder's
// parameter checks and the decoder's sequence-parameter-set parsing, and the
// raise of a layer's level to one whose bitrate limit covers its maximum
// bitrate. Walks over the table end at the level 5.2 entry, the last one.

#include <stdint.h>

namespace wels {

struct SWelsLevelLimit {
  uint32_t uiLevelIdc;       // level_idc as coded: 10 for 1.0, 9 for 1b, ... 52 for 5.2
  uint32_t uiMaxMbRate;      // macroblocks per second
  uint32_t uiMaxFrameMbs;    // frame size in macroblocks
  uint32_t uiMaxDpbSizeMbs;  // decoded-picture-buffer size in macroblocks
  uint32_t uiMaxBitrate;     // in units of 1200 bits per second
  uint32_t uiMaxCpbSize;     // coded-picture-buffer size in the standard's units
  int16_t iMinVerticalMv;    // vertical vector range in quarter samples, inclusive
  int16_t iMaxVerticalMv;
  uint16_t uiMinCompressRatio;
  uint16_t uiMaxMvsPerTwoMbs;  // vectors per two consecutive macroblocks; 32767: no limit
};

constexpr int kLevelLimitCount = 17;
constexpr uint32_t kLastLevelIdc = 52;

// Level 1b follows level 1.0; level 5.2 is the last entry.
extern const SWelsLevelLimit g_ksWelsLevelLimits[kLevelLimitCount];

// Moves `layer` (any record with a signed 32-bit iMaxSpatialBitrate in bits
// per second and an unsigned uiLevelIdc) up from `entry` to the first entry
// whose limit, uiMaxBitrate x 1200, covers the bitrate, and stores that
// entry's level: 0. Reaching the level 5.2 entry leaves the layer alone: 1.
// Level 1b sits between 1.0 and 1.1, so a raise from 1.0 may give 9 (1b).
template <typename Layer>
int32_t WelsAdjustLevelForBitrate(Layer* layer, const SWelsLevelLimit* entry) {
  const int32_t bitrate = layer->iMaxSpatialBitrate;
  const SWelsLevelLimit* const last = &g_ksWelsLevelLimits[kLevelLimitCount - 1];
  // Level 5.2's 240000 x 1200 is well inside int32; an entry past the table
  // cannot be reached: the walk ends at its last entry whatever `entry` was.
  while (bitrate > static_cast<int32_t>(entry->uiMaxBitrate) * 1200) {
    if (entry == last)
      return 1;
    ++entry;
    if (entry->uiLevelIdc == kLastLevelIdc)
      return 1;
  }
  layer->uiLevelIdc = entry->uiLevelIdc;
  return 0;
}

}  // namespace wels

#endif  // CODEC_COMMON_LEVEL_LIMITS_H_
