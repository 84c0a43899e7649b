/*
 * Turns transport feedback into a send rate: each feedback updates the delay and loss estimates
 * and feeds the bitrate controller, and a later pass reads the result, caps it and hands it to the
 * pacer, the probe controller, the retransmission limiter and the observer. Setters for limits,
 * route and network state change the same parts and mostly report at once. Estimators, padding
 * state, last reported values and summary each have their own lock, taken in short scopes; a few
 * atomics carry single values between these steps. Long idle sleeps last until the first feedback
 * or RTCP estimate input, after which regular passes run.
 */
#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"

#include <stdio.h>

#include <algorithm>
#include <utility>

#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_control.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// The adapter's two loss windows and the acknowledged packets and pairs
// from which each reports.
constexpr int64_t kLongLossWindowMs = 3000;
constexpr int64_t kLongLossMinAcked = 30;
constexpr int64_t kShortLossWindowMs = 1000;
constexpr int64_t kShortLossMinAcked = 10;

// One threshold serves as both the packet and the pair minimum, so the long window reports from 30
// of each and the short one from 10 of each. Without a factory the adapter is given a null
// tracker.
std::unique_ptr<TwccPacketLossTracker> MakeTracker(const GccSendSideController::Dependencies& dependencies,
                                                   int64_t window_ms, int64_t min_acked) {
  return dependencies.make_loss_tracker
             ? dependencies.make_loss_tracker(window_ms, min_acked, min_acked)
             : nullptr;
}

// The clamping of the call's bitrates: the minimum is at least the
// process-wide one, the start and maximum (when given) at least the minimum.
void ClampBitrates(int* min_bitrate_bps, int* start_bitrate_bps, int* max_bitrate_bps) {
  *min_bitrate_bps = std::max(*min_bitrate_bps, static_cast<int>(GetMinBitrateBps()));
  // A start or maximum of zero or less means "not given" and passes through untouched. With a
  // minimum of 30000, a start of 10000 becomes 30000 while -1 stays -1. The minimum has to be
  // raised first, since both comparisons use it.
  if (*start_bitrate_bps > 0) *start_bitrate_bps = std::max(*start_bitrate_bps, *min_bitrate_bps);
  if (*max_bitrate_bps > 0) *max_bitrate_bps = std::max(*max_bitrate_bps, *min_bitrate_bps);
}

// Scales a ratio to 256ths and drops the remainder: 0.25 gives 64 and 0.1 gives 25.
uint8_t FractionByte(float ratio) { return static_cast<uint8_t>(static_cast<int>(ratio * 256)); }

}  // namespace

// Members are built in the order the class declares them, and later ones use earlier ones: the
// probe controller takes the pacer's pointer and the RTCP forwarder comes from the bitrate
// controller. Keep that order when moving fields; it also makes the borrowers go first at
// destruction.
GccSendSideController::GccSendSideController(const Dependencies& dependencies, const Switches& switches)
    : clock_(dependencies.clock),
      switches_(switches),
      congestion_loss_sink_(dependencies.congestion_loss_sink),
      pacer_(std::make_unique<PacedSenderImpl>(clock_, dependencies.packet_router, switches.pacer)),
      bitrate_controller_(std::make_unique<BitrateControllerImpl>(
          clock_, nullptr, dependencies.loss_estimator, dependencies.reported_loss_sink, switches.bitrate)),
      bitrate_inputs_(bitrate_controller_->CreateRtcpBandwidthObserver()),
      bandwidth_inputs_(std::make_unique<BandwidthInputs>(this)),
      probe_controller_(std::make_unique<ProbeController>(pacer_.get(), clock_)),
      retransmission_rate_limiter_(std::make_unique<RateLimiter>(clock_, kRetransmissionWindowMs)),
      transport_feedback_adapter_(std::make_unique<TransportFeedbackAdapter>(
          clock_, switches.enable_new_gcc,
          MakeTracker(dependencies, kLongLossWindowMs, kLongLossMinAcked),
          MakeTracker(dependencies, kShortLossWindowMs, kShortLossMinAcked))),
      loss_estimator_(dependencies.loss_estimator),
      min_bitrate_bps_(static_cast<int>(GetMinBitrateBps())) {
  {
    rtc::CritScope lock(&estimator_lock_);
    acknowledged_bitrate_estimator_ = std::make_unique<AcknowledgedBitrateEstimator>(switches_.enable_new_gcc);
    delay_based_bwe_ = std::make_unique<DelayBasedBwe>(clock_, switches_.enable_new_gcc, switches_.delay);
    delay_based_bwe_->SetMinBitrate(min_bitrate_bps_);
  }
  {
    rtc::CritScope lock(&summary_lock_);
    // Starts the first summary period now. Left at 0, the period would already seem over at the
    // first pass on a clock that has run for more than 5 s.
    summary_.last_log_time_ms = clock_->TimeInMilliseconds();
  }
  RTC_LOG(LS_VERBOSE) << "Creating BBRBW controller " << this;
}

GccSendSideController::~GccSendSideController() = default;

void GccSendSideController::OnRttUpdate(int64_t avg_rtt_ms, int64_t /*max_rtt_ms*/) {
  // The delay-based estimator takes its RTT from the feedback itself.
  rtc::CritScope lock(&summary_lock_);
  // Used for the summary line alone; the RTT in network reports comes from the bitrate controller.
  summary_.rtt_ms = avg_rtt_ms;
}

void GccSendSideController::RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) {
  transport_feedback_adapter_->RegisterPacketFeedbackObserver(observer);
}

void GccSendSideController::DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) {
  transport_feedback_adapter_->DeRegisterPacketFeedbackObserver(observer);
}

void GccSendSideController::RegisterNetworkObserver(Observer* observer) {
  rtc::CritScope lock(&observer_lock_);
  // There is one slot, so a second registration replaces the first. Nothing is replayed here: the
  // new observer first hears of the next changed report.
  observer_ = observer;
}

void GccSendSideController::DeRegisterNetworkObserver(Observer* /*observer*/) {
  // Reports are made with this lock held, so a report running on another thread finishes before
  // the pointer is cleared, and none reaches the observer after this returns.
  rtc::CritScope lock(&observer_lock_);
  observer_ = nullptr;
}

void GccSendSideController::SetBweBitrates(int min_bitrate_bps, int start_bitrate_bps, int max_bitrate_bps) {
  ClampBitrates(&min_bitrate_bps, &start_bitrate_bps, &max_bitrate_bps);
  // Mind the argument order: the bitrate controller takes the start before the minimum, the probe
  // controller the minimum before the start. All are ints, so a swap would compile.
  bitrate_controller_->SetBitrates(start_bitrate_bps, min_bitrate_bps, max_bitrate_bps);
  probe_controller_->SetBitrates(min_bitrate_bps, start_bitrate_bps, max_bitrate_bps);
  {
    rtc::CritScope lock(&estimator_lock_);
    if (start_bitrate_bps > 0) delay_based_bwe_->SetStartBitrate(start_bitrate_bps);
    // Remembered because a change of feedback sender rebuilds the estimators later and has to give
    // them this minimum again.
    min_bitrate_bps_ = min_bitrate_bps;
    delay_based_bwe_->SetMinBitrate(min_bitrate_bps_);
  }
  // Called after the estimator lock is released, since the report takes that lock itself and then
  // the observer lock.
  ReportNetworkIfChanged();
  WakeIfWithoutPasses();
}

// Replaces both estimators together, so the new delay-based one is not fed an acknowledged rate
// measured over the old path. The history of both is lost; the start bitrate, when positive, gives
// the new one a point to begin from.
void GccSendSideController::ReplaceEstimators(int start_bitrate_bps, int min_bitrate_bps) {
  acknowledged_bitrate_estimator_ = std::make_unique<AcknowledgedBitrateEstimator>(switches_.enable_new_gcc);
  delay_based_bwe_ = std::make_unique<DelayBasedBwe>(clock_, switches_.enable_new_gcc, switches_.delay);
  if (start_bitrate_bps > 0) delay_based_bwe_->SetStartBitrate(start_bitrate_bps);
  delay_based_bwe_->SetMinBitrate(min_bitrate_bps);
}

void GccSendSideController::OnNetworkRouteChanged(const rtc::NetworkRoute& network_route, int bitrate_bps,
                                                  int min_bitrate_bps, int max_bitrate_bps) {
  ClampBitrates(&min_bitrate_bps, &bitrate_bps, &max_bitrate_bps);
  // Resets the bitrate controller, where SetBweBitrates only adjusts it: an estimate learned on
  // the old route says little about the new one.
  bitrate_controller_->ResetBitrates(bitrate_bps, min_bitrate_bps, max_bitrate_bps);
  transport_feedback_adapter_->SetNetworkIds(network_route.local_network_id, network_route.remote_network_id);
  {
    rtc::CritScope lock(&estimator_lock_);
    min_bitrate_bps_ = min_bitrate_bps;
    ReplaceEstimators(bitrate_bps, min_bitrate_bps);
  }
  // Reset goes first, so that the new bitrates are set on a probe controller that has already
  // dropped the old route's state.
  probe_controller_->Reset();
  probe_controller_->SetBitrates(min_bitrate_bps, bitrate_bps, max_bitrate_bps);
  ReportNetworkIfChanged();
  WakeIfWithoutPasses();
}

void GccSendSideController::SignalNetworkState(NetworkState state) {
  RTC_LOG(LS_INFO) << "SignalNetworkState " << (state == NetworkState::kDown ? "Down" : "Up");
  if (state == NetworkState::kDown) {
    pacer_->Pause();
  } else {
    pacer_->Resume();
  }
  {
    // The state must be stored before the report below, which reads it to decide whether to report
    // 0. Stored later, going down would still report the old rate.
    rtc::CritScope lock(&network_state_lock_);
    network_state_ = state;
  }
  probe_controller_->OnNetworkStateChanged(state == NetworkState::kDown ? ProbeController::NetworkState::kDown
                                                                        : ProbeController::NetworkState::kUp);
  ReportNetworkIfChanged();
  WakeIfWithoutPasses();
}

void GccSendSideController::SetTransportOverhead(size_t transport_overhead_bytes_per_packet) {
  transport_feedback_adapter_->SetTransportOverhead(static_cast<int>(transport_overhead_bytes_per_packet));
}

BitrateControllerImpl* GccSendSideController::GetBitrateController() const { return bitrate_controller_.get(); }

// Hands out the wrapper and not the bitrate controller's own forwarder, so RTCP input passes
// through StartPasses on its way in.
RtcpBandwidthObserver* GccSendSideController::GetBandwidthObserver() const { return bandwidth_inputs_.get(); }

void GccSendSideController::BandwidthInputs::OnReceivedEstimatedBitrate(uint32_t bitrate_bps) {
  owner_->StartPasses();
  owner_->bitrate_inputs_->OnReceivedEstimatedBitrate(bitrate_bps);
}

void GccSendSideController::BandwidthInputs::OnReceivedRtcpReceiverReport(const ReportBlockList& report_blocks,
                                                                          int64_t rtt_ms, int64_t now_ms) {
  // Reports without blocks change nothing.
  if (!report_blocks.empty()) owner_->StartPasses();
  // Forwarded even when empty; the check above only decides whether the regular passes start.
  owner_->bitrate_inputs_->OnReceivedRtcpReceiverReport(report_blocks, rtt_ms, now_ms);
}

void GccSendSideController::StartPasses() {
  // The exchange returns the previous value, so of several threads arriving together exactly one
  // sees false and wakes the process thread. Later calls cost one atomic operation.
  if (passes_.exchange(true)) return;
  waker_.Wake();
}

void GccSendSideController::WakeIfWithoutPasses() {
  // Once the passes run, the next one picks the change up by itself. Before that the thread may be
  // sleeping towards a deadline computed from the old state.
  if (!passes_.load()) waker_.Wake();
}

void GccSendSideController::ProcessThreadAttached(ProcessThread* process_thread) {
  waker_.Attach(process_thread, this);
}

bool GccSendSideController::AvailableBandwidth(uint32_t* bandwidth_bps) const {
  return bitrate_controller_->AvailableBandwidth(bandwidth_bps);
}

bool GccSendSideController::IsNetworkDown() const {
  rtc::CritScope lock(&network_state_lock_);
  return network_state_ == NetworkState::kDown;
}

int64_t GccSendSideController::PacerQueueDelayMs() const {
  // While the network is down the pacer is paused and its oldest packet just keeps ageing, so that
  // wait would not tell of congestion.
  return IsNetworkDown() ? 0 : pacer_->OldestPacketWaitTimeMs();
}

int64_t GccSendSideController::GetFirstPacketTimeMs() const { return pacer_->FirstSentPacketTimeMs(); }

PacedSenderImpl* GccSendSideController::GetPacer() { return pacer_.get(); }

TransportFeedbackObserver* GccSendSideController::GetTransportFeedbackObserver() { return this; }

RateLimiter* GccSendSideController::RetransmissionLimiter() { return retransmission_rate_limiter_.get(); }

void GccSendSideController::SetPeriodicAlrProbing(bool enable) {
  probe_controller_->EnablePeriodicAlrProbing(enable);
  WakeIfWithoutPasses();
}

int GccSendSideController::PaddingLimit(int bitrate_bps) const {
  // The switch is read each time a limit is computed, so flipping it leaves a limit already given
  // to the pacer in place until the next computation. UpdatePaddingForLoss does not come through
  // here: it scales the stored maximum, which is 0 if padding was off at the allocation.
  const bool padding_allowed =
      switches_.enable_gcc_padding == nullptr || switches_.enable_gcc_padding->load(std::memory_order_relaxed);
  return padding_allowed ? bitrate_bps : 0;
}

void GccSendSideController::SetAllocationLimits(int min_send_bitrate_bps, int max_padding_bitrate_bps) {
  // A limit of 1500000 gives a cap of 3000000, while the pacer's padding limit below stops at
  // 1000000. A negative limit counts as 0, and a cap of 0 means no cap to ReportNetworkIfChanged.
  const uint32_t cap_bps = 2 * static_cast<uint32_t>(std::max(max_padding_bitrate_bps, 0));
  max_bwe_bps_.store(cap_bps);
  const int limit_bps = PaddingLimit(std::min(max_padding_bitrate_bps, kMaxPaddingCapBps));
  {
    rtc::CritScope lock(&padding_lock_);
    max_padding_bps_ = limit_bps;
    // A new allocation drops any increase made for loss; the next feedback with a usable average
    // loss computes it again from the new maximum.
    current_padding_limit_bps_ = limit_bps;
    min_send_bitrate_bps_ = min_send_bitrate_bps;
    // Padding is back on even if the estimate has long been high; in that case the next feedback
    // lowers it again.
    padding_on_ = true;
    pacer_->SetSendBitrateLimits(min_send_bitrate_bps, limit_bps);
  }
  {
    rtc::CritScope lock(&estimator_lock_);
    delay_based_bwe_->SetMaxBitrate(max_padding_bitrate_bps);
  }
  RTC_LOG(LS_INFO) << "max_padding_bps_  " << limit_bps << " max_bwe_bps_ " << cap_bps;
  WakeIfWithoutPasses();
}

void GccSendSideController::OnSentPacket(const rtc::SentPacket& sent_packet) {
  // An id of -1 marks a packet without a transport sequence number. Cast to 16 bits it would
  // become 65535, which is a valid number, and could stamp another packet.
  if (sent_packet.packet_id == -1) return;
  transport_feedback_adapter_->OnSentPacket(static_cast<uint16_t>(sent_packet.packet_id), sent_packet.send_time_ms);
}

void GccSendSideController::GetLossPercentAndFeedbackRtt(uint8_t* loss_percent, int64_t* feedback_rtt_ms) const {
  // Either pointer may be null. Until feedback has set them the values are 255 and -1; the loss
  // percentage is set only with the new GCC switch on, so otherwise it stays 255.
  if (loss_percent) *loss_percent = loss_percent_.load();
  if (feedback_rtt_ms) *feedback_rtt_ms = feedback_rtt_ms_.load();
}

uint32_t GccSendSideController::GetRembBitrate() {
  // REMB stays in the bitrate controller, where the call reads it.
  return 0;
}

std::vector<SentPacketFeedback> GccSendSideController::TakeFeedbackRecords() const {
  return transport_feedback_adapter_->TakeFeedbackRecords();
}

int64_t GccSendSideController::TimeUntilNextProcess() {
  // Only a process thread can wake it for its first input.
  if (passes_.load() || !waker_.attached()) return bitrate_controller_->TimeUntilNextProcess();
  // No feedback and no RTCP estimate input yet: the bitrate controller's
  // pass and the report would change nothing; the probe controller's
  // deadlines and the summary remain.
  int64_t due_ms;
  {
    rtc::CritScope lock(&summary_lock_);
    // The extra millisecond matches LogSummary, which wants strictly more than the interval. After
    // a log at 10000, a pass at 15000 would log nothing and one at 15001 does.
    due_ms = summary_.last_log_time_ms + kSummaryIntervalMs + 1;
  }
  if (const std::optional<int64_t> probe_ms = probe_controller_->NextProcessTimeMs())
    due_ms = std::min(due_ms, *probe_ms);
  // A deadline already past gives 0, to run at once, and not a negative wait.
  return std::max<int64_t>(0, due_ms - clock_->TimeInMilliseconds());
}

void GccSendSideController::Process() {
  // The two controllers run before the report, so that what they change goes out in this same
  // pass.
  bitrate_controller_->Process();
  probe_controller_->Process();
  ReportNetworkIfChanged();
  LogSummary();
}

void GccSendSideController::AddPacket(uint32_t ssrc, uint16_t transport_sequence_number, size_t bytes,
                                      const PacedPacketInfo& pacing_info) {
  transport_feedback_adapter_->AddPacket(ssrc, transport_sequence_number, bytes, pacing_info);
}

NetworkParameters GccSendSideController::GetNetworkParameters() {
  rtc::CritScope lock(&network_state_lock_);
  // A copy, made under the lock. Its bitrate is capped but not set to 0 for a down network or a
  // long pacer queue; only the rate given to the observer is.
  return last_network_report_;
}

void GccSendSideController::OnTransportFeedback(const rtcp::TransportFeedback& feedback) {
  StartPasses();
  // Must precede the estimator work below: feedback from a new sender would otherwise be added to
  // the old sender's history and then lost with it.
  ResetOnSenderSsrc(feedback.sender_ssrc());
  probe_controller_->OnTransportFeedback(static_cast<int>(last_raw_estimate_bps_.load()));
  // The loss-based estimator takes the acknowledged numbers once, here,
  // through the bitrate controller (at most 600 of them).
  bitrate_controller_->OnTransportFeedback(feedback);

  // The adapter goes first because everything after it, the packet records and the loss ratios, is
  // read from its updated state.
  transport_feedback_adapter_->OnTransportFeedback(feedback);
  const std::vector<SentPacketFeedback> received =
      ReceivedInSendOrder(transport_feedback_adapter_->TakeFeedbackRecords());
  const float congestion_ratio = transport_feedback_adapter_->congestion_loss_ratio();
  const float background_ratio = transport_feedback_adapter_->background_loss_ratio();
  if (congestion_loss_sink_) {
    congestion_loss_sink_->OnCongestionControllerLoss(transport_feedback_adapter_->short_loss_rate());
  }
  const float send_ratio = pacer_->GetExceedSentRatio();

  DelayBasedBwe::Result result;
  int32_t delay_state = 0;
  bool overusing = false;
  uint32_t acked_bitrate_bps = 0;
  {
    rtc::CritScope lock(&estimator_lock_);
    // The acknowledged rate is updated before the delay-based estimator, which takes it and its
    // maximum as inputs for the same batch.
    acknowledged_bitrate_estimator_->ProcessFeedbackBatch(received, background_ratio);
    const std::optional<uint32_t> acked = acknowledged_bitrate_estimator_->bitrate_bps();
    const std::optional<uint32_t> max_acked = acknowledged_bitrate_estimator_->max_bitrate_bps();
    acked_bitrate_bps = acked.value_or(0);
    result = delay_based_bwe_->ProcessFeedbackBatch(received, acked, max_acked, send_ratio);
    if (loss_estimator_) loss_estimator_->SetWindow(delay_based_bwe_->feedback_rtt_ms(), 0);
    // In this mode the estimate always counts as updated and the highest acknowledged rate, once
    // known, replaces the delay-based target. With the switch off delay_state stays 0, so the
    // queue conditions further down never hold.
    if (switches_.enable_new_gcc) {
      delay_state = delay_based_bwe_->queue_delay_state();
      result.updated = true;
      if (max_acked) result.target_bitrate_bps = *max_acked;
    }
    overusing = delay_based_bwe_->overusing();
    feedback_rtt_ms_.store(delay_based_bwe_->feedback_rtt_ms());
  }

  UpdatePaddingAtFeedback(delay_state);

  const uint32_t last_raw_estimate_bps = last_raw_estimate_bps_.load();
  // A target is held back only if it is no higher than the last uncapped estimate, that estimate
  // has reached the cap, and the queue state is at most 1. With a cap of 600000 and an estimate of
  // 800000, a target of 700000 is skipped at state 0 but passed on at state 2.
  if (result.updated && result.target_bitrate_bps != 0 &&
      (delay_state > 1 || result.target_bitrate_bps > last_raw_estimate_bps ||
       last_raw_estimate_bps < max_bwe_bps_.load())) {
    RTC_LOG(LS_VERBOSE) << "#BWE OveruseDetector result.target_bitrate_bps =  " << result.target_bitrate_bps;
    bitrate_controller_->OnDelayEstimate(result.updated, result.probe, result.target_bitrate_bps);
  }

  if (switches_.enable_new_gcc) {
    const float loss = transport_feedback_adapter_->loss_rate();
    const float average_loss = transport_feedback_adapter_->average_loss_rate();
    bool log_loss;
    {
      rtc::CritScope lock(&summary_lock_);
      // The count is read before this feedback is added, so the first feedback of a period
      // qualifies and then every tenth. The message itself is written after the lock is released.
      log_loss = loss > 0 && summary_.feedback_count % 10 == 0;
    }
    if (log_loss) RTC_LOG(LS_INFO) << "#BWE loss_rate " << loss;
    // Whole percent, rounded down: a loss of 0.25 is stored as 25.
    loss_percent_.store(static_cast<uint8_t>(static_cast<int>(loss * 100)));
    bitrate_controller_->SetLossRate(loss);
    UpdatePaddingForLoss(average_loss);
  } else {
    bitrate_controller_->SetLossFraction(FractionByte(congestion_ratio));
  }

  rtc::CritScope lock(&summary_lock_);
  summary_.acked_bitrate_bps = acked_bitrate_bps;
  summary_.delay_target_bps = result.target_bitrate_bps;
  // Still the estimate of the last report: what this feedback gave the bitrate controller shows
  // only when the next report reads it. The values here overwrite one another through the period,
  // while the two counts add up.
  summary_.final_bitrate_bps = last_raw_estimate_bps_.load();
  summary_.congestion_loss_ratio = congestion_ratio;
  summary_.background_loss_ratio = background_ratio;
  summary_.feedback_count += 1;
  summary_.overuse_count += overusing ? 1 : 0;
  summary_.send_ratio = send_ratio;
  summary_.congested = transport_feedback_adapter_->congested() == 1;
}

void GccSendSideController::UpdatePaddingAtFeedback(int32_t delay_state) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&padding_lock_);
  // Restarts the clock at each feedback with a low estimate or a queue, so the time below measures
  // an unbroken stretch of high, unqueued estimates.
  if (last_raw_estimate_bps_.load() < kHighEstimateBps || delay_state > 0) last_low_or_queued_time_ms_ = now_ms;
  const int64_t high_for_ms = now_ms - last_low_or_queued_time_ms_;
  // Until a low or queued moment has been seen the timestamp is 0 and the elapsed time would be
  // the whole clock reading; the check for 0 keeps that from stopping padding.
  if (high_for_ms > kPaddingStopAfterMs && last_low_or_queued_time_ms_ != 0 && max_bwe_bps_.load() != 0 &&
      padding_on_) {
    // Stopping lowers the limit rather than removing it: with a cap of 600000 the pacer may still
    // pad up to 300000. The current limit is left alone so that the branch below can restore it.
    const int limit_bps =
        PaddingLimit(static_cast<int>(std::min<uint32_t>(max_bwe_bps_.load(), kStoppedPaddingCapBps)));
    pacer_->SetSendBitrateLimits(min_send_bitrate_bps_, limit_bps);
    padding_on_ = false;
    RTC_LOG(LS_INFO) << "padding_status stop_padding " << limit_bps;
  } else if (!padding_on_ && high_for_ms <= kPaddingStopAfterMs) {
    pacer_->SetSendBitrateLimits(min_send_bitrate_bps_, current_padding_limit_bps_);
    padding_on_ = true;
    RTC_LOG(LS_INFO) << "padding_status start_padding " << max_padding_bps_ << "q_delay_status " << delay_state;
  }
}

void GccSendSideController::UpdatePaddingForLoss(float average_loss) {
  rtc::CritScope lock(&padding_lock_);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too; a loss
  // of 1 would divide by zero. While padding is stopped its lowered limit must stay, so nothing is
  // done then either.
  if (!(average_loss >= 0 && average_loss < 1.0f) || !padding_on_) return;
  // Raises the limit so that about the wanted rate survives the loss: 400000 at a loss of 0.5
  // becomes 800000, and at 0.75 it would be 1600000, held to 1000000. It starts from the allocated
  // maximum each time, so repeated feedback does not compound.
  const uint32_t inflated = static_cast<uint32_t>(static_cast<int>(max_padding_bps_ / (1 - average_loss)));
  const int candidate = static_cast<int>(std::min<uint32_t>(inflated, kMaxPaddingCapBps));
  if (candidate == current_padding_limit_bps_) return;
  pacer_->SetSendBitrateLimits(min_send_bitrate_bps_, candidate);
  RTC_LOG(LS_VERBOSE) << "max_padding_bps_ " << max_padding_bps_ << " max_padding_bps_tmp " << candidate
                      << " avg_loss_rate " << average_loss;
  current_padding_limit_bps_ = candidate;
}

void GccSendSideController::ResetOnSenderSsrc(uint32_t ssrc) {
  uint32_t start_bitrate_bps;
  {
    rtc::CritScope lock(&network_state_lock_);
    // Copied out under its own lock first, so the two locks are not nested. If the last report was
    // 0, the new estimators are given no start bitrate.
    start_bitrate_bps = last_reported_bitrate_bps_;
  }
  {
    rtc::CritScope lock(&estimator_lock_);
    // The usual way out. The stored SSRC starts at 0, so the first feedback with a nonzero one
    // also goes through the reset.
    if (ssrc == last_feedback_sender_ssrc_) return;
    last_feedback_sender_ssrc_ = ssrc;
    RTC_LOG(LS_INFO) << "SendSideBWE, reset, sender ssrc:" << ssrc;
    ReplaceEstimators(static_cast<int>(start_bitrate_bps), min_bitrate_bps_);
  }
  transport_feedback_adapter_->ResetLossState();
  ReportNetworkIfChanged();
}

bool GccSendSideController::NetworkReportChanged(uint32_t bitrate_bps, uint8_t congestion_fraction,
                                                 uint8_t background_fraction, int64_t rtt_ms) {
  rtc::CritScope lock(&network_state_lock_);
  // At a rate of 0 loss and RTT do not count, so a stopped sender causes no reports as they drift.
  // Comparing and storing under one lock keeps two threads from both reporting the same change.
  const bool changed = bitrate_bps != last_reported_bitrate_bps_ ||
                       (bitrate_bps != 0 && (congestion_fraction != last_reported_congestion_fraction_ ||
                                             background_fraction != last_reported_background_fraction_ ||
                                             rtt_ms != last_reported_rtt_ms_));
  if (changed && (last_reported_bitrate_bps_ == 0 || bitrate_bps == 0)) {
    RTC_LOG(LS_INFO) << "Bitrate estimate state changed, BWE: " << bitrate_bps << " bps, "
                     << "fraction_congestion_loss: " << static_cast<int>(congestion_fraction)
                     << ", fraction_background_loss: " << static_cast<int>(background_fraction);
  }
  last_reported_bitrate_bps_ = bitrate_bps;
  last_reported_congestion_fraction_ = congestion_fraction;
  last_reported_background_fraction_ = background_fraction;
  last_reported_rtt_ms_ = rtt_ms;
  return changed;
}

void GccSendSideController::ReportNetworkIfChanged() {
  uint32_t bitrate_bps = 0;
  uint8_t fraction_loss = 0;
  int64_t rtt_ms = 0;
  const bool estimate_changed = bitrate_controller_->GetNetworkParameters(&bitrate_bps, &fraction_loss, &rtt_ms);
  // Stored before the cap is applied, because the feedback path compares this value with the cap
  // and with the high-estimate threshold for padding.
  last_raw_estimate_bps_.store(bitrate_bps);

  const uint8_t congestion_fraction = FractionByte(transport_feedback_adapter_->congestion_loss_ratio());
  const uint8_t background_fraction = FractionByte(transport_feedback_adapter_->background_loss_ratio());
  const bool congested = transport_feedback_adapter_->congested() == 1;
  const uint32_t cap_bps = max_bwe_bps_.load();
  if (cap_bps != 0) bitrate_bps = std::min(bitrate_bps, cap_bps);

  if (estimate_changed) {
    // Only the pacer has a floor: an estimate of 5000 paces at 20000, while the probe controller
    // and the retransmission limiter get 5000.
    pacer_->SetEstimatedBitrate(std::max(bitrate_bps, kMinPacerBitrateBps));
    probe_controller_->SetEstimatedBitrate(static_cast<int>(bitrate_bps));
    retransmission_rate_limiter_->SetMaxRate(bitrate_bps);
  }

  bool down;
  {
    rtc::CritScope lock(&network_state_lock_);
    last_network_report_.bitrate_bps = bitrate_bps;
    last_network_report_.congestion_loss = congestion_fraction;
    // With the new GCC switch on this field carries the tracker's loss rate; the observer call
    // below passes the background ratio in either mode.
    last_network_report_.background_loss =
        switches_.enable_new_gcc ? FractionByte(transport_feedback_adapter_->loss_rate()) : background_fraction;
    last_network_report_.flag = congested;
    last_network_report_.rtt_ms = rtt_ms;
    last_network_report_.downlink_loss = fraction_loss;
    down = network_state_ == NetworkState::kDown;
  }
  const uint32_t reported_bps = (down || pacer_->ExpectedQueueTimeMs() > kMaxPacerQueueMs) ? 0 : bitrate_bps;
  if (!NetworkReportChanged(reported_bps, congestion_fraction, background_fraction, rtt_ms)) return;

  int64_t probing_interval_ms;
  {
    rtc::CritScope lock(&estimator_lock_);
    // Read in a scope of its own before the observer lock is taken, which keeps the two locks
    // apart.
    probing_interval_ms = delay_based_bwe_->ExpectedEstimatePeriodMs();
  }
  rtc::CritScope lock(&observer_lock_);
  RTC_LOG(LS_INFO) << " bbr bitrate_bps " << reported_bps;
  if (observer_) {
    // Runs with the observer lock held, so a slow observer delays registration and other reports.
    observer_->OnNetworkChanged(reported_bps, congestion_fraction, background_fraction, congested, rtt_ms,
                                probing_interval_ms);
  }
}

void GccSendSideController::LogSummary() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&summary_lock_);
  if (now_ms - summary_.last_log_time_ms <= kSummaryIntervalMs) return;
  char line[512];
  snprintf(line, sizeof(line),
           "SendSideBWE, ack bps:%.2f, delay bps:%.2f, final bps:%.2f, con loss:%.2f, bg loss:%.2f, "
           "congestion:%d, rtt:%.2f, feedback:%.2f, overusing:%.2f, exceed:%.2f",
           static_cast<double>(summary_.acked_bitrate_bps), static_cast<double>(summary_.delay_target_bps),
           static_cast<double>(summary_.final_bitrate_bps), summary_.congestion_loss_ratio,
           summary_.background_loss_ratio, summary_.congested ? 1 : 0, static_cast<double>(summary_.rtt_ms),
           static_cast<double>(summary_.feedback_count), static_cast<double>(summary_.overuse_count),
           summary_.send_ratio);
  RTC_LOG(LS_INFO) << line;
  // Clears the whole period, counts and RTT included. The time must be set again right after, or
  // the next pass would find the interval long over and log once more.
  summary_ = SendSideSummary();
  summary_.last_log_time_ms = now_ms;
}

}  // namespace webrtc
