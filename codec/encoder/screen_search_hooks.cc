/*
 * Tests the hint vector of a block as one more search candidate, and supplies the do-nothing forms
 * of the hooks. Both vector checks share a signature, so one function pointer can hold either.
 */
#include "codec/encoder/screen_search_hooks.h"

#include "codec/encoder/encoder_results.h"
#include "codec/encoder/me_block.h"

namespace wels {

bool CheckDirectionalMv(PSampleSadSatdCostFunc sad, SMeBlock* block, uint32_t mv_min, uint32_t mv_max,
                        int32_t enc_stride, int32_t ref_stride, int32_t* cost) {
  const int32_t x = block->sHintMv.iMvX, y = block->sHintMv.iMvY;
  // The casts restore the sign of each half: 0xFFF0FFE0 unpacks to x = -32 and y = -16.
  const int32_t min_x = static_cast<int16_t>(mv_min & 0xFFFF), min_y = static_cast<int16_t>(mv_min >> 16);
  const int32_t max_x = static_cast<int16_t>(mv_max & 0xFFFF), max_y = static_cast<int16_t>(mv_max >> 16);
  if (block->eBlockSize == BLOCK_16x16 || (x == 0 && y == 0)) return false;
  if (x < min_x || x >= max_x || y < min_y || y >= max_y) return false;
  const uint32_t c = static_cast<uint32_t>(sad(block->pEncBlock, enc_stride,
                                               block->pColocatedRef + y * ref_stride + x, ref_stride)) +
                     MvCostWhole(*block, x, y);
  // On false *cost keeps its value. On true the block is still unchanged, so taking over the
  // vector is left to the caller.
  if (c >= block->iBestCost) return false;
  *cost = static_cast<int32_t>(c);
  return true;
}

bool CheckDirectionalMvFalse(PSampleSadSatdCostFunc /*sad*/, SMeBlock* /*block*/, uint32_t /*mv_min*/,
                             uint32_t /*mv_max*/, int32_t /*enc_stride*/, int32_t /*ref_stride*/,
                             int32_t* /*cost*/) {
  return false;
}

int32_t FeatureAdaptationNothing(SDqLayer* /*layer*/) { return ENC_RETURN_SUCCESS; }

}  // namespace wels
