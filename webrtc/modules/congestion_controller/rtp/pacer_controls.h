#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_PACER_CONTROLS_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_PACER_CONTROLS_H_

#include <cstdint>

namespace webrtc {

// The pacer's configuration face as a network controller's decisions reach it.
class PacerControls {
 public:
  // Limits the data in flight to `congestion_window_bytes`; -1 removes the limit.
  virtual void SetCongestionWindow(int64_t congestion_window_bytes) = 0;
  // Sets the media pacing and padding rates.
  virtual void SetPacingRates(uint32_t pacing_rate_bps, uint32_t padding_rate_bps) = 0;
  // Queues a probe cluster sent at `bitrate_bps`.
  virtual void CreateProbeCluster(int bitrate_bps) = 0;
  // The data sent and not yet acknowledged.
  virtual void UpdateOutstandingData(int64_t outstanding_bytes) = 0;

 protected:
  virtual ~PacerControls() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_PACER_CONTROLS_H_
