#ifndef CODEC_DECODER_LEVEL_LIMITS_H_
#define CODEC_DECODER_LEVEL_LIMITS_H_

// The level limits of H.264 Table A-1, levels 1 to 5.2.

#include <stdint.h>

namespace wels {

struct SLevelLimits {
  uint8_t uiLevelIdc;  // 9 for level 1b
  uint32_t uiMaxMBPS;
  uint32_t uiMaxFS;
  uint32_t uiMaxDPBMbs;
  uint32_t uiMaxBR;
  uint32_t uiMaxCPB;
  int16_t iMinVmv;  // quarter samples
  int16_t iMaxVmv;
  uint16_t uiMinCR;
  int16_t iMaxMvsPer2Mb;  // 32767 without a limit
};

constexpr int32_t kLevelCount = 17;
constexpr uint8_t kLevel52 = 52;

// By (level_idc, constraint_set3_flag): 9 gives 1b; 11 gives 1b with the flag
// set, else 1.1; other values their exact entry, or null.
const SLevelLimits* LevelLimitsOf(uint8_t level_idc, bool constraint_set3);

}  // namespace wels

#endif  // CODEC_DECODER_LEVEL_LIMITS_H_
