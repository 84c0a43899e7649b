#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RATE_CONTROL_SIGNAL_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RATE_CONTROL_SIGNAL_H_

#include <stdint.h>

#include <optional>

#include "webrtc/modules/remote_bitrate_estimator/bandwidth_usage.h"

namespace webrtc {

// The input of every AIMD update.
struct RateControlSignal {
  RateControlSignal(BandwidthUsage bw_state, std::optional<uint32_t> incoming_bitrate,
                    std::optional<uint32_t> incoming_max_bitrate, double noise_var, float exceed_sent_ratio = 0.0f,
                    float loss = 0.0f, uint8_t in_ssrc_mode = 0)
      : bw_state(bw_state),
        incoming_bitrate(incoming_bitrate),
        incoming_max_bitrate(incoming_max_bitrate),
        noise_var(noise_var),
        exceed_sent_ratio(exceed_sent_ratio),
        loss(loss),
        in_ssrc_mode(in_ssrc_mode) {}

  BandwidthUsage bw_state;
  // Measured incoming (or acknowledged) bitrate, bps; empty without a valid measurement.
  std::optional<uint32_t> incoming_bitrate;
  // The rate measure of the faster increase candidate, bps.
  std::optional<uint32_t> incoming_max_bitrate;
  double noise_var;
  float exceed_sent_ratio;
  float loss;
  uint8_t in_ssrc_mode;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RATE_CONTROL_SIGNAL_H_
