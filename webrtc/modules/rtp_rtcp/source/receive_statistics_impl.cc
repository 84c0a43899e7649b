/*
 * Keeps receive statistics per SSRC and turns them into the figures of RTCP report blocks.
 * RtpReceiveStatisticsImpl finds or creates the stream's statistician and hands it each packet;
 * the statistician updates its counters, highest sequence number and jitter, then reports back
 * through callbacks that the outer class forwards to the registered observers. A report covers the
 * interval since the previous one, so calculating it also moves the baseline for the next. Locks
 * are taken in one order, receive_statistics_lock_ before stream_lock_, and statisticians
 * therefore call back only after releasing their own lock.
 */
#include "webrtc/modules/rtp_rtcp/source/receive_statistics_impl.h"

#include <math.h>
#include <stdlib.h>

#include <vector>

#include "webrtc/rtc_base/sequence_number_order.h"

namespace webrtc {
namespace {

constexpr int64_t kStatisticsTimeoutMs = 8000;
constexpr int64_t kRateWindowMs = 1000;
constexpr int kDefaultMaxReorderingThreshold = 50;
// Time differences of this many RTP ticks or more are left out of the jitter.
constexpr int32_t kMaxJitterSample = 450000;

// An NTP time on the RTP clock of `rate` Hz, wrapping in 32 bits.
uint32_t NtpToRtp(NtpTime time, uint32_t rate) {
  // Fractions are units of 1/2^32 second, so the 64-bit product shifted by 32 gives ticks:
  // 0x80000000 at 48000 Hz is 24000. The wrap does no harm because UpdateJitter() uses only
  // differences of two results.
  return time.seconds() * rate +
         static_cast<uint32_t>((static_cast<uint64_t>(time.fractions()) * rate) >> 32);
}

}  // namespace

// Both callbacks are called without a null check, so they must be set and must outlive this
// object.
StreamStatisticianImpl::StreamStatisticianImpl(Clock* clock,
                                               RtcpStatisticsCallback* rtcp_callback,
                                               StreamDataCountersCallback* rtp_callback)
    : clock_(clock),
      incoming_bitrate_(kRateWindowMs, RateStatistics::kBpsScale),
      max_reordering_threshold_(kDefaultMaxReorderingThreshold),
      rtcp_callback_(rtcp_callback),
      rtp_callback_(rtp_callback) {}

void StreamStatisticianImpl::IncomingPacket(const RtpHeaderInfo& header, size_t packet_length,
                                            bool retransmitted) {
  StreamDataCounters counters;
  uint32_t ssrc;
  {
    rtc::CritScope lock(&stream_lock_);
    // Judged before anything below changes the highest sequence number or the last receive time,
    // on which the answer depends.
    const bool in_order = InOrderPacketInternal(header.sequence_number);
    ssrc_ = header.ssrc;
    const int64_t now_ms = clock_->TimeInMilliseconds();
    incoming_bitrate_.Update(packet_length, now_ms);
    receive_counters_.transmitted.AddPacket(packet_length, header.header_length,
                                            header.padding_length);
    // A resend counts as retransmitted only when it arrives out of order; one that advances the
    // stream counts as an ordinary packet.
    if (!in_order && retransmitted) {
      receive_counters_.retransmitted.AddPacket(packet_length, header.header_length,
                                                header.padding_length);
    }
    if (receive_counters_.transmitted.packets == 1) {
      received_seq_first_ = header.sequence_number;
      receive_counters_.first_packet_time_ms = now_ms;
      // One below the first number, so that the first packet is itself expected: starting at 100
      // and reaching 103 gives 103 - 99 = 4. A start at 0 gives -1, hence the signed type.
      last_report_extended_seq_max_ = int64_t{header.sequence_number} - 1;
    }
    if (in_order) {
      const NtpTime receive_time = clock_->CurrentNtpTime();
      if (receive_counters_.transmitted.packets > 1) {
        // Only a number newer in 16-bit order that is numerically smaller
        // crossed 65535 -> 0; one accepted as a restart did not, and the
        // losses across a restart cannot be told.
        if (IsNewerSequenceNumber(header.sequence_number, received_seq_max_)) {
          if (header.sequence_number < received_seq_max_) ++received_seq_wraps_;
        } else {
          restarted_since_report_ = true;
        }
      }
      received_seq_max_ = header.sequence_number;
      // Jitter needs an earlier packet to compare with, and packets sharing a timestamp have no
      // sending interval to measure against.
      if (header.timestamp != last_received_timestamp_ &&
          receive_counters_.transmitted.packets - receive_counters_.retransmitted.packets > 1) {
        // Must run before the last timestamp and receive time are overwritten, since it measures
        // from both.
        UpdateJitter(header, receive_time);
      }
      last_received_timestamp_ = header.timestamp;
      last_receive_time_ntp_ = receive_time;
      last_receive_time_ms_ = now_ms;
    }
    // Running average in which a new packet weighs one sixteenth: an average of 20 and a packet
    // with 36 bytes of header and padding give (300 + 36) >> 4 = 21.
    received_packet_overhead_ =
        (15 * received_packet_overhead_ + header.header_length + header.padding_length) >> 4;
    counters = receive_counters_;
    ssrc = ssrc_;
  }
  // Called on a copy and without stream_lock_: the receiver takes receive_statistics_lock_, which
  // other threads may hold while waiting for stream_lock_, so holding both here could deadlock.
  rtp_callback_->DataCountersUpdated(counters, ssrc);
}

// Follows the interarrival jitter estimate of RFC 3550, which moves one sixteenth of the way to
// each new difference. jitter_q4_ holds sixteenths of a tick: from 0, a difference of 160 ticks
// gives (2560 + 8) >> 4 = 160, which is 10 ticks.
void StreamStatisticianImpl::UpdateJitter(const RtpHeaderInfo& header, NtpTime receive_time) {
  const uint32_t rate = static_cast<uint32_t>(header.payload_type_frequency);
  const uint32_t receive_diff_rtp =
      NtpToRtp(receive_time, rate) - NtpToRtp(last_receive_time_ntp_, rate);
  // Arrival spacing less timestamp spacing: packets 960 ticks apart that arrive 1060 ticks apart
  // give 100. Unsigned subtraction keeps this right across a clock wrap.
  const int32_t time_diff_samples =
      static_cast<int32_t>(receive_diff_rtp - (header.timestamp - last_received_timestamp_));
  // Unsigned negation: INT32_MIN has no signed absolute value.
  const uint32_t distance = time_diff_samples < 0 ? 0u - static_cast<uint32_t>(time_diff_samples)
                                                  : static_cast<uint32_t>(time_diff_samples);
  // Also keeps the shift by 4 below within 32 bits.
  if (distance >= static_cast<uint32_t>(kMaxJitterSample)) return;
  const int32_t jitter_diff_q4 =
      static_cast<int32_t>(distance << 4) - static_cast<int32_t>(jitter_q4_);
  jitter_q4_ = static_cast<uint32_t>(static_cast<int32_t>(jitter_q4_) + ((jitter_diff_q4 + 8) >> 4));
}

// Touches the FEC counters alone; sequence, jitter and bitrate state stay as they were.
void StreamStatisticianImpl::FecPacketReceived(const RtpHeaderInfo& header,
                                               size_t packet_length) {
  StreamDataCounters counters;
  uint32_t ssrc;
  {
    rtc::CritScope lock(&stream_lock_);
    receive_counters_.fec.AddPacket(packet_length, header.header_length, header.padding_length);
    counters = receive_counters_;
    ssrc = ssrc_;
  }
  rtp_callback_->DataCountersUpdated(counters, ssrc);
}

void StreamStatisticianImpl::SetMaxReorderingThreshold(int max_reordering_threshold) {
  rtc::CritScope lock(&stream_lock_);
  max_reordering_threshold_ = max_reordering_threshold;
}

// With `reset` a new report is calculated and the interval restarts; without it the previous
// report is repeated and no callback is made. On false, `statistics` is left untouched.
bool StreamStatisticianImpl::GetStatistics(RtcpStatistics* statistics, bool reset) {
  RtcpStatistics result;
  uint32_t ssrc;
  {
    rtc::CritScope lock(&stream_lock_);
    // 0 is a valid first sequence number, so the payload bytes are checked as well.
    if (received_seq_first_ == 0 && receive_counters_.transmitted.payload_bytes == 0) return false;
    if (!reset) {
      if (last_report_inorder_packets_ == 0) return false;
      *statistics = last_reported_statistics_;
      return true;
    }
    result = CalculateRtcpStatistics();
    ssrc = ssrc_;
  }
  *statistics = result;
  rtcp_callback_->StatisticsUpdated(result, ssrc);
  return true;
}

// Closes the interval since the last report. If the highest number went from 99 to 109 and 8
// packets came, 10 were expected, 2 are missing and the fraction is 255 * 2 / 10 = 51. Requires
// stream_lock_ to be held.
RtcpStatistics StreamStatisticianImpl::CalculateRtcpStatistics() {
  const uint32_t extended_max = ExtendedHighestSequenceNumber();
  // Counted on extended numbers, so that an interval across 65535 -> 0
  // has its losses counted; a restart or a number that went back gives 0.
  uint32_t expected = 0;
  if (!restarted_since_report_ && int64_t{extended_max} >= last_report_extended_seq_max_)
    expected = static_cast<uint32_t>(int64_t{extended_max} - last_report_extended_seq_max_);
  // The two subtracted counts add up to all packets received by the last report, so resends and
  // duplicates count as received here.
  const uint32_t received_since_last = receive_counters_.transmitted.packets -
                                       last_report_old_packets_ - last_report_inorder_packets_;
  // Resends can outnumber the gaps of an interval; without the test the unsigned difference would
  // wrap to a huge loss.
  const uint32_t missing = expected > received_since_last ? expected - received_since_last : 0;

  RtcpStatistics statistics;
  statistics.fraction_lost =
      expected ? static_cast<uint8_t>((255ull * missing) / expected) : 0;
  // The cumulative count is all expected less all received (RFC 3550 A.3),
  // not a sum of the intervals' clamped losses: a packet repaired by a
  // resend in a later interval would stay counted as lost for good.
  // An interval with a restart expects nothing and counts nothing received.
  expected_total_ += expected;
  if (!restarted_since_report_) received_total_ += received_since_last;
  // If one interval expects 10 and receives 8, the count is 2; if the next expects 10 and receives
  // 12, it returns to 0.
  statistics.cumulative_lost =
      expected_total_ > received_total_ ? static_cast<uint32_t>(expected_total_ - received_total_) : 0;
  statistics.extended_highest_sequence_number = extended_max;
  statistics.jitter = jitter_q4_ >> 4;

  // The baseline moves only after every difference above has been taken from the old one.
  last_reported_statistics_ = statistics;
  last_report_inorder_packets_ =
      receive_counters_.transmitted.packets - receive_counters_.retransmitted.packets;
  last_report_old_packets_ = receive_counters_.retransmitted.packets;
  last_report_extended_seq_max_ = extended_max;
  restarted_since_report_ = false;
  return statistics;
}

void StreamStatisticianImpl::GetDataCounters(size_t* bytes_received,
                                             uint32_t* packets_received) const {
  rtc::CritScope lock(&stream_lock_);
  if (bytes_received) *bytes_received = receive_counters_.transmitted.TotalBytes();
  if (packets_received) *packets_received = receive_counters_.transmitted.packets;
}

void StreamStatisticianImpl::GetReceiveStreamDataCounters(
    StreamDataCounters* data_counters) const {
  rtc::CritScope lock(&stream_lock_);
  *data_counters = receive_counters_;
}

uint32_t StreamStatisticianImpl::BitrateReceived() const {
  rtc::CritScope lock(&stream_lock_);
  return incoming_bitrate_.Rate(clock_->TimeInMilliseconds()).value_or(0);
}

void StreamStatisticianImpl::LastReceiveTimeNtp(uint32_t* seconds, uint32_t* fractions) const {
  rtc::CritScope lock(&stream_lock_);
  *seconds = last_receive_time_ntp_.seconds();
  *fractions = last_receive_time_ntp_.fractions();
}

// Tells a resend from a packet that was merely reordered: it is a resend if it came later than its
// timestamp explains plus an allowance. At 90000 Hz, a packet 900 ticks older is 10 ms older; with
// a `min_rtt` of 60 the allowance is 21 ms, so it counts as resent when more than 11 ms have
// passed since the last in-order packet.
bool StreamStatisticianImpl::IsRetransmitOfOldPacket(const RtpHeaderInfo& header,
                                                     int64_t min_rtt) const {
  rtc::CritScope lock(&stream_lock_);
  if (InOrderPacketInternal(header.sequence_number)) return false;
  // Below 1 kHz the timestamp difference has no millisecond measure (and
  // would be divided by 0).
  if (header.payload_type_frequency < 1000) return false;
  const uint32_t frequency_khz = header.payload_type_frequency / 1000;
  const int64_t time_diff_ms = clock_->TimeInMilliseconds() - last_receive_time_ms_;
  // Signed: a retransmitted packet is older than the last one, and an
  // unsigned difference would make every older packet "not retransmitted".
  const int32_t timestamp_diff =
      static_cast<int32_t>(header.timestamp - last_received_timestamp_);
  // The divisor is made signed too, or a negative difference would be converted to unsigned.
  const int64_t timestamp_diff_ms = timestamp_diff / static_cast<int64_t>(frequency_khz);
  int64_t max_delay_ms;
  // Without a round-trip time the allowance is twice the square root of the jitter, in ms and at
  // least 1: a jitter of 8100 ticks at 90 kHz gives 2 * 90 / 90 = 2.
  if (min_rtt == 0) {
    const double jitter_std = sqrt(static_cast<double>(jitter_q4_ >> 4));
    max_delay_ms = static_cast<int64_t>(2 * jitter_std / frequency_khz);
    if (max_delay_ms == 0) max_delay_ms = 1;
  } else {
    max_delay_ms = min_rtt / 3 + 1;
  }
  return time_diff_ms > timestamp_diff_ms + max_delay_ms;
}

bool StreamStatisticianImpl::IsPacketInOrder(uint16_t sequence_number) const {
  rtc::CritScope lock(&stream_lock_);
  return InOrderPacketInternal(sequence_number);
}

// True for a packet that advances the stream or restarts it. With a maximum of 1000 and a
// threshold of 50, 1001 advances, 990 is late, and 900 is taken as a restart.
bool StreamStatisticianImpl::InOrderPacketInternal(uint16_t sequence_number) const {
  // No packet has been accepted yet, so there is no maximum to compare with.
  if (last_receive_time_ms_ == 0) return true;
  if (IsNewerSequenceNumber(sequence_number, received_seq_max_)) return true;
  // Far enough behind to be a restart of the sender.
  return !IsNewerSequenceNumber(
      sequence_number,
      static_cast<uint16_t>(received_seq_max_ - max_reordering_threshold_));
}

std::unique_ptr<RtpReceiveStatistics> RtpReceiveStatistics::Create(Clock* clock) {
  return std::make_unique<RtpReceiveStatisticsImpl>(clock);
}

RtpReceiveStatisticsImpl::RtpReceiveStatisticsImpl(Clock* clock) : clock_(clock) {}

RtpReceiveStatisticsImpl::~RtpReceiveStatisticsImpl() = default;

void RtpReceiveStatisticsImpl::IncomingPacket(const RtpHeaderInfo& header,
                                              size_t packet_length, bool retransmitted) {
  StreamStatisticianImpl* statistician;
  {
    rtc::CritScope lock(&receive_statistics_lock_);
    std::unique_ptr<StreamStatisticianImpl>& slot = statisticians_[header.ssrc];
    // The statistician gets this object as its callback, not the registered observers, so
    // observers registered later are reached as well.
    if (!slot) slot = std::make_unique<StreamStatisticianImpl>(clock_, this, this);
    statistician = slot.get();
  }
  // Runs without the map lock, so streams do not block each other here. The pointer stays valid as
  // the map grows because the map holds it by unique_ptr.
  statistician->IncomingPacket(header, packet_length, retransmitted);
}

void RtpReceiveStatisticsImpl::FecPacketReceived(const RtpHeaderInfo& header,
                                                 size_t packet_length) {
  rtc::CritScope lock(&receive_statistics_lock_);
  auto it = statisticians_.find(header.ssrc);
  // FEC for an unknown SSRC is dropped; only a media packet creates a statistician.
  if (it == statisticians_.end()) return;
  it->second->FecPacketReceived(header, packet_length);
}

StatisticianMap RtpReceiveStatisticsImpl::GetActiveStatisticians() const {
  rtc::CritScope lock(&receive_statistics_lock_);
  StatisticianMap active;
  // NTP time, because the statisticians' last receive times are compared as NTP.
  const int64_t now_ms = clock_->CurrentNtpInMilliseconds();
  for (const auto& entry : statisticians_) {
    uint32_t seconds, fractions;
    entry.second->LastReceiveTimeNtp(&seconds, &fractions);
    // A stream last heard 7999 ms ago is listed, one at 8000 ms is not. The map's pointers remain
    // owned by this object.
    if (now_ms - NtpTime(seconds, fractions).ToMs() < kStatisticsTimeoutMs)
      active[entry.first] = entry.second.get();
  }
  return active;
}

StreamStatistician* RtpReceiveStatisticsImpl::GetStatistician(uint32_t ssrc) const {
  rtc::CritScope lock(&receive_statistics_lock_);
  auto it = statisticians_.find(ssrc);
  return it == statisticians_.end() ? nullptr : it->second.get();
}

// Reaches the streams that exist now; one created later starts with
// kDefaultMaxReorderingThreshold.
void RtpReceiveStatisticsImpl::SetMaxReorderingThreshold(int max_reordering_threshold) {
  rtc::CritScope lock(&receive_statistics_lock_);
  for (auto& entry : statisticians_) entry.second->SetMaxReorderingThreshold(max_reordering_threshold);
}

// Null ends the reports. Observers are called under this same lock, so once this returns no other
// thread is still inside the old one.
void RtpReceiveStatisticsImpl::RegisterRtcpStatisticsCallback(RtcpStatisticsCallback* callback) {
  rtc::CritScope lock(&receive_statistics_lock_);
  rtcp_stats_callback_ = callback;
}

void RtpReceiveStatisticsImpl::RegisterRtpStatisticsCallback(
    StreamDataCountersCallback* callback) {
  rtc::CritScope lock(&receive_statistics_lock_);
  rtp_stats_callback_ = callback;
}

void RtpReceiveStatisticsImpl::StatisticsUpdated(const RtcpStatistics& statistics,
                                                 uint32_t ssrc) {
  rtc::CritScope lock(&receive_statistics_lock_);
  if (rtcp_stats_callback_) rtcp_stats_callback_->StatisticsUpdated(statistics, ssrc);
}

void RtpReceiveStatisticsImpl::CNameChanged(const char* cname, uint32_t ssrc) {
  rtc::CritScope lock(&receive_statistics_lock_);
  if (rtcp_stats_callback_) rtcp_stats_callback_->CNameChanged(cname, ssrc);
}

// Can be entered with the lock already held by this thread, through FecPacketReceived();
// rtc::CriticalSection is recursive and permits it.
void RtpReceiveStatisticsImpl::DataCountersUpdated(const StreamDataCounters& counters,
                                                   uint32_t ssrc) {
  rtc::CritScope lock(&receive_statistics_lock_);
  if (rtp_stats_callback_) rtp_stats_callback_->DataCountersUpdated(counters, ssrc);
}

}  // namespace webrtc
