/*
 * Turns transport feedback into per-packet records on the local clock and derives loss figures
 * from them. A packet enters the send time history through AddPacket and gets its send time in
 * OnSentPacket. OnTransportFeedback later looks it up there, stores the records, hands them to the
 * observers and trackers, and last feeds the loss split. lock_ guards the history, the time base,
 * the route and the split, while observers_lock_ guards the observer list and the loss rates; no
 * method here takes one lock inside the other.
 */
#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"

#include <algorithm>
#include <cstdlib>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

constexpr int64_t kSendTimeHistoryWindowMs = 60000;
// The feedback base time counts 64 ms ticks in 24 bits.
constexpr int64_t kBaseTimestampRangeSizeUs = (int64_t{1} << 24) * rtcp::TransportFeedback::kBaseScaleFactor;

// Only the first seven characters count, so Enabled-Foo turns the overhead on as well. The
// constructor reads the trial once, so a later change does not reach an existing adapter.
bool SendSideBweWithOverhead() {
  return field_trial::FindFullName("WebRTC-SendSideBwe-WithOverhead").compare(0, 7, "Enabled") == 0;
}

}  // namespace

int64_t TransportFeedbackAdapter::BaseTimeStepUs(int64_t timestamp_us, int64_t last_timestamp_us) {
  // The range is 2^24 * 64000 = 1073741824000 us. From 1073741000000 to 0 the plain delta is
  // -1073741000000; adding the range gives 824000, which is nearer to zero and wins. The strict
  // comparisons leave a step of exactly half the range as it is.
  const int64_t delta = timestamp_us - last_timestamp_us;
  if (std::llabs(delta - kBaseTimestampRangeSizeUs) < std::llabs(delta)) return delta - kBaseTimestampRangeSizeUs;
  if (std::llabs(delta + kBaseTimestampRangeSizeUs) < std::llabs(delta)) return delta + kBaseTimestampRangeSizeUs;
  return delta;
}

TransportFeedbackAdapter::TransportFeedbackAdapter(const Clock* clock, bool enable_new_gcc,
                                                   std::unique_ptr<TwccPacketLossTracker> long_tracker,
                                                   std::unique_ptr<TwccPacketLossTracker> short_tracker)
    : clock_(clock),
      send_side_bwe_with_overhead_(SendSideBweWithOverhead()),
      enable_new_gcc_(enable_new_gcc),
      send_time_history_(clock, kSendTimeHistoryWindowMs),
      long_tracker_(std::move(long_tracker)),
      short_tracker_(std::move(short_tracker)) {}

void TransportFeedbackAdapter::AddPacket(uint32_t ssrc, uint16_t sequence_number, size_t length,
                                         const PacedPacketInfo& pacing_info) {
  // One clock reading serves the history and both trackers, so the trackers get the time of
  // registration, not the one OnSentPacket reports later.
  const int64_t now_ms = clock_->TimeInMilliseconds();
  {
    rtc::CritScope cs(&lock_);
    if (send_side_bwe_with_overhead_) length += transport_overhead_bytes_;
    // The route in force now is stored with the packet; GetPacketFeedbackVector compares it with
    // the route at feedback time.
    send_time_history_.AddAndRemoveOld(
        SentPacketFeedback(now_ms, sequence_number, length, local_net_id_, remote_net_id_, pacing_info));
  }
  rtc::CritScope cs(&observers_lock_);
  // Observers run with observers_lock_ held, so a slow one also holds up the loss rate getters.
  for (PacketFeedbackObserver* observer : observers_) observer->OnPacketAdded(ssrc, sequence_number);
  if (short_tracker_) short_tracker_->OnPacketAdded(sequence_number, now_ms);
  if (long_tracker_) long_tracker_->OnPacketAdded(sequence_number, now_ms);
}

void TransportFeedbackAdapter::OnSentPacket(uint16_t sequence_number, int64_t send_time_ms) {
  rtc::CritScope cs(&lock_);
  send_time_history_.OnSentPacket(sequence_number, send_time_ms);
}

void TransportFeedbackAdapter::SetTransportOverhead(int transport_overhead_bytes) {
  rtc::CritScope cs(&lock_);
  transport_overhead_bytes_ = transport_overhead_bytes;
}

void TransportFeedbackAdapter::SetNetworkIds(uint16_t local_id, uint16_t remote_id) {
  // Both ids change under one lock, so no packet is recorded with half of a new route.
  rtc::CritScope cs(&lock_);
  local_net_id_ = local_id;
  remote_net_id_ = remote_id;
}

void TransportFeedbackAdapter::RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) {
  rtc::CritScope cs(&observers_lock_);
  // The pointer is not owned: the observer must outlive its registration. One registered twice is
  // called twice and needs two removals.
  observers_.push_back(observer);
}

void TransportFeedbackAdapter::DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) {
  rtc::CritScope cs(&observers_lock_);
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end()) observers_.erase(it);
}

std::vector<SentPacketFeedback> TransportFeedbackAdapter::GetPacketFeedbackVector(
    const rtcp::TransportFeedback& feedback) {
  const int64_t timestamp_us = feedback.GetBaseTimeUs();
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope cs(&lock_);
  // -1 means there is no time base yet. The first feedback is pinned to the local time; later ones
  // move the offset by the step between base times, so arrival times keep the receiver's spacing
  // but give no absolute one-way delay.
  if (last_timestamp_us_ == -1) {
    current_offset_ms_ = now_ms;
  } else {
    current_offset_ms_ += BaseTimeStepUs(timestamp_us, last_timestamp_us_) / 1000;
  }
  // Set ahead of the empty check, so a feedback without packets moves the time base too.
  last_timestamp_us_ = timestamp_us;

  std::vector<SentPacketFeedback> records;
  if (feedback.GetPacketStatusCount() == 0) {
    RTC_LOG(LS_INFO) << "Empty transport feedback packet received.";
    return records;
  }
  records.reserve(feedback.GetPacketStatusCount());
  size_t failed_lookups = 0;
  int64_t offset_us = 0;
  uint16_t sequence_number = feedback.GetBaseSequence();
  const uint16_t local_net_id = local_net_id_;
  const uint16_t remote_net_id = remote_net_id_;
  auto add_if_on_route = [&](const SentPacketFeedback& record) {
    if (record.local_net_id == local_net_id && record.remote_net_id == remote_net_id) records.push_back(record);
  };
  for (const rtcp::TransportFeedback::ReceivedPacket& packet : feedback.GetReceivedPackets()) {
    // Lost packets stay in the history: a later feedback may still report them.
    for (; sequence_number != packet.sequence_number(); ++sequence_number) {
      // The 16-bit counter wraps by itself: with 65534 received and 1 next, this loop reports
      // 65535 and 0 as lost.
      SentPacketFeedback missing(SentPacketFeedback::kNotReceived, sequence_number);
      if (!send_time_history_.GetFeedback(&missing, false)) ++failed_lookups;
      add_if_on_route(missing);
    }
    // Deltas add up in microseconds and are cut to milliseconds only per record, so rounding does
    // not build up: two deltas of 1500 give 1 and 3 ms, not 1 and 2.
    offset_us += packet.delta_us();
    SentPacketFeedback received(current_offset_ms_ + offset_us / 1000, packet.sequence_number());
    if (!send_time_history_.GetFeedback(&received, true)) ++failed_lookups;
    add_if_on_route(received);
    ++sequence_number;
  }
  if (failed_lookups > 0) {
    RTC_LOG(LS_WARNING) << "Failed to lookup send time for " << failed_lookups << " packet"
                        << (failed_lookups > 1 ? "s" : "") << ". Send time history too small?";
  }
  return records;
}

void TransportFeedbackAdapter::OnTransportFeedback(const rtcp::TransportFeedback& feedback) {
  std::vector<SentPacketFeedback> records = GetPacketFeedbackVector(feedback);
  {
    rtc::CritScope cs(&lock_);
    // Stored before the observers run, so TakeFeedbackRecords already returns this feedback when
    // they are called.
    last_packet_feedback_vector_ = records;
  }
  float loss_rate;
  {
    rtc::CritScope cs(&observers_lock_);
    for (PacketFeedbackObserver* observer : observers_) observer->OnFeedbackRecords(records);
    UpdateLossRates(records);
    // Copied out because loss_rate_ belongs to observers_lock_, while the split below runs under
    // lock_.
    loss_rate = loss_rate_;
  }
  if (!enable_new_gcc_) {
    rtc::CritScope cs(&lock_);
    loss_differentiation_.OnFeedback(records, clock_->TimeInMilliseconds(), loss_rate);
  }
}

void TransportFeedbackAdapter::UpdateLossRates(const std::vector<SentPacketFeedback>& records) {
  if (short_tracker_) {
    short_tracker_->OnFeedbackRecords(records);
    // The tracker must take the records before it is asked for a rate. When it has none, the
    // previous rate stays.
    if (std::optional<float> rate = short_tracker_->WindowLossRate()) short_loss_rate_ = *rate;
  }
  if (long_tracker_) {
    long_tracker_->OnFeedbackRecords(records);
    if (std::optional<float> rate = long_tracker_->WindowLossRate()) loss_rate_ = *rate;
  }
  // The average rises slowly and falls fast. From 0 with a rate of 0.5 it goes to 0.05, then 0.095
  // if the rate holds; a rate of 0 then leaves 0.0095. It also moves when the tracker gave no new
  // rate.
  if (loss_rate_ > average_loss_rate_) {
    average_loss_rate_ = 0.1f * loss_rate_ + 0.9f * average_loss_rate_;
  } else {
    average_loss_rate_ = 0.9f * loss_rate_ + 0.1f * average_loss_rate_;
  }
  RTC_LOG(LS_VERBOSE) << " #BWE loss_rate " << loss_rate_ << " avg_loss_rate " << average_loss_rate_;
}

std::vector<SentPacketFeedback> TransportFeedbackAdapter::TakeFeedbackRecords() const {
  rtc::CritScope cs(&lock_);
  // Returns a copy and keeps the stored records, so repeated calls give the same result until the
  // next feedback.
  return last_packet_feedback_vector_;
}

// The split is fed only while enable_new_gcc_ is false; otherwise feedback does not change this
// value.
float TransportFeedbackAdapter::congestion_loss_ratio() const {
  rtc::CritScope cs(&lock_);
  return loss_differentiation_.congestion_loss_ratio();
}

float TransportFeedbackAdapter::background_loss_ratio() const {
  rtc::CritScope cs(&lock_);
  return loss_differentiation_.background_loss_ratio();
}

int32_t TransportFeedbackAdapter::congested() const {
  rtc::CritScope cs(&lock_);
  return loss_differentiation_.congested();
}

float TransportFeedbackAdapter::loss_rate() const {
  rtc::CritScope cs(&observers_lock_);
  return loss_rate_;
}

float TransportFeedbackAdapter::short_loss_rate() const {
  rtc::CritScope cs(&observers_lock_);
  return short_loss_rate_;
}

float TransportFeedbackAdapter::average_loss_rate() const {
  rtc::CritScope cs(&observers_lock_);
  return average_loss_rate_;
}

void TransportFeedbackAdapter::ResetLossState() {
  rtc::CritScope cs(&lock_);
  current_offset_ms_ = -1;
  // Back to -1, so the next feedback is pinned to the local time again. The send time history
  // stays, and packets already sent can still be matched.
  last_timestamp_us_ = -1;
  loss_differentiation_.Reset();
}

}  // namespace webrtc
