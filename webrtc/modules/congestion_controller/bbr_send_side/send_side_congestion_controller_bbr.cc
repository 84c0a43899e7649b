/*
 * Turns call events (bitrate settings, sent packets, transport feedback, receiver reports) into
 * timestamped messages for a congestion model and posts the model's decisions through a control
 * handler tied to the pacer and the network observer. Model and handler are built when an observer
 * registers; until then bitrate and stream settings are kept for the initial configuration.
 * Decisions are posted only after a first feedback batch has been matched. controller_lock_ guards
 * the model, its settings and the report state; where observer_lock_ is needed too, it is taken
 * first.
 */
#include "webrtc/modules/congestion_controller/bbr_send_side/send_side_congestion_controller_bbr.h"

#include <algorithm>
#include <limits>

#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// The call's bitrates as constraints: no minimum below 0, max < 1 is none,
// a start only when positive.
RateLimitsMessage ConstraintsFrom(Timestamp at_time, int min_bitrate_bps, int start_bitrate_bps,
                                  int max_bitrate_bps) {
  // Example: min -1, start 0, max 0 gives a minimum of 0, no starting rate and an infinite
  // maximum. The starting rate is left unset, not zero, so that callers can tell it was not given
  // and fall back on a stored one.
  RateLimitsMessage constraints;
  constraints.at_time = at_time;
  constraints.min_data_rate = DataRate::BitsPerSec(std::max(min_bitrate_bps, 0));
  constraints.max_data_rate =
      max_bitrate_bps < 1 ? DataRate::PlusInfinity() : DataRate::BitsPerSec(max_bitrate_bps);
  if (start_bitrate_bps > 0) constraints.starting_rate = DataRate::BitsPerSec(start_bitrate_bps);
  return constraints;
}

}  // namespace

// The initialisers stand in the class. Before C++17 a constant bound to a reference needs such a
// definition too; from C++17 on these are permitted redeclarations.
constexpr int64_t BbrSendSideController::kProcessIntervalMs;
constexpr int64_t BbrSendSideController::kRembLifetimeMs;
constexpr int64_t BbrSendSideController::kRetransmissionWindowMs;
constexpr uint32_t BbrSendSideController::kInitialPacerBitrateBps;
constexpr size_t BbrSendSideController::kMaxReportBlockSsrcs;

// Now() reads clock_ while the members are being initialised, so clock_ must be declared ahead of
// last_report_block_time_ in the class. The construction time becomes the start of the first loss
// interval. Clock and event log are held as raw pointers and must outlive this object.
BbrSendSideController::BbrSendSideController(const Clock* clock, RtcEventLog* event_log,
                                             PacedSenderImpl::PacketSender* packet_router,
                                             const PacedSenderImpl::Switches& pacer_switches,
                                             std::unique_ptr<CongestionModelFactory> factory)
    : clock_(clock),
      event_log_(event_log),
      pacer_(std::make_unique<PacedSenderImpl>(clock, packet_router, pacer_switches)),
      retransmission_rate_limiter_(clock, kRetransmissionWindowMs),
      factory_(std::move(factory)),
      feedback_adapter_(clock),
      last_report_block_time_(Now()) {
  // Gives the pacer a rate at once, since no decision can reach it before a model exists and
  // feedback has arrived.
  pacer_->SetEstimatedBitrate(kInitialPacerBitrateBps);
  initial_config_.starting_bandwidth = DataRate::Zero();
  initial_config_.event_log = event_log_;
}

BbrSendSideController::~BbrSendSideController() = default;

Timestamp BbrSendSideController::Now() const { return Timestamp::Micros(clock_->TimeInMicroseconds()); }

// The handler keeps one fixed pointer to this forwarder, and the real observer is looked up on
// each call. Observers can thus come and go without the handler being rebuilt.
void BbrSendSideController::ObserverForwarder::OnNetworkChanged(uint32_t bitrate_bps,
                                                                uint8_t congestion_fraction_loss,
                                                                uint8_t background_fraction_loss, bool congested,
                                                                int64_t rtt_ms, int64_t probing_interval_ms) {
  // Called by the handler with the controller lock held; taking it again is free.
  rtc::CritScope cs(&owner_->controller_lock_);
  // Null after deregistration: the update is dropped.
  if (owner_->reporting_observer_ == nullptr) return;
  owner_->reporting_observer_->OnNetworkChanged(bitrate_bps, congestion_fraction_loss, background_fraction_loss,
                                                congested, rtt_ms, probing_interval_ms);
}

void BbrSendSideController::OnRttUpdate(int64_t /*avg_rtt_ms*/, int64_t /*max_rtt_ms*/) {}

void BbrSendSideController::RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) {
  rtc::CritScope cs(&controller_lock_);
  feedback_adapter_.RegisterPacketFeedbackObserver(observer);
}

void BbrSendSideController::DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) {
  rtc::CritScope cs(&controller_lock_);
  feedback_adapter_.DeRegisterPacketFeedbackObserver(observer);
}

// The first observer stays until it is deregistered; a further registration before that has no
// effect. observer_lock_ is held to the end because EnsureControllers reads observer_ without
// locking.
void BbrSendSideController::RegisterNetworkObserver(Observer* observer) {
  rtc::CritScope observer_cs(&observer_lock_);
  if (observer_ != nullptr) return;
  observer_ = observer;
  RTC_LOG(LS_VERBOSE) << "Creating BBRBW controller " << this;
  {
    // Set before EnsureControllers, whose first tick may already post a decision for this
    // observer.
    rtc::CritScope cs(&controller_lock_);
    reporting_observer_ = observer;
  }
  EnsureControllers();
}

// Only the observer pointers are cleared. Model and handler live on and keep taking events, and a
// later registration reuses them.
void BbrSendSideController::DeRegisterNetworkObserver(Observer* /*observer*/) {
  rtc::CritScope observer_cs(&observer_lock_);
  observer_ = nullptr;
  rtc::CritScope cs(&controller_lock_);
  reporting_observer_ = nullptr;
}

// Call with observer_lock_ held. The handler is made before the model, which gives a rule other
// methods lean on: if controller_ is set, control_handler_ is set too, so they check only the
// former.
void BbrSendSideController::EnsureControllers() {
  if (observer_ == nullptr) return;
  rtc::CritScope cs(&controller_lock_);
  if (!control_handler_) control_handler_ = std::make_unique<ControlHandler>(&observer_forwarder_, pacer_.get());
  initial_config_.constraints.at_time = Now();
  initial_config_.streams_config = streams_config_;
  if (controller_) return;
  // The configuration is handed over once, here; settings that arrive while a model exists can
  // reach it only as messages.
  controller_ = factory_->Create(initial_config_);
  RTC_LOG(LS_VERBOSE) << "Creating BBRBW controller " << this;
  TickController();
}

// Needs controller_lock_ and both objects in place. Feedback may have been matched before the
// model was built, since OnTransportFeedback sets the flag without one; in that case this tick
// posts the model's first decision.
void BbrSendSideController::TickController() {
  if (!feedback_available_) return;
  TickMessage tick;
  tick.at_time = Now();
  control_handler_->PostUpdates(controller_->OnTick(tick));
}

// The argument is evaluated before the call, so the model has already processed the event; only
// its decision is dropped while no feedback has come.
void BbrSendSideController::PostIfFeedbackAvailable(const ControlDecision& decision) {
  if (feedback_available_ && control_handler_) control_handler_->PostUpdates(decision);
}

// A -1 for start or maximum discards the whole call, the minimum included. With a model the limits
// go out as a message, otherwise they replace the stored constraints.
void BbrSendSideController::SetBweBitrates(int min_bitrate_bps, int start_bitrate_bps, int max_bitrate_bps) {
  if (start_bitrate_bps == -1 || max_bitrate_bps == -1) return;
  RateLimitsMessage constraints = ConstraintsFrom(Now(), min_bitrate_bps, start_bitrate_bps, max_bitrate_bps);
  rtc::CritScope cs(&controller_lock_);
  if (controller_) {
    PostIfFeedbackAvailable(controller_->OnRateLimits(constraints));
    return;
  }
  // Keeps an earlier start: 300,000 followed by a call with start 0 still begins at 300,000.
  if (!constraints.starting_rate) constraints.starting_rate = initial_config_.constraints.starting_rate;
  initial_config_.constraints = constraints;
}

void BbrSendSideController::OnNetworkRouteChanged(const rtc::NetworkRoute& /*network_route*/, int bitrate_bps,
                                                  int min_bitrate_bps, int max_bitrate_bps) {
  RouteChangeMessage message;
  message.at_time = Now();
  message.constraints = ConstraintsFrom(message.at_time, min_bitrate_bps, bitrate_bps, max_bitrate_bps);
  rtc::CritScope cs(&controller_lock_);
  // On this path an unset starting rate is passed to the model as unset; on the other the stored
  // one fills the gap.
  if (controller_ && feedback_available_) {
    control_handler_->PostUpdates(controller_->OnRouteChange(message));
  } else {
    if (!message.constraints.starting_rate) message.constraints.starting_rate = initial_config_.constraints.starting_rate;
    initial_config_.constraints = message.constraints;
  }
  // Reached from both branches: the pacer's outstanding data is set to zero for the new route.
  pacer_->UpdateOutstandingData(0);
}

void BbrSendSideController::SignalNetworkState(NetworkState state) {
  RTC_LOG(LS_INFO) << "SignalNetworkState " << (state == NetworkState::kDown ? "Down" : "Up");
}

void BbrSendSideController::SetTransportOverhead(size_t /*transport_overhead_bytes_per_packet*/) {}

// Always null, so callers must allow for having no such controller.
BitrateControllerImpl* BbrSendSideController::GetBitrateController() const { return nullptr; }

// The getter is const, but the returned interface is this object itself, whose report callbacks
// change state; hence the cast.
RtcpBandwidthObserver* BbrSendSideController::GetBandwidthObserver() const {
  return const_cast<BbrSendSideController*>(this);
}

// Returns false and leaves the output untouched until the handler has a target rate.
bool BbrSendSideController::AvailableBandwidth(uint32_t* bandwidth_bps) const {
  rtc::CritScope cs(&controller_lock_);
  if (!control_handler_ || !control_handler_->last_target_rate()) return false;
  // The target is 64-bit and may be infinite, so it is clamped before narrowing: 5,000,000,000
  // becomes 4,294,967,295, where a bare cast would wrap to 705,032,704.
  const int64_t target_bps = control_handler_->last_target_rate()->target_rate.bps();
  *bandwidth_bps = static_cast<uint32_t>(
      std::clamp<int64_t>(target_bps, 0, std::numeric_limits<uint32_t>::max()));
  RTC_LOG(LS_INFO) << "bbr curent bandwidth " << *bandwidth_bps;
  return true;
}

int64_t BbrSendSideController::PacerQueueDelayMs() const { return pacer_->OldestPacketWaitTimeMs(); }

int64_t BbrSendSideController::GetFirstPacketTimeMs() const { return pacer_->FirstSentPacketTimeMs(); }

PacedSenderImpl* BbrSendSideController::GetPacer() { return pacer_.get(); }

TransportFeedbackObserver* BbrSendSideController::GetTransportFeedbackObserver() { return this; }

RateLimiter* BbrSendSideController::RetransmissionLimiter() { return &retransmission_rate_limiter_; }

void BbrSendSideController::SetPeriodicAlrProbing(bool enable) {
  rtc::CritScope cs(&controller_lock_);
  streams_config_.requests_alr_probing = enable;
  UpdateStreamsConfig();
}

void BbrSendSideController::SetAllocationLimits(int min_send_bitrate_bps, int max_padding_bitrate_bps) {
  rtc::CritScope cs(&controller_lock_);
  streams_config_.min_pacing_rate = DataRate::BitsPerSec(min_send_bitrate_bps);
  streams_config_.max_padding_rate = DataRate::BitsPerSec(max_padding_bitrate_bps);
  streams_config_.max_total_allocated_bitrate = DataRate::BitsPerSec(max_padding_bitrate_bps);
  UpdateStreamsConfig();
}

// Call with controller_lock_ held. Without a model the change just stays in streams_config_, which
// EnsureControllers copies into the initial configuration.
void BbrSendSideController::UpdateStreamsConfig() {
  streams_config_.at_time = Now();
  if (controller_) PostIfFeedbackAvailable(controller_->OnStreamSetup(streams_config_));
}

void BbrSendSideController::OnSentPacket(const rtc::SentPacket& sent_packet) {
  // A packet with no id cannot be paired with transport feedback, so it is left out of the
  // accounting.
  if (sent_packet.packet_id == -1) return;
  rtc::CritScope cs(&controller_lock_);
  const std::optional<SentPacket> message = feedback_adapter_.ProcessSentPacket(sent_packet);
  if (message && controller_) controller_->OnSentPacket(*message);
  RefreshOutstandingData();
}

void BbrSendSideController::GetLossPercentAndFeedbackRtt(uint8_t* loss_percent, int64_t* feedback_rtt_ms) const {
  *loss_percent = 255;
  *feedback_rtt_ms = -1;
}

// Expiry happens on reading: a value older than kRembLifetimeMs is zeroed and stays 0 until the
// next estimate arrives; an age of exactly the lifetime still counts. A time of 0 means none was
// received.
uint32_t BbrSendSideController::GetRembBitrate() {
  // Read before the lock, so an estimate stored in between may be newer; the signed age is then
  // negative and the value is kept.
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope cs(&controller_lock_);
  if (remb_time_ms_ > 0 && now_ms - remb_time_ms_ > kRembLifetimeMs) remb_bitrate_bps_ = 0;
  return remb_bitrate_bps_;
}

std::vector<SentPacketFeedback> BbrSendSideController::TakeFeedbackRecords() const {
  rtc::CritScope cs(&controller_lock_);
  return feedback_adapter_.TakeFeedbackRecords();
}

int64_t BbrSendSideController::TimeUntilNextProcess() { return kProcessIntervalMs; }

void BbrSendSideController::Process() {}

void BbrSendSideController::OnTransportFeedback(const rtcp::TransportFeedback& feedback) {
  rtc::CritScope cs(&controller_lock_);
  const std::optional<FeedbackBatchMessage> message = feedback_adapter_.MatchTransportFeedback(feedback);
  if (message) {
    // Opens the gate for posting decisions, even if no model exists yet. It is set first, so the
    // decision below can be posted directly.
    feedback_available_ = true;
    if (controller_) control_handler_->PostUpdates(controller_->OnFeedbackBatch(*message));
  }
  // Runs after the matching, and also when nothing matched, so the handler gets the adapter's
  // current figure.
  RefreshOutstandingData();
}

void BbrSendSideController::AddPacket(uint32_t ssrc, uint16_t transport_sequence_number, size_t bytes,
                                      const PacedPacketInfo& pacing_info) {
  rtc::CritScope cs(&controller_lock_);
  feedback_adapter_.AddPacket(ssrc, transport_sequence_number, bytes, pacing_info);
}

NetworkParameters BbrSendSideController::GetNetworkParameters() { return NetworkParameters(); }

// Call with controller_lock_ held. The amount is logged each time but handed on only once feedback
// has been seen.
void BbrSendSideController::RefreshOutstandingData() {
  const DataSize in_flight = feedback_adapter_.GetOutstandingData();
  RTC_LOG(LS_VERBOSE) << " bbr in_flight_data " << in_flight.bytes();
  if (control_handler_ && feedback_available_) control_handler_->OnOutstandingData(in_flight);
}

// Value and arrival time are stored as a pair under the lock; GetRembBitrate uses the time to
// judge the age. The model is not told.
void BbrSendSideController::OnReceivedEstimatedBitrate(uint32_t bitrate_bps) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope cs(&controller_lock_);
  remb_bitrate_bps_ = bitrate_bps;
  remb_time_ms_ = now_ms;
  RTC_LOG(LS_VERBOSE) << "bbr bwe receive remb " << bitrate_bps;
}

// Turns cumulative per-SSRC counters into one loss report summed over all streams. If the highest
// sequence number goes from 1000 to 1100 and the loss count from 5 to 15, the report says 10 lost
// and 90 received.
void BbrSendSideController::OnReceivedRtcpReceiverReport(const ReportBlockList& report_blocks, int64_t rtt_ms,
                                                         int64_t now_ms) {
  const Timestamp now = Timestamp::Millis(now_ms);
  rtc::CritScope cs(&controller_lock_);
  int64_t total_packets_delta = 0;
  int64_t lost_packets_delta = 0;
  for (const RTCPReportBlock& block : report_blocks) {
    auto it = last_report_blocks_.find(block.source_ssrc);
    // A stream's first block serves only as a baseline, as its totals cover more than the last
    // interval.
    if (it == last_report_blocks_.end()) continue;
    // Widened to signed 64 bits before subtracting, so a counter that falls, say from 10 to 8,
    // gives -2 and not a huge unsigned number.
    total_packets_delta += static_cast<int64_t>(block.extended_highest_sequence_number) -
                           static_cast<int64_t>(it->second.extended_highest_sequence_number);
    lost_packets_delta += static_cast<int64_t>(block.packets_lost) - static_cast<int64_t>(it->second.packets_lost);
  }
  // A second pass, so that the sums above compare with the previous report before it is
  // overwritten.
  for (const RTCPReportBlock& block : report_blocks) {
    auto it = last_report_blocks_.find(block.source_ssrc);
    if (it != last_report_blocks_.end()) {
      it->second = block;
    } else if (last_report_blocks_.size() < kMaxReportBlockSsrcs) {
      // The size limit bounds the map. Known streams are still updated when it is full, but a new
      // one is not stored and so adds nothing to later sums.
      last_report_blocks_.emplace(block.source_ssrc, block);
    }
  }
  // Ensures that the received count is at least 1 in a report that goes out.
  if (total_packets_delta != 0 && lost_packets_delta < total_packets_delta) {
    LossReportMessage report;
    report.receive_time = now;
    report.start_time = last_report_block_time_;
    report.end_time = now;
    report.packets_lost_delta = lost_packets_delta;
    report.packets_received_delta = total_packets_delta - lost_packets_delta;
    if (controller_) PostIfFeedbackAvailable(controller_->OnLossReport(report));
    // Advances even without a model, so intervals follow one another without overlap.
    last_report_block_time_ = now;
  }
  // Unlike the loss report, which the model sees even before feedback, the round trip is withheld
  // from it until then. It is sent even when there was no loss report to make.
  if (!controller_ || !feedback_available_) return;
  RttMessage rtt;
  rtt.receive_time = now;
  rtt.round_trip_time = TimeDelta::Millis(rtt_ms);
  rtt.smoothed = false;
  control_handler_->PostUpdates(controller_->OnRttMessage(rtt));
}

CongestionModelSettings BbrSendSideController::initial_configuration() const {
  // The lock covers the copy, so the caller gets a consistent snapshot.
  rtc::CritScope cs(&controller_lock_);
  return initial_config_;
}

}  // namespace webrtc
