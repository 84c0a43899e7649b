#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_BBR_NETWORK_CONTROLLER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_BBR_NETWORK_CONTROLLER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "webrtc/modules/congestion_controller/bbr/bandwidth_sampler.h"
#include "webrtc/modules/congestion_controller/bbr/congestion_model.h"
#include "webrtc/modules/congestion_controller/bbr/loss_rate_filter.h"
#include "webrtc/modules/congestion_controller/bbr/rtt_stats.h"
#include "webrtc/modules/congestion_controller/bbr/windowed_max_filter.h"
#include "webrtc/rtc_base/random.h"

namespace webrtc {

// The BBR rate model: from transport-wide feedback it keeps the best delivery
// rate over the last ten round trips and the minimum RTT, runs the four modes
// (startup, drain, probe bandwidth, probe RTT) with a loss-recovery window,
// and answers every event with the target rate, the pacer's windows and the
// congestion window. No lock: its owner calls it from one thread at a time.
class BbrNetworkController : public CongestionModel {
 public:
  // The numbers the logs print.
  enum Mode { kStartup = 0, kDrain = 1, kProbeBandwidth = 2, kProbeRtt = 3 };
  enum RecoveryState { kNotInRecovery = 0, kConservation = 1, kHalfGrowth = 2, kGrowth = 3 };

  // The single-precision 2.885 that startup paces with, and its reciprocal.
  static constexpr double kHighGain = static_cast<double>(2.885f);
  static constexpr double kDrainGain = 1.0 / kHighGain;
  static constexpr DataSize kInitialCongestionWindow = DataSize::Bytes(32 * 1460);
  static constexpr DataSize kMinCongestionWindow = DataSize::Bytes(4 * 1460);
  static constexpr DataSize kMaxCongestionWindow = DataSize::Bytes(2000 * 1460);
  static constexpr DataRate kDefaultBandwidth = DataRate::BitsPerSec(300000);
  static constexpr TimeDelta kMinRttExpiry = TimeDelta::Seconds(10);
  static constexpr TimeDelta kProbeRttDuration = TimeDelta::Millis(200);

  explicit BbrNetworkController(const CongestionModelSettings& settings);
  BbrNetworkController(const BbrNetworkController&) = delete;
  BbrNetworkController& operator=(const BbrNetworkController&) = delete;
  ~BbrNetworkController() override;

  // Startup again (RTT statistics forgotten), then the rates.
  ControlDecision OnNetworkUpDown(Timestamp at_time) override;
  // Takes the route's constraints, starts over, then the rates.
  ControlDecision OnRouteChange(RouteChangeMessage message) override;
  // The rates as they stand.
  ControlDecision OnTick(TickMessage message) override;
  // Empty decision.
  ControlDecision OnRembMessage(RembMessage message) override;
  // Empty decision.
  ControlDecision OnRttMessage(RttMessage message) override;
  // Tells the sampler; empty decision.
  ControlDecision OnSentPacket(SentPacket message) override;
  // Empty decision.
  ControlDecision OnStreamSetup(StreamSetupMessage message) override;
  // Takes the constraints, then the rates.
  ControlDecision OnRateLimits(RateLimitsMessage message) override;
  // Empty decision.
  ControlDecision OnLossReport(LossReportMessage message) override;
  // Updates the model from one feedback, then the rates; an empty feedback changes nothing.
  ControlDecision OnFeedbackBatch(FeedbackBatchMessage message) override;

  // Read-outs of the model, for tests and traces.
  Mode mode() const { return mode_; }
  RecoveryState recovery_state() const { return recovery_state_; }
  int64_t round_trip_count() const { return round_trip_count_; }
  double pacing_gain() const { return pacing_gain_; }
  DataRate BestBandwidth() const { return max_bandwidth_.GetBest(); }
  TimeDelta min_rtt() const { return min_rtt_; }
  bool is_at_full_bandwidth() const { return is_at_full_bandwidth_; }
  // The window the pacer is given: the probe-RTT window, or the congestion
  // window limited by the recovery window.
  DataSize GetCongestionWindow() const;

 private:
  void Reset();
  void EnterStartupMode();
  void EnterProbeBandwidthMode(Timestamp now);
  ControlDecision CreateRateUpdate(Timestamp at_time) const;

  DataRate BandwidthEstimate() const;
  TimeDelta GetMinRttInUse() const;
  DataRate PacingRate() const;
  DataSize GetTargetCongestionWindow(double gain) const;
  DataSize ProbeRttCongestionWindow() const;
  bool InRecovery() const { return recovery_state_ != kNotInRecovery; }
  static double PacingGainForOffset(int offset);

  // Returns whether the minimum RTT had expired.
  bool UpdateBandwidthAndMinRtt(Timestamp now, const std::vector<PacketOutcome>& received);
  void UpdateRecoveryState(int64_t last_received_number, bool has_losses, bool is_round_start);
  void UpdateAckAggregationBytes(Timestamp ack_time, DataSize newly_acked);
  void UpdateGainCyclePhase(Timestamp now, DataSize prior_in_flight, bool has_losses);
  void CheckIfFullBandwidthReached();
  void MaybeExitStartupOrDrain(const FeedbackBatchMessage& message);
  void MaybeEnterOrExitProbeRtt(const FeedbackBatchMessage& message, bool is_round_start, bool min_rtt_expired);
  void CalculatePacingRate();
  void CalculateCongestionWindow(DataSize bytes_acked);
  void CalculateRecoveryWindow(DataSize bytes_acked, DataSize bytes_lost, DataSize in_flight);

  std::optional<RateLimitsMessage> constraints_;
  RttStats rtt_stats_;
  Random random_;
  LossRateFilter loss_rate_;
  const std::unique_ptr<BandwidthSampler> sampler_;

  Mode mode_ = kStartup;
  int64_t round_trip_count_ = 0;
  int64_t last_sent_packet_ = 0;
  int64_t current_round_trip_end_ = 0;

  WindowedMaxFilter<DataRate> max_bandwidth_;
  DataRate default_bandwidth_ = kDefaultBandwidth;
  WindowedMaxFilter<DataSize> max_ack_height_;
  std::optional<Timestamp> aggregation_epoch_start_time_;
  DataSize aggregation_epoch_bytes_;

  TimeDelta min_rtt_;  // Zero: none yet.
  TimeDelta last_rtt_;
  Timestamp min_rtt_timestamp_ = Timestamp::PlusInfinity();
  TimeDelta min_rtt_since_last_probe_rtt_ = TimeDelta::PlusInfinity();

  DataSize congestion_window_ = kInitialCongestionWindow;
  DataRate pacing_rate_;  // Zero: not set yet.
  double pacing_gain_ = 1.0;
  double congestion_window_gain_ = 1.0;
  int cycle_current_offset_ = 0;
  Timestamp last_cycle_start_ = Timestamp::Micros(0);

  bool is_at_full_bandwidth_ = false;
  int rounds_without_bandwidth_gain_ = 0;
  DataRate bandwidth_at_last_round_;
  bool exiting_quiescence_ = false;
  std::optional<Timestamp> exit_probe_rtt_at_;
  bool probe_rtt_round_passed_ = false;
  bool last_sample_is_app_limited_ = false;

  RecoveryState recovery_state_ = kNotInRecovery;
  std::optional<int64_t> end_recovery_at_;
  DataSize recovery_window_ = kMaxCongestionWindow;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_BBR_NETWORK_CONTROLLER_H_
