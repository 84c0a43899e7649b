/*
 * Ties the abstract CongestionModel to BbrNetworkController, so callers need only the interface
 * and own the returned object.
 */
#include "webrtc/modules/congestion_controller/bbr/congestion_model_factory.h"

#include "webrtc/modules/congestion_controller/bbr/bbr_network_controller.h"

namespace webrtc {

std::unique_ptr<CongestionModel> CongestionModelFactory::Create(const CongestionModelSettings& settings) const {
  return std::make_unique<BbrNetworkController>(settings);
}

}  // namespace webrtc
