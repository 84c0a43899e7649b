#ifndef CODEC_ENCODER_NONZERO_CACHE_H_
#define CODEC_ENCODER_NONZERO_CACHE_H_

// Positions in the macroblock cache's non-zero counts (SMbCache::
// iNonZeroCoeffCount, 8 a row, the left and top neighbours around them)
// and the offsets of the blocks in its scanned levels (SMbCache::pDct).

#include <stdint.h>

namespace wels {

// Luma 4x4 blocks in coding order, then the Cb and the Cr blocks.
constexpr uint8_t kLumaCachePos[16] = {9, 10, 17, 18, 11, 12, 19, 20, 25, 26, 33, 34, 27, 28, 35, 36};
constexpr uint8_t kChromaCachePos[8] = {14, 15, 22, 23, 38, 39, 46, 47};
constexpr uint8_t kNeighbourUnavailable = 255;

constexpr int32_t kChromaAcOffset = 256;  // eight 4x4 blocks of 16 after the 16 luma blocks
constexpr int32_t kLumaDcOffset = 384;
constexpr int32_t kChromaDcOffset = 400;  // Cb, then Cr 4 later

}  // namespace wels

#endif  // CODEC_ENCODER_NONZERO_CACHE_H_
