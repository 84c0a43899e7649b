/*
 * Carries network observations as plain data, where an unset field means unknown and so differs
 * from a measured zero. Readers must test a field before they use its value, as none has a
 * default.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_NETWORK_METRICS_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_NETWORK_METRICS_H_

#include <stddef.h>

#include <optional>

namespace webrtc {

// Network observations; each set only when known.
struct NetworkMetrics {
  std::optional<int> uplink_bandwidth_bps;
  std::optional<float> uplink_packet_loss_fraction;
  std::optional<float> uplink_recoverable_packet_loss_fraction;
  std::optional<int> target_audio_bitrate_bps;
  std::optional<int> rtt_ms;
  std::optional<size_t> overhead_bytes_per_packet;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_NETWORK_METRICS_H_
