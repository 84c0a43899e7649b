#ifndef CODEC_ENCODER_PARASET_STRATEGY_H_
#define CODEC_ENCODER_PARASET_STRATEGY_H_

// The parameter-set id strategy of an encoder: which SPS and PPS ids each
// picture uses and how many parameter sets a GOP needs.

#include <stdint.h>

namespace wels {

class IWelsParametersetStrategy {
 public:
  virtual ~IWelsParametersetStrategy() = default;
  // Id offsets of a PPS, and of the SPS a PPS refers to.
  virtual int32_t PpsIdDelta(int32_t pps_index) = 0;
  virtual int32_t SpsIdDelta(int32_t pps_index, int32_t sps_index) = 0;
  // The id offsets of one kind of parameter set, for its writers.
  virtual int32_t* IdDeltaTable(int32_t kind) = 0;
  // Parameter sets a GOP needs: the three counts below together.
  virtual int32_t TotalParamSetCount() = 0;
  virtual int32_t SpsCountNeeded() = 0;
  virtual int32_t SubsetSpsCountNeeded() = 0;
  virtual int32_t PpsCountNeeded() = 0;
};

// The strategy object of `strategy` (a parameter-set strategy value), or
// null when it cannot be made. The strategies are not built yet: every call
// answers null, so encoder initialisation fails with 1 and says why.
IWelsParametersetStrategy* CreateParametersetStrategy(int32_t strategy, bool simulcast_avc, int32_t spatial_layers);

}  // namespace wels

#endif  // CODEC_ENCODER_PARASET_STRATEGY_H_
