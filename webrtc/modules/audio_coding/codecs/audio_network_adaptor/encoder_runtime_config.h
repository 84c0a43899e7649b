#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_ENCODER_RUNTIME_CONFIG_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_ENCODER_RUNTIME_CONFIG_H_

#include <stddef.h>

#include <optional>

namespace webrtc {

// The encoder settings an audio network adaptor decided on; unset fields
// keep the encoder's own.
struct EncoderRuntimeConfig {
  std::optional<int> bitrate_bps;
  std::optional<int> frame_length_ms;
  std::optional<float> uplink_packet_loss_fraction;
  std::optional<bool> enable_fec;
  std::optional<bool> enable_dtx;
  std::optional<size_t> num_channels;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_ENCODER_RUNTIME_CONFIG_H_
