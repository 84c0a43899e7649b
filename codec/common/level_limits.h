#ifndef CODEC_COMMON_LEVEL_LIMITS_H_
#define CODEC_COMMON_LEVEL_LIMITS_H_

// The limits of the seventeen H.264 levels (Table A-1), read by the encoder's
// parameter checks and the decoder's sequence-parameter-set parsing. Walks
// over the table end at the level 5.2 entry, the last one.
//
// The table is not built yet: this header fixes the record and the table's
// name the decoder and the encoder build against.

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

}  // namespace wels

#endif  // CODEC_COMMON_LEVEL_LIMITS_H_
