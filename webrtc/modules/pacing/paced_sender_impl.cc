#include "webrtc/modules/pacing/paced_sender_impl.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/process_thread.h"

namespace webrtc {
namespace {

constexpr int64_t kQueueLogIntervalMs = 10001;
// When a pacer last logged a long queue; one time stamp for every pacer.
std::atomic<int64_t> last_queue_log_ms{-kQueueLogIntervalMs};

}  // namespace

PacedSenderImpl::PacedSenderImpl(const Clock* clock, PacketSender* packet_sender, const Switches& switches)
    : clock_(clock),
      packet_sender_(packet_sender),
      switches_(switches),
      time_last_update_us_(clock->TimeInMicroseconds()),
      packets_(clock->TimeInMilliseconds()) {
  UpdateBudgetWithElapsedTime(kMinPacketLimitMs);
}

PacedSenderImpl::~PacedSenderImpl() = default;

void PacedSenderImpl::CreateProbeCluster(int bitrate_bps) {
  {
    rtc::CritScope cs(&lock_);
    MakeUpSkippedPassesLocked();
    prober_.CreateProbeCluster(bitrate_bps, clock_->TimeInMilliseconds());
  }
  waker_.Wake();
}

void PacedSenderImpl::Pause() {
  {
    rtc::CritScope cs(&lock_);
    if (first_sent_packet_ms_ != -1)
      RTC_LOG(LS_INFO) << "PacedSender paused. insertedCount=" << packet_counter_
                       << ", queueLen=" << packets_.SizeInPackets();
    MakeUpSkippedPassesLocked();
    paused_ = true;
    packets_.SetPauseState(true, clock_->TimeInMilliseconds());
  }
  // Woken so that the next interval is the paused one.
  waker_.Wake();
}

void PacedSenderImpl::Resume() {
  {
    rtc::CritScope cs(&lock_);
    if (first_sent_packet_ms_ != -1)
      RTC_LOG(LS_INFO) << "PacedSender resumed. insertedCount=" << packet_counter_
                       << ", queueLen=" << packets_.SizeInPackets();
    paused_ = false;
    packets_.SetPauseState(false, clock_->TimeInMilliseconds());
  }
  waker_.Wake();
}

void PacedSenderImpl::SetEstimatedBitrate(uint32_t bitrate_bps) {
  if (bitrate_bps == 0) RTC_LOG(LS_ERROR) << "PacedSender is not designed to handle 0 bitrate.";
  bool wake;
  {
    rtc::CritScope cs(&lock_);
    // The passes skipped so far saw the estimate before this one.
    const bool debt_wait = MakeUpSkippedPassesLocked();
    const bool had_padding = padding_budget_.target_rate_kbps() > 0;
    estimated_bitrate_bps_ = bitrate_bps;
    padding_budget_.set_target_rate_kbps(std::min(max_padding_bitrate_kbps_, estimated_bitrate_bps_ / 1000));
    SetPacingBitrateFromEstimate();
    alr_detector_.SetEstimatedBitrate(static_cast<int>(bitrate_bps));
    const bool padding_starts = !had_padding && padding_budget_.target_rate_kbps() > 0;
    // An estimate that would start a region brings the looks back.
    wake = debt_wait || padding_starts || (asleep_ && !alr_detector_.SettledWithoutTraffic());
  }
  if (wake) waker_.Wake();
}

void PacedSenderImpl::SetSendBitrateLimits(int min_send_bitrate_bps, int max_padding_bitrate_bps) {
  bool padding_starts;
  bool debt_wait;
  {
    rtc::CritScope cs(&lock_);
    debt_wait = MakeUpSkippedPassesLocked();
    const bool had_padding = padding_budget_.target_rate_kbps() > 0;
    min_send_bitrate_kbps_ = static_cast<uint32_t>(std::max(min_send_bitrate_bps, 0)) / 1000;
    max_padding_bitrate_kbps_ = static_cast<uint32_t>(std::max(max_padding_bitrate_bps, 0)) / 1000;
    SetPacingBitrateFromEstimate();
    padding_budget_.set_target_rate_kbps(std::min(max_padding_bitrate_kbps_, estimated_bitrate_bps_ / 1000));
    padding_starts = !had_padding && padding_budget_.target_rate_kbps() > 0;
  }
  if (padding_starts || debt_wait) waker_.Wake();
}

void PacedSenderImpl::SetPacingBitrateFromEstimate() {
  pacing_bitrate_kbps_ =
      static_cast<int>(std::max(min_send_bitrate_kbps_, estimated_bitrate_bps_ / 1000) * pacing_factor_);
}

void PacedSenderImpl::SetPacingRates(uint32_t pacing_rate_bps, uint32_t padding_rate_bps) {
  bool padding_starts;
  bool debt_wait;
  {
    rtc::CritScope cs(&lock_);
    debt_wait = MakeUpSkippedPassesLocked();
    const bool had_padding = padding_budget_.target_rate_kbps() > 0;
    if (pacing_rate_bps != 0) {
      estimated_bitrate_bps_ = pacing_rate_bps;
      pacing_bitrate_kbps_ = static_cast<int>(pacing_rate_bps / 1000 * pacing_factor_);
    }
    padding_budget_.set_target_rate_kbps(static_cast<int>(padding_rate_bps / 1000));
    RTC_LOG(LS_VERBOSE) << "BBRBW SetPacingRates pacing_rate_bps " << pacing_rate_bps << " padding_rate_bps "
                        << padding_rate_bps << " pacing_bitrate_kbps_ " << pacing_bitrate_kbps_ << " pacing_factor_ "
                        << pacing_factor_;
    padding_starts = !had_padding && padding_budget_.target_rate_kbps() > 0;
  }
  if (padding_starts || debt_wait) waker_.Wake();
}

void PacedSenderImpl::SetCongestionWindow(int64_t congestion_window_bytes) {
  rtc::CritScope cs(&lock_);
  congestion_window_bytes_ =
      congestion_window_bytes == -1
          ? -1
          : static_cast<int64_t>(static_cast<float>(congestion_window_bytes) * pacing_factor_);
}

void PacedSenderImpl::UpdateOutstandingData(int64_t outstanding_bytes) {
  rtc::CritScope cs(&lock_);
  outstanding_bytes_ = outstanding_bytes;
}

bool PacedSenderImpl::Congested() const {
  rtc::CritScope cs(&lock_);
  return CongestedLocked();
}

bool PacedSenderImpl::CongestedLocked() const {
  if (congestion_window_bytes_ == -1 || outstanding_bytes_ < congestion_window_bytes_) return false;
  RTC_LOG(LS_VERBOSE) << "paced sender congested outstanding_bytes:" << outstanding_bytes_ << " bytes "
                      << "congestion_window_bytes:" << congestion_window_bytes_ << " bytes ";
  return true;
}

void PacedSenderImpl::SetPacingFactor(float pacing_factor) {
  rtc::CritScope cs(&lock_);
  pacing_factor_ = pacing_factor;
}

void PacedSenderImpl::SetQueueTimeLimit(int64_t limit_ms) {
  rtc::CritScope cs(&lock_);
  queue_time_limit_ms_ = limit_ms;
}

void PacedSenderImpl::InsertPacket(int priority, uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                                   size_t bytes, bool retransmission) {
  if (retransmission) RTC_LOG(LS_VERBOSE) << "#arq_res pace_send sn " << sequence_number;
  bool was_idle;
  {
    rtc::CritScope cs(&lock_);
    was_idle = IdleLocked() || debt_wait_;
    padding_refused_ = false;
    prober_.OnIncomingPacket(bytes);
    int64_t now_ms = clock_->TimeInMilliseconds();
    if (capture_time_ms < 0) capture_time_ms = now_ms;
    packets_.Push(PacerPacketQueue::Packet{priority, ssrc, sequence_number, capture_time_ms, now_ms, 0, bytes,
                                      retransmission, packet_counter_++});
  }
  // An idle pacer may be asleep for its idle interval, or waiting out a
  // padding debt; a busy one comes by within 5 ms anyway.
  if (was_idle) waker_.Wake();
}

bool PacedSenderImpl::QueueInMs() const {
  rtc::CritScope cs(&lock_);
  int64_t oldest_ms = packets_.OldestEnqueueTimeMs();
  if (packets_.Empty() || oldest_ms == 0) return false;
  int64_t now_ms = clock_->TimeInMilliseconds();
  int64_t wait_ms = now_ms - oldest_ms;
  int64_t last_log_ms = last_queue_log_ms.load(std::memory_order_relaxed);
  if (now_ms - last_log_ms >= kQueueLogIntervalMs &&
      last_queue_log_ms.compare_exchange_strong(last_log_ms, now_ms, std::memory_order_relaxed))
    RTC_LOG(LS_INFO) << "PacedSender:: QueueInMs =" << wait_ms << ", PacketSize =  " << packets_.SizeInPackets();
  return wait_ms > kLongQueueMs || packets_.SizeInPackets() > kLongQueuePackets;
}

int64_t PacedSenderImpl::OldestPacketWaitTimeMs() const {
  rtc::CritScope cs(&lock_);
  if (packets_.Empty()) return 0;
  return clock_->TimeInMilliseconds() - packets_.OldestEnqueueTimeMs();
}

size_t PacedSenderImpl::QueueSizePackets() const {
  rtc::CritScope cs(&lock_);
  return packets_.SizeInPackets();
}

int64_t PacedSenderImpl::FirstSentPacketTimeMs() const {
  rtc::CritScope cs(&lock_);
  return first_sent_packet_ms_;
}

int64_t PacedSenderImpl::ExpectedQueueTimeMs() const {
  rtc::CritScope cs(&lock_);
  // No rate set yet: nothing can be promised, and a division by 0 is avoided.
  if (pacing_bitrate_kbps_ <= 0) return 0;
  return static_cast<int64_t>(packets_.SizeInBytes() * 8 / static_cast<uint64_t>(pacing_bitrate_kbps_));
}

std::optional<int64_t> PacedSenderImpl::GetApplicationLimitedRegionStartTime() {
  rtc::CritScope cs(&lock_);
  // Including a skipped pass due now, as a pass run before the read.
  MakeUpDebtPassesLocked(clock_->TimeInMicroseconds() + 1);
  return alr_detector_.GetApplicationLimitedRegionStartTime();
}

int64_t PacedSenderImpl::AverageQueueTimeMs() {
  rtc::CritScope cs(&lock_);
  packets_.UpdateQueueTime(clock_->TimeInMilliseconds());
  return packets_.AverageQueueTimeMs();
}

float PacedSenderImpl::GetExceedSentRatio() {
  rtc::CritScope cs(&lock_);
  MakeUpDebtPassesLocked(clock_->TimeInMicroseconds() + 1);
  return alr_detector_.exceed_sent_ratio();
}

int64_t PacedSenderImpl::outstanding_bytes() const {
  rtc::CritScope cs(&lock_);
  return outstanding_bytes_;
}

int64_t PacedSenderImpl::congestion_window_bytes() const {
  rtc::CritScope cs(&lock_);
  return congestion_window_bytes_;
}

int64_t PacedSenderImpl::TimeUntilNextProcess() {
  rtc::CritScope cs(&lock_);
  // Asked again before the pass it was told of: the passes skipped so far
  // are made up first, and the wait counts from the last.
  MakeUpDebtPassesLocked(clock_->TimeInMicroseconds());
  debt_passes_ = 0;
  debt_wait_ = false;
  if (paused_) return kPausedProcessIntervalMs;
  if (prober_.IsProbing()) {
    int ret = prober_.MsUntilNextProbe(clock_->TimeInMilliseconds());
    if (ret > 0 || (ret == 0 && !probing_send_failure_)) return ret;
  }
  const bool idle = IdleLocked();
  // Asleep only with a process thread to wake it for a packet.
  if (idle && waker_.attached() && alr_detector_.SettledWithoutTraffic()) {
    // Until the next pass, which makes up the looks skipped.
    asleep_ = true;
    return kAsleepProcessIntervalMs;
  }
  int64_t elapsed_ms = (clock_->TimeInMicroseconds() - time_last_update_us_ + 500) / 1000;
  // Up to the first pass that can pad.
  if (!idle) debt_passes_ = DebtPassesLocked();
  debt_wait_ = debt_passes_ > 0;
  const int64_t interval_ms = idle ? kIdleProcessIntervalMs : (debt_passes_ + 1) * kMinPacketLimitMs;
  return std::max<int64_t>(interval_ms - elapsed_ms, 0);
}

int64_t PacedSenderImpl::DebtPassesLocked() const {
  // Only while a pass's whole effect is its credit and its sample: nothing
  // queued, no probe, not paused, padding wanted (BBR's padding also logs
  // each pass and looks at the window: it keeps its passes).
  if (!waker_.attached() || paused_ || !packets_.Empty() || prober_.IsProbing() ||
      SwitchValue(switches_.enable_bbr) != 0)
    return 0;
  ByteBudget padding = padding_budget_;
  int64_t passes = 0;
  for (;;) {
    padding.IncreaseBudget(kMinPacketLimitMs);
    if (padding.bytes_remaining() > 0 || passes == kMaxDebtPasses) return passes;
    ++passes;
  }
}

void PacedSenderImpl::MakeUpDebtPassesLocked(int64_t now_us) {
  const int64_t step_us = kMinPacketLimitMs * 1000;
  const int64_t passes = std::min(debt_passes_, (now_us - time_last_update_us_ - 1) / step_us);
  for (int64_t pass = 1; pass <= passes; ++pass) {
    time_last_update_us_ += step_us;
    media_budget_.set_target_rate_kbps(pacing_bitrate_kbps_);
    UpdateBudgetWithElapsedTime(kMinPacketLimitMs);
    alr_detector_.OnBytesSent(0, time_last_update_us_ / 1000);
  }
  if (passes > 0) debt_passes_ -= passes;
}

bool PacedSenderImpl::MakeUpSkippedPassesLocked() {
  const int64_t now_us = clock_->TimeInMicroseconds();
  if (asleep_) MakeUpIdleLooksLocked(now_us);
  MakeUpDebtPassesLocked(now_us);
  // The pass it is woken for comes in place of the rest.
  debt_passes_ = 0;
  return debt_wait_;
}

void PacedSenderImpl::MakeUpIdleLooksLocked(int64_t now_us) {
  // The looks before `now_us`: a look then is the pass that calls this.
  const int64_t step_us = kIdleProcessIntervalMs * 1000;
  const int64_t looks = (now_us - time_last_update_us_ - 1) / step_us;
  if (looks <= 0) return;
  const int64_t last_look_us = time_last_update_us_ + looks * step_us;
  // The first look at or before the window's start: its lump of expected
  // bytes falls out of the window.
  const int64_t window_us = AlrDetector::kSentWindowMs * 1000;
  const int64_t first = std::max<int64_t>(1, looks - (window_us / step_us + 1));
  for (int64_t look = first; look <= looks; ++look)
    alr_detector_.OnBytesSent(0, (time_last_update_us_ + look * step_us) / 1000);
  time_last_update_us_ = last_look_us;
}

bool PacedSenderImpl::IdleLocked() const {
  // Without a process thread nothing wakes the pacer early (its owner calls
  // it by hand, or a simulation does): it keeps its 5 ms passes. Padding
  // follows the first paced packet: before one, a padding rate leaves a pass
  // nothing to do (a call whose packets all go round the pacer), and so
  // does a padding request that no stream took, until the next packet.
  return waker_.attached() && packets_.Empty() && !prober_.IsProbing() &&
         (padding_budget_.target_rate_kbps() == 0 || packet_counter_ == 0 || padding_refused_);
}

void PacedSenderImpl::Process() {
  rtc::CritScope cs(&lock_);
  int64_t now_us = clock_->TimeInMicroseconds();
  if (asleep_) {
    MakeUpIdleLooksLocked(now_us);
    asleep_ = false;
  }
  MakeUpDebtPassesLocked(now_us);
  debt_passes_ = 0;
  debt_wait_ = false;
  int64_t elapsed_us = now_us - time_last_update_us_;
  time_last_update_us_ = now_us;
  int64_t elapsed_ms = (elapsed_us + 500) / 1000;
  if (elapsed_us >= 500 && !paused_) {
    int target_kbps = pacing_bitrate_kbps_;
    if (!packets_.Empty()) {
      // Fast enough to empty the queue within the limit, given how long it has waited.
      packets_.UpdateQueueTime(now_us / 1000);
      int64_t time_left_ms = std::max<int64_t>(1, queue_time_limit_ms_ - packets_.AverageQueueTimeMs());
      int64_t needed_kbps = static_cast<int64_t>(packets_.SizeInBytes() * 8) / time_left_ms;
      target_kbps = static_cast<int>(std::max<int64_t>(target_kbps, needed_kbps));
    }
    media_budget_.set_target_rate_kbps(target_kbps);
    UpdateBudgetWithElapsedTime(std::min(elapsed_ms, kMaxIntervalTimeMs));
  }

  const bool is_probing = prober_.IsProbing();
  PacedPacketInfo pacing_info;
  size_t recommended_probe_size = 0;
  if (is_probing) {
    pacing_info = prober_.CurrentCluster();
    recommended_probe_size = prober_.MinProbeClusterBytes();
  }

  size_t bytes_sent = 0;
  while (!packets_.Empty()) {
    // The packet stays queued, out of the heap, while the lock is released to send it.
    const PacerPacketQueue::Packet packet = packets_.BeginPop();
    if (!SendPacket(packet, pacing_info)) {
      packets_.CancelPop();
      break;
    }
    if (first_sent_packet_ms_ == -1) first_sent_packet_ms_ = clock_->TimeInMilliseconds();
    packets_.FinalizePop();
    bytes_sent += packet.bytes;
    if (is_probing && bytes_sent > recommended_probe_size) break;
  }

  if (packets_.Empty() && !paused_ && packet_counter_ > 0) {
    if (SwitchValue(switches_.enable_bbr) != 0) {
      if (!CongestedLocked()) {
        size_t padding_needed = padding_budget_.bytes_remaining();
        size_t padding_sent = padding_needed > 0 ? SendPadding(padding_needed, pacing_info) : 0;
        bytes_sent += padding_sent;
        RTC_LOG(LS_VERBOSE) << "BBRBW  padding_needed " << padding_needed << " bytes_sent " << padding_sent;
      }
    } else {
      int64_t request = is_probing ? static_cast<int64_t>(recommended_probe_size) - static_cast<int64_t>(bytes_sent)
                                   : static_cast<int64_t>(padding_budget_.bytes_remaining());
      // A probe already overshot by its last packet asks for nothing (not for a negative amount).
      if (request > 0) accumulated_padding_bytes_ += static_cast<int>(request);
      if (accumulated_padding_bytes_ > kMinPaddingRequestBytes) {
        bytes_sent += SendPadding(static_cast<size_t>(accumulated_padding_bytes_), pacing_info);
        accumulated_padding_bytes_ = 0;
      }
    }
  }

  if (is_probing) {
    probing_send_failure_ = bytes_sent == 0;
    if (bytes_sent > 0) prober_.ProbeSent(clock_->TimeInMilliseconds(), bytes_sent);
  }
  alr_detector_.OnBytesSent(bytes_sent, now_us / 1000);
}

void PacedSenderImpl::ProcessThreadAttached(ProcessThread* process_thread) {
  RTC_LOG(LS_INFO) << "ProcessThreadAttached 0x" << std::hex << reinterpret_cast<uintptr_t>(process_thread);
  waker_.Attach(process_thread, this);
}

bool PacedSenderImpl::SendPacket(const PacerPacketQueue::Packet& packet, const PacedPacketInfo& pacing_info) {
  if (paused_) return false;
  if (media_budget_.bytes_remaining() == 0 && pacing_info.probe_cluster_id == -1) return false;

  lock_.Leave();
  RTC_LOG(LS_VERBOSE) << "PacedSender::SendPacket send DAT sn " << packet.sequence_number;
  const bool success = packet_sender_->TimeToSendPacket(packet.ssrc, packet.sequence_number, packet.capture_time_ms,
                                                        packet.retransmission, pacing_info);
  lock_.Enter();

  // Audio counts against the budgets only while audio bandwidth adaptation is on.
  if (success && (SwitchValue(switches_.enable_audio_bw_adpt) != 0 || packet.priority != kHighPriority)) {
    outstanding_bytes_ += static_cast<int64_t>(packet.bytes);
    UpdateBudgetWithBytesSent(packet.bytes);
  }
  return success;
}

size_t PacedSenderImpl::SendPadding(size_t padding_bytes, const PacedPacketInfo& pacing_info) {
  lock_.Leave();
  size_t bytes_sent = packet_sender_->TimeToSendPadding(padding_bytes, pacing_info);
  lock_.Enter();
  padding_refused_ = bytes_sent == 0;
  outstanding_bytes_ += static_cast<int64_t>(bytes_sent);
  UpdateBudgetWithBytesSent(bytes_sent);
  return bytes_sent;
}

void PacedSenderImpl::UpdateBudgetWithElapsedTime(int64_t delta_time_ms) {
  media_budget_.IncreaseBudget(delta_time_ms);
  padding_budget_.IncreaseBudget(delta_time_ms);
}

void PacedSenderImpl::UpdateBudgetWithBytesSent(size_t bytes) {
  media_budget_.UseBudget(bytes);
  padding_budget_.UseBudget(bytes);
}

}  // namespace webrtc
