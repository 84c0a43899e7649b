/*
 * Stateless table lookups and index remappings for single macroblocks, working only on buffers the
 * caller owns.
 */
#include "codec/encoder/mb_coding_steps.h"

#include "codec/encoder/chroma_qp.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

constexpr uint8_t kMdLambda[52] = {
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,   // 0..15
    2,  2,  2,  2,  3,  3,  3,  4,  4,  4,  5,  6,  6,  7,  8,  9,   // 16..31
    10, 11, 13, 14, 16, 18, 20, 23, 25, 29, 32, 36, 40, 45, 51, 57,  // 32..47
    64, 72, 81, 91                                                   // 48..51
};

// Cache entries of the luma counts (raster order) and of the chroma counts in
// the macroblock's order: Cb 0, 1, Cr 0, 1, Cb 2, 3, Cr 2, 3.
constexpr uint8_t kCacheEntry[24] = {9,  10, 11, 12, 17, 18, 19, 20, 25, 26, 27, 28, 33, 34, 35, 36,
                                     14, 15, 38, 39, 22, 23, 46, 47};

}  // namespace

// A QP outside 0..51 takes the nearest end of the table, so -3 gives 1 and 60 gives 91.
int32_t MdLambda(int32_t qp) { return kMdLambda[qp < 0 ? 0 : qp > 51 ? 51 : qp]; }

void RaiseMbQp(SMB* mb, int32_t chroma_qp_offset) {
  mb->uiLumaQp = static_cast<uint8_t>(mb->uiLumaQp + 2);
  // Reads the luma QP raised just above, so the order matters: 40 with offset 0 becomes luma 42,
  // chroma 37.
  mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, chroma_qp_offset);
}

void CopyNzcToCache(const SMB* mb, SMbCache* cache) {
  // Count 18, the first Cr block, lands in entry 38; unlisted entries keep their values.
  for (int32_t i = 0; i < 24; ++i) cache->iNonZeroCoeffCount[kCacheEntry[i]] = static_cast<uint8_t>(mb->pNonZeroCount[i]);
}

void SplitTransform8x8ForCavlc(int16_t* blocks, const int16_t* levels_8x8) {
  // Level 6 goes to block 2, position 1, at index 33.
  for (int32_t k = 0; k < 64; ++k) blocks[16 * (k & 3) + (k >> 2)] = levels_8x8[k];
}

}  // namespace wels
