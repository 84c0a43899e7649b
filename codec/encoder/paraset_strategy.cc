#include "codec/encoder/paraset_strategy.h"

namespace wels {

IWelsParametersetStrategy* CreateParametersetStrategy(int32_t /*strategy*/, bool /*simulcast_avc*/,
                                                      int32_t /*spatial_layers*/) {
  return nullptr;
}

}  // namespace wels
