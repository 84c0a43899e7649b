#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_DELAY_BASED_BWE_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_DELAY_BASED_BWE_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "webrtc/modules/congestion_controller/probe_bitrate_estimator.h"
#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"
#include "webrtc/modules/congestion_controller/trendline_estimator.h"
#include "webrtc/modules/congestion_controller/uplink_low_bandwidth_detector.h"
#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_control.h"
#include "webrtc/modules/remote_bitrate_estimator/inter_arrival.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_detector.h"

namespace webrtc {

class Clock;

// Turns each transport feedback's received records into a delay-based target
// bitrate: trendline over inter-arrival groups, overuse detection and AIMD,
// with a queue-delay state, the feedback RTT and the uplink low-bandwidth
// flag. Called under its owner's lock.
class DelayBasedBwe {
 public:
  struct Result {
    bool updated = false;
    bool probe = false;
    uint32_t target_bitrate_bps = 0;
  };
  // The process-wide switches read here, borrowed from their owner; null
  // means off (and no flag to raise).
  struct Switches {
    const std::atomic<int>* enable_audio_bw_adpt = nullptr;
    std::atomic<bool>* uplink_net_is_low_bw = nullptr;
  };

  DelayBasedBwe(const Clock* clock, bool enable_new_gcc, const Switches& switches);
  DelayBasedBwe(const DelayBasedBwe&) = delete;
  DelayBasedBwe& operator=(const DelayBasedBwe&) = delete;

  // `records`: received records in feedback send order.
  Result ProcessFeedbackBatch(const std::vector<SentPacketFeedback>& records,
                              std::optional<uint32_t> acked_bitrate_bps,
                              std::optional<uint32_t> max_acked_bitrate_bps, float send_ratio);
  void SetStartBitrate(int start_bitrate_bps);
  void SetMinBitrate(int min_bitrate_bps);
  void SetMaxBitrate(int max_bitrate_bps) { low_bandwidth_.SetMaxBitrate(max_bitrate_bps); }
  int64_t ExpectedEstimatePeriodMs() const { return rate_control_.ExpectedRecoveryPeriodMs(); }

  // now - send time of the last record with a send time, ms (0 before any).
  int64_t feedback_rtt_ms() const { return feedback_rtt_ms_; }
  // 0 low, 1 medium (q - qmin >= 130 ms), 2 high (>= 250 ms).
  int32_t queue_delay_state() const { return queue_delay_state_; }
  bool overusing() const { return overusing_; }
  const AimdRateControl& rate_control() const { return rate_control_; }

  // The queue-delay state of `queue_delay_ms` (q - qmin).
  static int32_t QueueDelayState(double queue_delay_ms);

 private:
  static constexpr double kNoDelay = 100000.0;

  double IncomingPacketFeedback(const SentPacketFeedback& record);
  Result MaybeUpdateEstimate(bool overusing, std::optional<uint32_t> acked_bitrate_bps,
                             std::optional<uint32_t> max_acked_bitrate_bps);
  bool UpdateEstimate(int64_t now_ms, std::optional<uint32_t> acked_bitrate_bps,
                      std::optional<uint32_t> max_acked_bitrate_bps, bool overusing, uint32_t* target_bitrate_bps);
  Result OnFeedbackDelayTooLong(int64_t arrival_time_ms);

  const Clock* const clock_;
  UplinkLowBandwidthDetector low_bandwidth_;
  std::unique_ptr<InterArrival> inter_arrival_;
  std::unique_ptr<TrendlineEstimator> trendline_estimator_;
  OveruseDetector detector_;
  int64_t last_seen_packet_ms_ = -1;
  bool histogram_reported_ = false;
  AimdRateControl rate_control_;
  ProbeBitrateEstimator probe_bitrate_estimator_;
  int consecutive_delayed_feedbacks_ = 0;
  const bool sparse_update_;
  float send_ratio_ = 0.0f;
  bool overusing_ = false;
  double q_ = kNoDelay;
  double q_min_ = kNoDelay;
  int32_t queue_delay_state_ = 0;
  int64_t feedback_rtt_ms_ = 0;
  int64_t last_queue_delay_log_ms_ = 0;
  double queue_delay_max_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_DELAY_BASED_BWE_H_
