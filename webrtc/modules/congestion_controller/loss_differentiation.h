#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_LOSS_DIFFERENTIATION_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_LOSS_DIFFERENTIATION_H_

#include <stdint.h>

#include <deque>
#include <vector>

#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"

namespace webrtc {

// Splits the losses of each feedback into congestion losses (the next packet
// arrived later than usual) and background losses, and smooths both shares
// into a congested verdict over the last 15 feedbacks. Feedback path only.
class LossDifferentiation {
 public:
  LossDifferentiation() = default;
  LossDifferentiation(const LossDifferentiation&) = delete;
  LossDifferentiation& operator=(const LossDifferentiation&) = delete;

  // Classifies the losses of `records` (transport sequence order) at `now_ms`;
  // `loss_rate` only goes into the log.
  void OnFeedback(const std::vector<SentPacketFeedback>& records, int64_t now_ms, float loss_rate);
  // Back to the state after a reset (smoothed values 0, window and decisions empty).
  void Reset();

  float congestion_loss_ratio() const { return congestion_ratio_; }
  float background_loss_ratio() const { return background_ratio_; }
  int32_t congested() const { return congested_; }
  int32_t hold_counter() const { return hold_counter_; }

  // Test hook: the smoothed ratios as if earlier feedback had set them.
  void SetRatiosForTesting(float congestion, float background) {
    congestion_ratio_ = congestion;
    background_ratio_ = background;
  }

 private:
  struct WindowEntry {
    int32_t packets;
    int32_t congestion_losses;
    int32_t background_losses;
    int64_t time_ms;
  };

  void UpdateGap(float gap);
  void UpdateRatios(float loss_rate);

  float offset_mean_ = -1.0f;
  float offset_deviation_ = -1.0f;
  int64_t last_arrival_ms_ = 0;
  float gap_mean_ = 0.0f;
  float gap_deviation_ = 0.0f;
  int32_t hold_counter_ = 0;
  float congestion_ratio_ = 0.0f;
  float background_ratio_ = 0.0f;
  std::deque<WindowEntry> window_;
  std::deque<int32_t> decisions_;
  int32_t congested_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_LOSS_DIFFERENTIATION_H_
