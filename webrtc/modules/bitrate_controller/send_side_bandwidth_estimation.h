#ifndef WEBRTC_MODULES_BITRATE_CONTROLLER_SEND_SIDE_BANDWIDTH_ESTIMATION_H_
#define WEBRTC_MODULES_BITRATE_CONTROLLER_SEND_SIDE_BANDWIDTH_ESTIMATION_H_

#include <stdint.h>

#include <atomic>
#include <deque>
#include <utility>

namespace webrtc {

class LossRateSource;

// The sender's loss-based bandwidth estimate: it rises by 16 % (at least
// 20 kbps) over the lowest bitrate of the last second while the loss is at
// most the low threshold, falls by half the loss above the decrease
// threshold (at most once per RTT + 200 ms and per loss information), and
// holds in between. It is capped by the delay-based estimate and the
// configured limits, and floored by the audio adaptation switch. The loss
// that drives it is the smaller of the loss fed in and the measured rate;
// while transport-wide feedback feeds loss in, a tick without a fresh
// measurement holds the estimate. Without that feedback (a server that
// sends receiver reports, with or without REMB) the receivers' reported
// loss drives it: the measured rate never comes, and holding for it kept
// such a call at its start bitrate.
// Not locked: the bitrate controller's lock covers every call.
class SendSideBandwidthEstimation {
 public:
  // The process-wide switches read here, borrowed; null means 0.
  struct Switches {
    const std::atomic<int>* enable_audio_bw_adpt = nullptr;
    const std::atomic<int>* enable_bw_alloc_adjust = nullptr;
    const std::atomic<int>* enable_video_adapt_nack_rs = nullptr;
  };
  struct Estimate {
    uint32_t bitrate_bps;
    uint8_t compared_fraction_loss;
    uint8_t reported_fraction_loss;
    int64_t rtt_ms;
  };

  static constexpr uint32_t kDefaultMaxBitrateBps = 1000000000;
  static constexpr int64_t kBweIncreaseIntervalMs = 1000;
  static constexpr int64_t kStartPhaseMs = 2000;
  static constexpr int64_t kLossReportTimeoutMs = 6000;
  static constexpr int64_t kFeedbackTimeoutMs = 15000;
  static constexpr int kLimitNumPackets = 20;

  // `loss_rate_source` is borrowed; null gives no measured rate.
  SendSideBandwidthEstimation(LossRateSource* loss_rate_source, const Switches& switches);
  SendSideBandwidthEstimation(const SendSideBandwidthEstimation&) = delete;
  SendSideBandwidthEstimation& operator=(const SendSideBandwidthEstimation&) = delete;

  void SetBitrates(int send_bitrate_bps, int min_bitrate_bps, int max_bitrate_bps, int64_t now_ms);
  void SetSendBitrate(int bitrate_bps, int64_t now_ms);
  void SetMinMaxBitrate(int min_bitrate_bps, int max_bitrate_bps);
  // A REMB: it neither raises nor limits the estimate.
  void UpdateReceiverEstimate(int64_t now_ms, uint32_t bandwidth_bps);
  void UpdateDelayBasedEstimate(int64_t now_ms, uint32_t bitrate_bps);
  // Loss from transport-wide feedback: `fraction_loss` in 1/256 units.
  void SetLossFraction(uint8_t fraction_loss, int64_t now_ms);
  // Loss from transport-wide feedback: `loss_rate` 0..1; 1 counts as 255/256.
  void SetLossRate(float loss_rate, int64_t now_ms);
  void UpdateReceiverBlock(uint8_t fraction_loss, int64_t rtt_ms, int64_t number_of_packets, int64_t now_ms);
  void UpdateEstimate(int64_t now_ms);
  // The estimate, its bitrate capped by the RTT when the switches ask for it.
  Estimate CurrentEstimate() const;
  int min_bitrate_configured() const { return min_bitrate_configured_; }

  float low_loss_threshold() const { return low_loss_threshold_; }
  float high_loss_threshold() const { return high_loss_threshold_; }
  uint32_t bitrate_threshold_bps() const { return bitrate_threshold_bps_; }

 private:
  int SwitchValue(const std::atomic<int>* value) const {
    return value ? value->load(std::memory_order_relaxed) : 0;
  }
  bool IsInStartPhase(int64_t now_ms) const;
  // Whether transport-wide feedback fed loss in within the loss report timeout.
  bool TransportLossIsFresh(int64_t now_ms) const;
  void UpdateMinHistory(int64_t now_ms);
  void CapBitrateToThresholds(int64_t now_ms, uint32_t bitrate_bps);
  void UpdateUmaStats(int64_t now_ms, int64_t rtt_ms, int64_t lost_packets);

  LossRateSource* const loss_rate_source_;
  const Switches switches_;
  std::deque<std::pair<int64_t, uint32_t>> min_bitrate_history_;
  // 64-bit: a peer's report may claim billions of packets.
  int64_t lost_packets_since_last_loss_update_q8_ = 0;
  int64_t expected_packets_since_last_loss_update_ = 0;
  uint32_t current_bitrate_bps_ = 0;
  int min_bitrate_configured_;
  int max_bitrate_configured_ = kDefaultMaxBitrateBps;
  int64_t last_low_bitrate_log_ms_ = -1;
  bool has_decreased_since_last_fraction_loss_ = false;
  int64_t last_feedback_ms_ = -1;
  int64_t last_packet_report_ms_ = -1;
  int64_t last_timeout_ms_ = -1;
  uint8_t last_fraction_loss_ = 0;
  uint8_t reported_fraction_loss_ = 0;
  int64_t last_round_trip_time_ms_ = 0;
  uint32_t delay_based_bitrate_bps_ = 0;
  int64_t last_transport_loss_ms_ = -1;
  int64_t time_last_decrease_ms_ = 0;
  int64_t first_report_time_ms_ = -1;
  int64_t initially_lost_packets_ = 0;
  int bitrate_at_2_seconds_kbps_ = 0;
  int uma_update_state_ = 0;
  bool rampup_uma_stats_updated_[3] = {false, false, false};
  bool in_timeout_experiment_;
  float low_loss_threshold_;
  float high_loss_threshold_;
  float decrease_loss_threshold_ = 0.22f;
  uint32_t bitrate_threshold_bps_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_BITRATE_CONTROLLER_SEND_SIDE_BANDWIDTH_ESTIMATION_H_
