// The 4x4 inverse transforms selected by CPU_FEATURE_MMXEX, written on XMM
// registers (every x86-64 processor has SSE2): no MMX state is left in use.
#include "codec/common/coded_blocks.h"
#include "codec/common/idct4_sse2_body.h"
#include "codec/common/reconstruction.h"

namespace wels {

void WelsIDctT4Rec_mmx(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct) {
  TransformAdd4x4(rec, stride, pred, pred_stride, dct);
}

void WelsIdct4x4Add_mmx(uint8_t* dst, int32_t stride, const int16_t* coef) {
  TransformAdd4x4(dst, stride, dst, stride, coef);
}

void WelsIdctFour4x4_mmx(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts) {
  ForEachCodedBlock(dst, stride, coef, non_zero_counts, WelsIdct4x4Add_mmx);
}

}  // namespace wels
