#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_CONTROL_HANDLER_RTP_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_CONTROL_HANDLER_RTP_H_

#include <cstdint>
#include <optional>

#include "webrtc/modules/congestion_controller/bbr/network_control_messages.h"
#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/congestion_controller/rtp/pacer_controls.h"

namespace webrtc {

// Applies a network controller's decisions: windows and rates to the pacer,
// the target rate to the observer whenever target, loss fraction or RTT
// change. No lock: the owning send-side controller serialises the calls.
class ControlHandler {
 public:
  // Both are borrowed and outlive the handler; the observer may be null.
  ControlHandler(SendSideCongestionController::Observer* observer, PacerControls* pacer);
  ControlHandler(const ControlHandler&) = delete;
  ControlHandler& operator=(const ControlHandler&) = delete;

  // Hands every present part of `update` to the pacer, then reports a new target.
  void PostUpdates(const ControlDecision& update);
  // Tells the pacer the outstanding data, then reports as PostUpdates does.
  void OnOutstandingData(DataSize in_flight);
  // The last target rate received, none before the first.
  const std::optional<TargetRateMessage>& last_target_rate() const { return last_target_rate_; }

 private:
  void OnNetworkUpdate();

  SendSideCongestionController::Observer* const observer_;
  PacerControls* const pacer_;
  std::optional<TargetRateMessage> last_target_rate_;
  uint32_t last_reported_target_bitrate_bps_ = 0;
  uint8_t last_reported_fraction_loss_ = 0;
  int64_t last_reported_rtt_ms_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_CONTROL_HANDLER_RTP_H_
