#include "codec/encoder/screen_search_hooks.h"

#include "codec/encoder/encoder_results.h"

namespace wels {

bool CheckDirectionalMvFalse(PSampleSadSatdCostFunc /*sad*/, SMeBlock* /*block*/, uint32_t /*mv_min*/,
                             uint32_t /*mv_max*/, int32_t /*enc_stride*/, int32_t /*ref_stride*/,
                             int32_t* /*cost*/) {
  return false;
}

int32_t FeatureAdaptationNothing(SDqLayer* /*layer*/) { return ENC_RETURN_SUCCESS; }

}  // namespace wels
