#include "webrtc/modules/remote_bitrate_estimator/remote_estimator_proxy.h"

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Arrivals are sent in microseconds: larger values would overflow 64 bits.
constexpr int64_t kMaxArrivalTimeMs = 9223372036854775;
constexpr int64_t kBackWindowMs = 500;
// A 68-byte report every interval: 544000 / rate gives the interval in ms.
constexpr double kReportBitsTimesMs = 68 * 8 * 1000.0;
constexpr double kMinReportRateBps = 2176.0;   // 250 ms.
constexpr double kMaxReportRateBps = 10880.0;  // 50 ms.
constexpr int64_t kMaxSendIntervalMs = 250;
constexpr double kReportShareOfBitrate = 0.05;
constexpr int64_t kMaxFeedbackSpan = 0x7FFF;

}  // namespace

RemoteEstimatorProxy::RemoteEstimatorProxy(const Clock* clock, TransportFeedbackSenderInterface* feedback_sender)
    : clock_(clock), feedback_sender_(feedback_sender) {}

void RemoteEstimatorProxy::IncomingPacket(int64_t arrival_time_ms, size_t /*payload_size*/,
                                          const RtpHeaderInfo& header) {
  if (!header.has_transport_sequence_number) {
    RTC_LOG(LS_WARNING) << "RemoteEstimatorProxy: Incoming packet is missing the transport sequence number extension!";
    return;
  }
  bool wake;
  {
    rtc::CritScope cs(&lock_);
    media_ssrc_ = header.ssrc;
    OnPacketArrival(header.transport_sequence_number, arrival_time_ms);
    wake = waits_for_packet_ && window_start_seq_ != -1;
    if (wake) waits_for_packet_ = false;
  }
  if (wake) waker_.Wake();
}

void RemoteEstimatorProxy::ProcessThreadAttached(ProcessThread* process_thread) {
  waker_.Attach(process_thread, this);
}

void RemoteEstimatorProxy::OnPacketArrival(uint16_t sequence_number, int64_t arrival_time_ms) {
  if (arrival_time_ms < 0 || arrival_time_ms > kMaxArrivalTimeMs) {
    RTC_LOG(LS_WARNING) << "Arrival time out of bounds: " << arrival_time_ms;
    return;
  }
  const int64_t seq = unwrapper_.Unwrap(sequence_number);
  if (window_start_seq_ != -1 && seq > window_start_seq_ + 0xFFFF / 2) {
    RTC_LOG(LS_WARNING) << "Skipping this sequence number (" << sequence_number
                        << ") since it likely is reordered, but the unwrapperfailed to handle it. Feedback window "
                           "starts at "
                        << window_start_seq_ << ".";
    return;
  }
  if (packet_arrival_times_.lower_bound(window_start_seq_) == packet_arrival_times_.end()) {
    // A new feedback starts: forget what is older than the back window.
    for (auto it = packet_arrival_times_.begin();
         it != packet_arrival_times_.end() && it->first < seq && arrival_time_ms - it->second >= kBackWindowMs;) {
      it = packet_arrival_times_.erase(it);
    }
  }
  if (window_start_seq_ == -1) {
    window_start_seq_ = sequence_number;
  } else if (seq < window_start_seq_) {
    window_start_seq_ = seq;
  }
  packet_arrival_times_.emplace(seq, arrival_time_ms);  // The first arrival counts.
}

void RemoteEstimatorProxy::OnBitrateChanged(int bitrate_bps) {
  const double rate_bps = kReportShareOfBitrate * bitrate_bps;
  rtc::CritScope cs(&lock_);
  if (rate_bps <= kMinReportRateBps) {
    send_interval_ms_ = kMaxSendIntervalMs;
  } else {
    send_interval_ms_ = static_cast<int64_t>(kReportBitsTimesMs / std::min(rate_bps, kMaxReportRateBps) + 0.5);
  }
}

int64_t RemoteEstimatorProxy::send_interval_ms() const {
  rtc::CritScope cs(&lock_);
  return send_interval_ms_;
}

int64_t RemoteEstimatorProxy::TimeUntilNextProcess() {
  if (last_process_time_ms_ < 0) return 0;
  rtc::CritScope cs(&lock_);
  // Only a process thread can wake it for the first packet.
  waits_for_packet_ = waker_.attached() && window_start_seq_ == -1;
  if (waits_for_packet_) return kNoPacketWaitMs;
  return std::max<int64_t>(last_process_time_ms_ + send_interval_ms_ - clock_->TimeInMilliseconds(), 0);
}

void RemoteEstimatorProxy::Process() {
  last_process_time_ms_ = clock_->TimeInMilliseconds();
  for (;;) {
    rtcp::TransportFeedback feedback;
    if (!BuildFeedbackPacket(&feedback)) break;
    feedback_sender_->SendTransportFeedback(&feedback);
  }
}

bool RemoteEstimatorProxy::BuildFeedbackPacket(rtcp::TransportFeedback* feedback) {
  rtc::CritScope cs(&lock_);
  auto it = packet_arrival_times_.lower_bound(window_start_seq_);
  if (it == packet_arrival_times_.end()) return false;
  // A packet can only cover numbers less than half a wrap past its base - 1.
  // An entry that far past the window start (the unwrapper moved on with
  // numbers refused as far ahead) could never be added: the window would not
  // move and Process would send empty feedback for ever. Nothing is recorded
  // in between, so the packet starts at the entry.
  if (it->first - window_start_seq_ >= kMaxFeedbackSpan) window_start_seq_ = it->first;
  feedback->SetMediaSsrc(media_ssrc_);
  feedback->SetBase(static_cast<uint16_t>(window_start_seq_ & 0xFFFF), it->second * 1000);
  feedback->SetFeedbackSequenceNumber(feedback_sequence_++);
  // Entries stay recorded: a reordered packet may still be reported again.
  for (; it != packet_arrival_times_.end(); ++it) {
    if (!feedback->AddReceivedPacket(static_cast<uint16_t>(it->first & 0xFFFF), it->second * 1000)) break;
    window_start_seq_ = it->first + 1;
  }
  return true;
}

}  // namespace webrtc
