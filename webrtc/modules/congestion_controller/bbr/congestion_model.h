/*
 * Defines the abstract boundary between code that reports transport events and the controller that
 * reacts to them. Each event kind has its own pure virtual entry point, which takes its message by
 * value and hands back a ControlDecision. The interface holds no state, so whatever must survive
 * between events belongs to the implementation.
 */
#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_CONGESTION_MODEL_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_CONGESTION_MODEL_H_

#include "webrtc/modules/congestion_controller/bbr/network_control_messages.h"

namespace webrtc {

// A network controller driven only by messages: every event returns the
// controller's decision.
class CongestionModel {
 public:
  // Virtual because the factory hands implementations out as unique_ptr to this base, which
  // deletes through it.
  virtual ~CongestionModel() = default;
  virtual ControlDecision OnNetworkUpDown(Timestamp at_time) = 0;
  virtual ControlDecision OnRouteChange(RouteChangeMessage message) = 0;
  virtual ControlDecision OnTick(TickMessage message) = 0;
  virtual ControlDecision OnRembMessage(RembMessage message) = 0;
  virtual ControlDecision OnRttMessage(RttMessage message) = 0;
  virtual ControlDecision OnSentPacket(SentPacket message) = 0;
  virtual ControlDecision OnStreamSetup(StreamSetupMessage message) = 0;
  virtual ControlDecision OnRateLimits(RateLimitsMessage message) = 0;
  virtual ControlDecision OnLossReport(LossReportMessage message) = 0;
  virtual ControlDecision OnFeedbackBatch(FeedbackBatchMessage message) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_CONGESTION_MODEL_H_
