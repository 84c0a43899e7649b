// The 4x4 forward transform selected by CPU_FEATURE_MMXEX, written on XMM
// registers (every x86-64 processor has SSE2): no MMX state is left in use.
#include "codec/encoder/dct4_sse2_body.h"
#include "codec/encoder/forward_transform.h"

namespace wels {

void WelsDctT4_mmx(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                   int32_t pred_stride) {
  Transform4x4(dct, src, src_stride, pred, pred_stride);
}

}  // namespace wels
