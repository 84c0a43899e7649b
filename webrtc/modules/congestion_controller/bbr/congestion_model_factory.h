#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_CONGESTION_MODEL_FACTORY_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_CONGESTION_MODEL_FACTORY_H_

#include <memory>

#include "webrtc/modules/congestion_controller/bbr/congestion_model.h"
#include "webrtc/modules/congestion_controller/bbr/network_control_messages.h"

namespace webrtc {

// Builds the network controller of the BBR send side. Tests may derive from
// it to watch the messages the model receives.
class CongestionModelFactory {
 public:
  CongestionModelFactory() = default;
  virtual ~CongestionModelFactory() = default;
  CongestionModelFactory(const CongestionModelFactory&) = delete;
  CongestionModelFactory& operator=(const CongestionModelFactory&) = delete;

  // A new BBR network controller under the settings' constraints.
  virtual std::unique_ptr<CongestionModel> Create(const CongestionModelSettings& settings) const;
  // Plus infinity: the controller needs no periodic tick of its own.
  TimeDelta GetProcessInterval() const { return TimeDelta::PlusInfinity(); }
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_CONGESTION_MODEL_FACTORY_H_
