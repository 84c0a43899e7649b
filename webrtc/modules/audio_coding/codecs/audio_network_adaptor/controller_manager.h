#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_MANAGER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_MANAGER_H_

#include <vector>

#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/controller.h"

namespace webrtc {

// Holds an adaptor's controllers and orders them for the current network.
class ControllerManager {
 public:
  virtual ~ControllerManager() = default;
  virtual std::vector<Controller*> GetSortedControllers(const NetworkMetrics& metrics) = 0;
  virtual std::vector<Controller*> GetControllers() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_MANAGER_H_
