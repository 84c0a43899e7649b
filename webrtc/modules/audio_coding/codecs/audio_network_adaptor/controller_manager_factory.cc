#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/controller_manager_factory.h"

namespace webrtc {

std::unique_ptr<ControllerManager> ControllerManagerFactory::Create(
    const std::string& /*config_string*/, size_t /*num_encoder_channels*/,
    const std::vector<int>& /*encoder_frame_lengths_ms*/, int /*min_encoder_bitrate_bps*/,
    size_t /*initial_channels_to_encode*/, int /*initial_frame_length_ms*/,
    int /*initial_bitrate_bps*/, bool /*initial_fec_enabled*/, bool /*initial_dtx_enabled*/) {
  return nullptr;
}

}  // namespace webrtc
