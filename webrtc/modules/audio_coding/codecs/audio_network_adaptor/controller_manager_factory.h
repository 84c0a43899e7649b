#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_MANAGER_FACTORY_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_MANAGER_FACTORY_H_

#include <stddef.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/controller_manager.h"

namespace webrtc {

// Makes the controller manager of an audio network adaptor from its
// configuration text and the encoder's current settings. This system has no
// controllers and no configuration format for them: it makes none.
class ControllerManagerFactory {
 public:
  ControllerManagerFactory() = delete;

  static std::unique_ptr<ControllerManager> Create(const std::string& config_string,
                                                   size_t num_encoder_channels,
                                                   const std::vector<int>& encoder_frame_lengths_ms,
                                                   int min_encoder_bitrate_bps,
                                                   size_t initial_channels_to_encode,
                                                   int initial_frame_length_ms,
                                                   int initial_bitrate_bps,
                                                   bool initial_fec_enabled,
                                                   bool initial_dtx_enabled);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_CONTROLLER_MANAGER_FACTORY_H_
