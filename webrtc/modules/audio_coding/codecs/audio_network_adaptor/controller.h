#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_H_

#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/encoder_runtime_config.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/network_metrics.h"

namespace webrtc {

// One decision maker of an audio network adaptor.
class Controller {
 public:
  virtual ~Controller() = default;
  virtual void UpdateNetworkMetrics(const NetworkMetrics& network_metrics) = 0;
  // Fills the fields it decides on.
  virtual void MakeDecision(EncoderRuntimeConfig* config) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_H_
