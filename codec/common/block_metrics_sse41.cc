// The SSE4.1 SATDs: first horizontal stage by byte multiply-adds, last by
// pair maxima.
#include "codec/common/block_metrics.h"
#include "codec/common/satd_body.h"

namespace wels {

#define WELS_SATD_FORM(W, H)                                                                                        \
  int32_t WelsSampleSatd##W##x##H##_sse41(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) { \
    return SatdByteStageXmm<W, H>(a, stride_a, b, stride_b);                                                        \
  }
WELS_SATD_FORM(16, 16)
WELS_SATD_FORM(16, 8)
WELS_SATD_FORM(8, 16)
WELS_SATD_FORM(8, 8)
WELS_SATD_FORM(4, 4)
#undef WELS_SATD_FORM

}  // namespace wels
