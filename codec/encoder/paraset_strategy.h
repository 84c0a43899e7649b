#ifndef CODEC_ENCODER_PARASET_STRATEGY_H_
#define CODEC_ENCODER_PARASET_STRATEGY_H_

// The parameter-set id strategy of an encoder: which SPS and PPS ids each
// picture uses and how many parameter sets a GOP needs.

#include <stdint.h>

namespace wels {

class IWelsParametersetStrategy {
 public:
  virtual ~IWelsParametersetStrategy() = default;
};

// The strategy object of `strategy` (a parameter-set strategy value), or
// null when it cannot be made. The strategies are not built yet: every call
// answers null, so encoder initialisation fails with 1 and says why.
IWelsParametersetStrategy* CreateParametersetStrategy(int32_t strategy, bool simulcast_avc, int32_t spatial_layers);

}  // namespace wels

#endif  // CODEC_ENCODER_PARASET_STRATEGY_H_
