/*
 * Turns packet feedback into a bandwidth and round-trip model and derives the pacing rate, target
 * rate and congestion window from it. OnSentPacket records what goes out, and OnFeedbackBatch does
 * nearly all the work: it feeds losses and acks to the sampler, updates rounds, filters and
 * recovery, moves the mode machine, then recomputes the rates and windows. Those steps share
 * member state and depend on their order, since later ones read what earlier ones wrote.
 * CreateRateUpdate only reads that state, so a tick can repeat a decision without changing the
 * model.
 */
#include "webrtc/modules/congestion_controller/bbr/bbr_network_controller.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int kGainCycleLength = 8;
// Added in the probing phase and subtracted in the draining one: (1.25 + 0.75 + 6 x 1.0) / 8 =
// 1.0, so a cycle of equal phases averages the estimated bandwidth.
constexpr double kProbeBandwidthGainOffset = 0.25;
constexpr double kProbeBandwidthCongestionWindowGain = 2.0;
constexpr double kProbeRttCongestionWindowGain = 0.75;
constexpr double kStartupGrowthTarget = 1.25;
constexpr int kRoundTripsWithoutGrowthBeforeExitingStartup = 3;
constexpr int64_t kBandwidthWindowRounds = 10;
constexpr int64_t kAckHeightWindowRounds = 10;
constexpr uint64_t kRandomSeed = 10;
constexpr DataSize kMaxSegmentSize = DataSize::Bytes(1460);
constexpr DataSize kMaxPacketSize = DataSize::Bytes(1452);
// The target rate follows the pacing rate scaled by this gain (also in probe RTT).
constexpr double kEncoderRateGain = 1.0;
constexpr double kEncoderRateGainInProbeRtt = 1.0;
// Startup also ends when the RTT grows by more than this; never with infinity.
constexpr TimeDelta kExitStartupRttThreshold = TimeDelta::PlusInfinity();
constexpr bool kExitStartupOnLoss = false;
constexpr bool kFullyDrainQueue = true;
constexpr bool kProbeRttBasedOnBdp = true;

}  // namespace

constexpr double BbrNetworkController::kHighGain;
constexpr double BbrNetworkController::kDrainGain;
constexpr DataSize BbrNetworkController::kInitialCongestionWindow;
constexpr DataSize BbrNetworkController::kMinCongestionWindow;
constexpr DataSize BbrNetworkController::kMaxCongestionWindow;
constexpr DataRate BbrNetworkController::kDefaultBandwidth;
constexpr TimeDelta BbrNetworkController::kMinRttExpiry;
constexpr TimeDelta BbrNetworkController::kProbeRttDuration;

// The starting rate only replaces the default bandwidth, which sizes the padding until a sample
// exists. The first pacing rate comes from the initial window and the RTT in use.
BbrNetworkController::BbrNetworkController(const CongestionModelSettings& settings)
    : constraints_(settings.constraints),
      random_(kRandomSeed),
      sampler_(std::make_unique<BandwidthSampler>()),
      max_bandwidth_(kBandwidthWindowRounds),
      max_ack_height_(kAckHeightWindowRounds) {
  RTC_LOG(LS_INFO) << "Creating BBRBW controller " << this;
  if (settings.constraints.starting_rate) default_bandwidth_ = *settings.constraints.starting_rate;
  EnterStartupMode();
}

BbrNetworkController::~BbrNetworkController() = default;

// Restarts the mode machine and the round count, while the bandwidth and ack-height filters,
// min_rtt_, the pacing rate and both windows keep their values. The next decision therefore still
// rests on earlier measurements where there are any.
void BbrNetworkController::Reset() {
  round_trip_count_ = 0;
  rounds_without_bandwidth_gain_ = 0;
  EnterStartupMode();
  rtt_stats_.OnConnectionMigration();
}

void BbrNetworkController::EnterStartupMode() {
  mode_ = kStartup;
  is_at_full_bandwidth_ = false;
  pacing_gain_ = kHighGain;
  congestion_window_gain_ = kHighGain;
}

void BbrNetworkController::EnterProbeBandwidthMode(Timestamp now) {
  mode_ = kProbeBandwidth;
  congestion_window_gain_ = kProbeBandwidthCongestionWindowGain;
  // 0 or 2..7: the draining phase (offset 1) never comes first.
  cycle_current_offset_ = static_cast<int>(random_.Rand(kGainCycleLength - 2));
  // Steps over offset 1: a draw of 1 becomes 2 and 6 becomes 7, while 0 stays the probing phase.
  if (cycle_current_offset_ >= 1) ++cycle_current_offset_;
  last_cycle_start_ = now;
  pacing_gain_ = PacingGainForOffset(cycle_current_offset_);
  RTC_LOG(LS_VERBOSE) << " BBRBW pacing gain " << pacing_gain_;
}

double BbrNetworkController::PacingGainForOffset(int offset) {
  if (offset == 0) return 1 + kProbeBandwidthGainOffset;
  if (offset == 1) return 1 - kProbeBandwidthGainOffset;
  return 1.0;
}

ControlDecision BbrNetworkController::OnNetworkUpDown(Timestamp at_time) {
  Reset();
  return CreateRateUpdate(at_time);
}

// The constraints are replaced as a whole, so limits of the old route do not carry over, but a
// route without a starting rate leaves the earlier default bandwidth in place.
ControlDecision BbrNetworkController::OnRouteChange(RouteChangeMessage message) {
  RTC_LOG(LS_INFO) << "BBRBW on network route change";
  constraints_ = message.constraints;
  Reset();
  if (message.constraints.starting_rate) default_bandwidth_ = *message.constraints.starting_rate;
  return CreateRateUpdate(message.at_time);
}

ControlDecision BbrNetworkController::OnTick(TickMessage message) {
  RTC_LOG(LS_VERBOSE) << "BBRBW on process interval";
  return CreateRateUpdate(message.at_time);
}

ControlDecision BbrNetworkController::OnRembMessage(RembMessage) { return ControlDecision(); }
ControlDecision BbrNetworkController::OnRttMessage(RttMessage) { return ControlDecision(); }
ControlDecision BbrNetworkController::OnStreamSetup(StreamSetupMessage) { return ControlDecision(); }
ControlDecision BbrNetworkController::OnLossReport(LossReportMessage) { return ControlDecision(); }

ControlDecision BbrNetworkController::OnRateLimits(RateLimitsMessage message) {
  RTC_LOG(LS_INFO) << " on targetRate constraints " << message.at_time.ms();
  constraints_ = message;
  return CreateRateUpdate(message.at_time);
}

// The number stored here becomes the end marker of the next round and of recovery, so a send has
// to be reported before the feedback that covers it.
ControlDecision BbrNetworkController::OnSentPacket(SentPacket message) {
  last_sent_packet_ = message.sequence_number;
  if (message.data_in_flight.IsZero() && sampler_->is_app_limited()) exiting_quiescence_ = true;
  if (!aggregation_epoch_start_time_) aggregation_epoch_start_time_ = message.send_time;
  sampler_->OnPacketSent(message.send_time, message.sequence_number, message.size, message.data_in_flight);
  return ControlDecision();
}

ControlDecision BbrNetworkController::OnFeedbackBatch(FeedbackBatchMessage message) {
  RTC_LOG(LS_VERBOSE) << "BBRBW receive transport feedback";
  if (message.packet_feedbacks.empty()) return ControlDecision();
  const Timestamp feedback_time = message.feedback_time;
  // Takes the last packet of the list whether it arrived or was lost. This feeds rtt_stats_ only;
  // min_rtt_ comes from the sampler's samples.
  rtt_stats_.UpdateRtt(feedback_time - message.packet_feedbacks.back().sent_packet.send_time, TimeDelta::Zero(),
                       feedback_time);

  // Read before any ack is passed on, because the difference from this total is what the batch
  // acknowledged.
  const DataSize total_acked_before = sampler_->total_data_acked();
  const std::vector<PacketOutcome> received = message.ReceivedWithSendInfo();
  const std::vector<PacketOutcome> lost = message.LostWithSendInfo();
  for (const PacketOutcome& packet : lost) sampler_->OnPacketLost(packet.sent_packet.sequence_number);
  const bool has_losses = !lost.empty();
  loss_rate_.UpdateWithLossStatus(feedback_time.ms(), static_cast<int>(received.size() + lost.size()),
                                  static_cast<int>(lost.size()));

  bool is_round_start = false;
  bool min_rtt_expired = false;
  if (!received.empty()) {
    const int64_t last_received_number = received.back().sent_packet.sequence_number;
    // A round ends when a packet sent after the marker is acknowledged. With the marker at 40 and
    // 57 last sent, an ack of 41 starts a round that lasts until something above 57 arrives. The
    // count rises before the samples are taken, so they are filed under the new round.
    if (current_round_trip_end_ < last_received_number) {
      ++round_trip_count_;
      current_round_trip_end_ = last_sent_packet_;
      RTC_LOG(LS_VERBOSE) << "BBRBW round_trip_count_ " << round_trip_count_;
      is_round_start = true;
    }
    min_rtt_expired = UpdateBandwidthAndMinRtt(feedback_time, received);
    // Has to precede UpdateRecoveryState, which compares against it. Further losses push the end
    // of recovery out to the newest packet sent.
    if (has_losses) end_recovery_at_ = last_sent_packet_;
    UpdateRecoveryState(last_received_number, has_losses, is_round_start);
    UpdateAckAggregationBytes(feedback_time, sampler_->total_data_acked() - total_acked_before);
  }

  // The steps from here on also run for a batch of nothing but losses. Full bandwidth is checked
  // before the startup exit, so both can happen on the same feedback.
  if (mode_ == kProbeBandwidth) UpdateGainCyclePhase(feedback_time, message.prior_in_flight, has_losses);
  if (is_round_start && !is_at_full_bandwidth_) CheckIfFullBandwidthReached();
  MaybeExitStartupOrDrain(message);
  MaybeEnterOrExitProbeRtt(message, is_round_start, min_rtt_expired);

  const DataSize bytes_acked = sampler_->total_data_acked() - total_acked_before;
  DataSize bytes_lost;
  for (const PacketOutcome& packet : lost) bytes_lost += packet.sent_packet.size;
  CalculatePacingRate();
  CalculateCongestionWindow(bytes_acked);
  CalculateRecoveryWindow(bytes_acked, bytes_lost, message.data_in_flight);

  if (!received.empty()) sampler_->DropOldPackets(received.back().sent_packet.sequence_number);
  return CreateRateUpdate(feedback_time);
}

bool BbrNetworkController::UpdateBandwidthAndMinRtt(Timestamp now, const std::vector<PacketOutcome>& received) {
  TimeDelta sample_min_rtt = TimeDelta::PlusInfinity();
  for (const PacketOutcome& packet : received) {
    const BandwidthSample sample = sampler_->OnPacketAcknowledged(now, packet.sent_packet.sequence_number);
    last_sample_is_app_limited_ = sample.is_app_limited;
    if (!sample.rtt.IsZero()) sample_min_rtt = std::min(sample_min_rtt, sample.rtt);
    // An app-limited sample shows what the sender offered rather than what the path can carry, so
    // it counts only when it beats the best.
    if (!sample.is_app_limited || sample.bandwidth > BestBandwidth()) {
      max_bandwidth_.Update(sample.bandwidth, round_trip_count_);
    }
  }
  RTC_LOG(LS_VERBOSE) << "BBRBW bandwidth first  " << max_bandwidth_.GetBest().bps() << " bandwidth second  "
                      << max_bandwidth_.GetSecondBest().bps() << " bandwidth third  "
                      << max_bandwidth_.GetThirdBest().bps();
  if (sample_min_rtt.IsInfinite()) return false;

  last_rtt_ = sample_min_rtt;
  min_rtt_since_last_probe_rtt_ = std::min(min_rtt_since_last_probe_rtt_, sample_min_rtt);
  bool min_rtt_expired = false;
  // An expired minimum is replaced even by a larger sample: with 50 ms set at 4 s, a 60 ms sample
  // at 14.001 s becomes the minimum and true is returned, which can start probe RTT. The very
  // first sample is stored without counting as an expiry.
  if (!min_rtt_.IsZero()) {
    min_rtt_expired = now > min_rtt_timestamp_ + kMinRttExpiry;
    // An equal sample does not refresh the timestamp: the minimum still expires
    // 10 s after it was last lowered.
    if (!min_rtt_expired && !(sample_min_rtt < min_rtt_)) return false;
  }
  min_rtt_ = sample_min_rtt;
  min_rtt_timestamp_ = now;
  min_rtt_since_last_probe_rtt_ = TimeDelta::PlusInfinity();
  return min_rtt_expired;
}

// The first loss enters conservation, a later round start moves on to growth, and a loss-free
// batch that acknowledges a packet beyond end_recovery_at_ leaves. The last two can happen in one
// call.
void BbrNetworkController::UpdateRecoveryState(int64_t last_received_number, bool has_losses, bool is_round_start) {
  if (recovery_state_ == kNotInRecovery) {
    if (!has_losses) return;
    recovery_state_ = kConservation;  // Also the state configured for startup.
    // Zero tells CalculateRecoveryWindow to start afresh from what is in flight.
    recovery_window_ = DataSize::Zero();
    // Losses in this round were caused by it: the round lasts until what is sent now comes back.
    current_round_trip_end_ = last_sent_packet_;
    return;
  }
  if ((recovery_state_ == kConservation || recovery_state_ == kHalfGrowth) && is_round_start) {
    recovery_state_ = kGrowth;
  }
  if (!has_losses && (!end_recovery_at_ || last_received_number > *end_recovery_at_)) {
    recovery_state_ = kNotInRecovery;
  }
}

// Measures how far acks run ahead of the estimated bandwidth. At 2 Mbps, 10 ms into an epoch,
// 2,500 B are expected; if 4,000 B were counted so far and 2,400 B arrive now, the excess recorded
// is 6,400 - 2,500 = 3,900 B.
void BbrNetworkController::UpdateAckAggregationBytes(Timestamp ack_time, DataSize newly_acked) {
  if (!aggregation_epoch_start_time_) {
    RTC_LOG(LS_ERROR) << "Received feedback before information about sent packets.";
    return;
  }
  const DataSize expected_bytes_acked = max_bandwidth_.GetBest() * (ack_time - *aggregation_epoch_start_time_);
  // The acks no longer exceed the expected amount, so the burst is over and a new epoch begins
  // with this batch alone.
  if (aggregation_epoch_bytes_ <= expected_bytes_acked) {
    aggregation_epoch_bytes_ = newly_acked;
    aggregation_epoch_start_time_ = ack_time;
    return;
  }
  aggregation_epoch_bytes_ += newly_acked;
  max_ack_height_.Update(aggregation_epoch_bytes_ - expected_bytes_acked, round_trip_count_);
}

// A phase normally lasts one minimum RTT. With a bandwidth-delay product of 12,500 B, the probing
// phase also waits until 15,625 B were in flight before this feedback. A loss lifts that wait but
// does not cut the phase below one RTT.
void BbrNetworkController::UpdateGainCyclePhase(Timestamp now, DataSize prior_in_flight, bool has_losses) {
  bool should_advance = now - last_cycle_start_ > GetMinRttInUse();
  // Probing up lasts until the extra data is in flight, unless losses say the pipe is full.
  if (pacing_gain_ > 1.0 && !has_losses && prior_in_flight < GetTargetCongestionWindow(pacing_gain_)) {
    should_advance = false;
  }
  // Draining ends early once the queue is gone.
  if (pacing_gain_ < 1.0 && prior_in_flight <= GetTargetCongestionWindow(1)) should_advance = true;
  if (!should_advance) return;

  cycle_current_offset_ = (cycle_current_offset_ + 1) % kGainCycleLength;
  last_cycle_start_ = now;
  // The draining phase ran out of time with a queue still there: the offset moves on but the low
  // gain stays, until a later feedback finds the queue gone or the offset comes round to probing.
  if (kFullyDrainQueue && pacing_gain_ < 1 && PacingGainForOffset(cycle_current_offset_) == 1 &&
      prior_in_flight > GetTargetCongestionWindow(1)) {
    return;
  }
  pacing_gain_ = PacingGainForOffset(cycle_current_offset_);
  RTC_LOG(LS_VERBOSE) << " BBRBW pacing_gain_ " << pacing_gain_;
}

// The reference moves only on sufficient growth, so slow gains add up: from 1.0 Mbps, 1.2 Mbps is
// a round without growth, yet 1.3 Mbps in the next round passes and clears the count. App-limited
// rounds neither count nor clear it.
void BbrNetworkController::CheckIfFullBandwidthReached() {
  if (last_sample_is_app_limited_) return;
  const DataRate target = bandwidth_at_last_round_ * kStartupGrowthTarget;
  if (BestBandwidth() >= target) {
    bandwidth_at_last_round_ = BestBandwidth();
    rounds_without_bandwidth_gain_ = 0;
    RTC_LOG(LS_VERBOSE) << " is_at_full_bandwidth " << is_at_full_bandwidth_ << " CheckIfFullBandwidthReached bestbw "
                        << BestBandwidth().bps() << " target bw " << target.bps();
    return;
  }
  ++rounds_without_bandwidth_gain_;
  if (rounds_without_bandwidth_gain_ >= kRoundTripsWithoutGrowthBeforeExitingStartup ||
      (kExitStartupOnLoss && InRecovery())) {
    is_at_full_bandwidth_ = true;
    RTC_LOG(LS_INFO) << " is_at_full_bandwidth " << is_at_full_bandwidth_ << " CheckIfFullBandwidthReached bestbw "
                     << BestBandwidth().bps() << " target bw " << target.bps() << " rounds_without_bandwidth_gain_ "
                     << rounds_without_bandwidth_gain_ << " exit_startup_on_loss " << kExitStartupOnLoss
                     << " InRecovery " << InRecovery();
    return;
  }
  RTC_LOG(LS_VERBOSE) << " is_at_full_bandwidth " << is_at_full_bandwidth_ << " CheckIfFullBandwidthReached bestbw "
                      << BestBandwidth().bps() << " target bw " << target.bps() << " rounds_without_bandwidth_gain_ "
                      << rounds_without_bandwidth_gain_;
}

// The two mode tests follow each other, so one feedback can pass from startup through drain into
// bandwidth probing when little is in flight.
void BbrNetworkController::MaybeExitStartupOrDrain(const FeedbackBatchMessage& message) {
  const TimeDelta rtt_delta = last_rtt_ - min_rtt_;
  if (mode_ == kStartup && (is_at_full_bandwidth_ || rtt_delta > kExitStartupRttThreshold)) {
    if (rtt_delta > kExitStartupRttThreshold) {
      RTC_LOG(LS_INFO) << "Exiting startup due to rtt increase from: " << min_rtt_.ms() << " to: " << last_rtt_.ms()
                       << " > " << (min_rtt_ + kExitStartupRttThreshold).ms();
    }
    mode_ = kDrain;
    // The queue shrinks through pacing, at about 0.35 of the estimated bandwidth; the window gain
    // stays high meanwhile.
    pacing_gain_ = kDrainGain;
    congestion_window_gain_ = kHighGain;
  }
  if (mode_ == kDrain && GetTargetCongestionWindow(1) >= message.data_in_flight) {
    EnterProbeBandwidthMode(message.feedback_time);
  }
}

void BbrNetworkController::MaybeEnterOrExitProbeRtt(const FeedbackBatchMessage& message, bool is_round_start,
                                                    bool min_rtt_expired) {
  // When exiting_quiescence_ is set, an expiry on this feedback is passed over; the flag is
  // cleared at the end of the call.
  if (min_rtt_expired && !exiting_quiescence_ && mode_ != kProbeRtt) {
    mode_ = kProbeRtt;
    pacing_gain_ = 1;
    exit_probe_rtt_at_.reset();
  }
  if (mode_ == kProbeRtt) {
    // Sending is now held back by the small window, not by the path. Samples marked app-limited
    // enter the bandwidth filter only if they beat the best.
    sampler_->OnAppLimited();
    if (!exit_probe_rtt_at_) {
      RTC_LOG(LS_VERBOSE) << "BBRBW probe rtt get congestion window";
      // The queue is drained once what is in flight fits the probe window.
      if (message.data_in_flight < ProbeRttCongestionWindow() + kMaxPacketSize) {
        exit_probe_rtt_at_ = message.feedback_time + kProbeRttDuration;
        probe_rtt_round_passed_ = false;
      }
    } else {
      if (is_round_start) probe_rtt_round_passed_ = true;
      if (message.feedback_time >= *exit_probe_rtt_at_ && probe_rtt_round_passed_) {
        // Restarts the ten-second expiry at the end of the stay. Without it the next probe would
        // be timed from the last change of the minimum.
        min_rtt_timestamp_ = message.feedback_time;
        if (is_at_full_bandwidth_) {
          EnterProbeBandwidthMode(message.feedback_time);
        } else {
          EnterStartupMode();
        }
      }
    }
  }
  exiting_quiescence_ = false;
}

// Until full bandwidth is reached, the rate only rises once it is set, so a weak early sample
// cannot slow startup. Afterwards it follows the estimate in both directions.
void BbrNetworkController::CalculatePacingRate() {
  if (BestBandwidth().IsZero()) return;
  const DataRate target = BestBandwidth() * pacing_gain_;
  RTC_LOG(LS_VERBOSE) << " BBRBW pacing rate " << target.bps() << " " << pacing_gain_ << " "
                      << BestBandwidth().bps() << " " << mode_;
  if (is_at_full_bandwidth_) {
    pacing_rate_ = target;
    RTC_LOG(LS_VERBOSE) << " BBRBW pacing rate is at full bw ";
    return;
  }
  // Before any bandwidth is known, pace the initial window over the minimum RTT.
  if (pacing_rate_.IsZero() && !rtt_stats_.min_rtt().IsZero()) {
    pacing_rate_ = kInitialCongestionWindow / rtt_stats_.min_rtt();
    RTC_LOG(LS_VERBOSE) << " BBRBW pacing rate pacing rate is zero ";
    return;
  }
  pacing_rate_ = std::max(pacing_rate_, target);
  RTC_LOG(LS_VERBOSE) << " BBRBW pacing rate is not at full bw ";
}

// Probe RTT leaves the stored window alone, so it applies again once that mode ends.
void BbrNetworkController::CalculateCongestionWindow(DataSize bytes_acked) {
  if (mode_ == kProbeRtt) return;
  DataSize target_window = GetTargetCongestionWindow(congestion_window_gain_);
  if (is_at_full_bandwidth_) {
    // Room for the bursts the ack aggregation showed.
    target_window += max_ack_height_.GetBest();
    // Falls to the target at once but climbs only by what is acknowledged: 46,720 B with a target
    // of 25,000 B becomes 25,000 B on this feedback.
    congestion_window_ = std::min(target_window, congestion_window_ + bytes_acked);
  } else if (congestion_window_ < target_window || sampler_->total_data_acked() < kInitialCongestionWindow) {
    congestion_window_ += bytes_acked;
  }
  congestion_window_ = std::clamp(congestion_window_, kMinCongestionWindow, kMaxCongestionWindow);
}

// The window loses what was lost and, in growth, gains what was acknowledged: 30,000 B with 2,400
// B lost and 3,600 B acknowledged becomes 31,200 B. The comparison before the subtraction keeps it
// from going below zero.
void BbrNetworkController::CalculateRecoveryWindow(DataSize bytes_acked, DataSize bytes_lost, DataSize in_flight) {
  if (!InRecovery()) return;
  if (recovery_window_.IsZero()) {
    recovery_window_ = in_flight + bytes_acked;
  } else {
    recovery_window_ = recovery_window_ >= bytes_lost ? recovery_window_ - bytes_lost : kMaxSegmentSize;
    if (recovery_state_ == kGrowth) {
      recovery_window_ += bytes_acked;
    } else if (recovery_state_ == kHalfGrowth) {
      recovery_window_ += DataSize::Bytes(bytes_acked.bytes() / 2);
    }
    // Leaves room to replace each acknowledged byte with a new one, even in conservation, where
    // nothing is added above.
    recovery_window_ = std::max(recovery_window_, in_flight + bytes_acked);
  }
  recovery_window_ = std::max(recovery_window_, kMinCongestionWindow);
}

DataRate BbrNetworkController::BandwidthEstimate() const {
  const DataRate best = BestBandwidth();
  return best.IsZero() ? default_bandwidth_ : best;
}

TimeDelta BbrNetworkController::GetMinRttInUse() const {
  return min_rtt_.IsZero() ? rtt_stats_.initial_rtt() : min_rtt_;
}

DataRate BbrNetworkController::PacingRate() const {
  if (!pacing_rate_.IsZero()) return pacing_rate_;
  return (kInitialCongestionWindow * kHighGain) / GetMinRttInUse();
}

// At 2 Mbps and 50 ms the product is 12,500 B, so a gain of 2.0 gives 25,000 B. Small products end
// at the 5,840 B floor whatever the gain.
DataSize BbrNetworkController::GetTargetCongestionWindow(double gain) const {
  RTC_LOG(LS_VERBOSE) << "BBRBW congestion gain " << gain;
  const DataSize bdp = GetMinRttInUse() * BestBandwidth();
  DataSize window = bdp * gain;
  // No bandwidth sample yet: scale the initial window instead.
  if (window.IsZero()) window = kInitialCongestionWindow * gain;
  return std::max(window, kMinCongestionWindow);
}

DataSize BbrNetworkController::ProbeRttCongestionWindow() const {
  return kProbeRttBasedOnBdp ? GetTargetCongestionWindow(kProbeRttCongestionWindowGain) : kMinCongestionWindow;
}

DataSize BbrNetworkController::GetCongestionWindow() const {
  if (mode_ == kProbeRtt) return ProbeRttCongestionWindow();
  // Recovery only caps the window; congestion_window_ keeps evolving and applies in full when
  // recovery ends.
  if (InRecovery()) return std::min(congestion_window_, recovery_window_);
  return congestion_window_;
}

ControlDecision BbrNetworkController::CreateRateUpdate(Timestamp at_time) const {
  const DataRate bandwidth = BandwidthEstimate();
  const TimeDelta rtt = GetMinRttInUse();
  DataRate pacing_rate = PacingRate();
  const double encoder_gain = mode_ == kProbeRtt ? kEncoderRateGainInProbeRtt : kEncoderRateGain;
  DataRate target_rate = std::min(pacing_rate * encoder_gain, pacing_rate);
  RTC_LOG(LS_VERBOSE) << " BBRBW best bw CreateRateUpdate " << BestBandwidth().bps() << " " << min_rtt_.ms() << " "
                      << pacing_rate.bps() << " " << target_rate.bps() << " " << mode_;
  // The minimum is applied last and wins a conflict: a maximum of 1 Mbps with a minimum of 2 Mbps
  // yields 2 Mbps.
  if (constraints_) {
    if (constraints_->max_data_rate) {
      target_rate = std::min(target_rate, *constraints_->max_data_rate);
      pacing_rate = std::min(pacing_rate, *constraints_->max_data_rate);
    }
    if (constraints_->min_data_rate) {
      target_rate = std::max(target_rate, *constraints_->min_data_rate);
      pacing_rate = std::max(pacing_rate, *constraints_->min_data_rate);
    }
  }

  ControlDecision update;
  TargetRateMessage target;
  target.at_time = at_time;
  target.network_estimate.at_time = at_time;
  target.network_estimate.bandwidth = DataRate::PlusInfinity();
  target.network_estimate.round_trip_time = rtt;
  target.network_estimate.bwe_period = rtt * 8.0;
  target.network_estimate.loss_byte = 255;
  target.network_estimate.loss_rate_ratio = 0;
  target.network_estimate.changed = true;
  target.target_rate = target_rate;
  update.target_rate = target;

  PacingWindowMessage pacer_config;
  pacer_config.at_time = at_time;
  pacer_config.time_window = rtt * 0.25;
  pacer_config.data_window = pacing_rate * pacer_config.time_window;
  const bool pads = mode_ == kStartup || (mode_ == kProbeBandwidth && pacing_gain_ > 1);
  // Sized from the bandwidth estimate, not from the pacing rate, so the constraints above do not
  // change the padding.
  pacer_config.pad_window = pads ? bandwidth * pacer_config.time_window : DataSize::Zero();
  update.pacer_config = pacer_config;

  update.congestion_window = GetCongestionWindow();
  RTC_LOG(LS_VERBOSE) << " BBRBW best bw " << BestBandwidth().bps() << " min rtt " << min_rtt_.ms()
                      << " pacing_rate " << pacing_rate.bps() << " target_rate " << target_rate.bps() << " mode "
                      << mode_ << " loss_rate: " << loss_rate_.GetLossRate() << " congestion_window "
                      << update.congestion_window->bytes();
  return update;
}

}  // namespace webrtc
