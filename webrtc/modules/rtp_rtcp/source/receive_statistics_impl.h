/*
 * Keeps receive statistics for RTP streams, with one statistician per SSRC in a map whose owner
 * takes in the packets. Each statistician guards its sequence, jitter and counter state with its
 * own lock, while the owner's lock covers the map and the two registered listeners. The owner
 * implements the callback interfaces itself, so a listener registers once and hears of streams
 * with different SSRCs. Report state is kept apart from the running counters because a report
 * covers the interval since the one before it.
 */
#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVE_STATISTICS_IMPL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVE_STATISTICS_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>

#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/rate_statistics.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {

// The statistician of one SSRC: sequence tracking across wraps, RFC 3550
// inter-arrival jitter, counters and incoming bit rate. Reports each
// change to its owner outside its own lock.
class StreamStatisticianImpl : public StreamStatistician {
 public:
  StreamStatisticianImpl(Clock* clock, RtcpStatisticsCallback* rtcp_callback,
                         StreamDataCountersCallback* rtp_callback);
  ~StreamStatisticianImpl() override = default;
  StreamStatisticianImpl(const StreamStatisticianImpl&) = delete;
  StreamStatisticianImpl& operator=(const StreamStatisticianImpl&) = delete;

  // With `reset` true this closes the current interval and makes a new report. With false it
  // repeats the last report, and returns false when there is none yet.
  bool GetStatistics(RtcpStatistics* statistics, bool reset) override;
  void GetDataCounters(size_t* bytes_received, uint32_t* packets_received) const override;
  void GetReceiveStreamDataCounters(StreamDataCounters* data_counters) const override;
  uint32_t BitrateReceived() const override;
  // False for a packet in order or a payload clock below 1 kHz. Otherwise the arrival is compared
  // with what the timestamps predict, and a delay above min_rtt / 3 + 1 ms means a retransmission:
  // 11 ms for an rtt of 30.
  bool IsRetransmitOfOldPacket(const RtpHeaderInfo& header, int64_t min_rtt) const override;
  // In order means newer than the highest number, or so far behind it that the stream is taken to
  // have restarted. With a threshold of 5 and a highest number of 100, 96 is old and 94 is in
  // order.
  bool IsPacketInOrder(uint16_t sequence_number) const override;

  // The NTP time of the last in-order packet.
  void LastReceiveTimeNtp(uint32_t* seconds, uint32_t* fractions) const;

  void IncomingPacket(const RtpHeaderInfo& header, size_t packet_length, bool retransmitted);
  void FecPacketReceived(const RtpHeaderInfo& header, size_t packet_length);
  void SetMaxReorderingThreshold(int max_reordering_threshold);

 private:
  bool InOrderPacketInternal(uint16_t sequence_number) const RTC_EXCLUSIVE_LOCKS_REQUIRED(stream_lock_);
  void UpdateJitter(const RtpHeaderInfo& header, NtpTime receive_time)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(stream_lock_);
  RtcpStatistics CalculateRtcpStatistics() RTC_EXCLUSIVE_LOCKS_REQUIRED(stream_lock_);
  uint32_t ExtendedHighestSequenceNumber() const RTC_EXCLUSIVE_LOCKS_REQUIRED(stream_lock_) {
    // The cast comes before the shift because a uint16_t would be promoted to signed int, which
    // 32768 wraps or more would overflow. One wrap and a highest number of 13 give 65549.
    return (static_cast<uint32_t>(received_seq_wraps_) << 16) | received_seq_max_;
  }

  Clock* const clock_;
  rtc::CriticalSection stream_lock_;
  mutable RateStatistics incoming_bitrate_ RTC_GUARDED_BY(stream_lock_);
  uint32_t ssrc_ RTC_GUARDED_BY(stream_lock_) = 0;
  int max_reordering_threshold_ RTC_GUARDED_BY(stream_lock_);

  // RFC 3550 jitter in timestamp units with four fraction bits: 155 means 9.69 and is reported as
  // 9.
  uint32_t jitter_q4_ RTC_GUARDED_BY(stream_lock_) = 0;
  // Over all reports (late and repeated packets included in the received).
  uint64_t expected_total_ RTC_GUARDED_BY(stream_lock_) = 0;
  uint64_t received_total_ RTC_GUARDED_BY(stream_lock_) = 0;
  int64_t last_receive_time_ms_ RTC_GUARDED_BY(stream_lock_) = 0;
  NtpTime last_receive_time_ntp_ RTC_GUARDED_BY(stream_lock_);
  uint32_t last_received_timestamp_ RTC_GUARDED_BY(stream_lock_) = 0;
  uint16_t received_seq_first_ RTC_GUARDED_BY(stream_lock_) = 0;
  uint16_t received_seq_max_ RTC_GUARDED_BY(stream_lock_) = 0;
  uint16_t received_seq_wraps_ RTC_GUARDED_BY(stream_lock_) = 0;
  size_t received_packet_overhead_ RTC_GUARDED_BY(stream_lock_) = 12;
  StreamDataCounters receive_counters_ RTC_GUARDED_BY(stream_lock_);

  uint32_t last_report_inorder_packets_ RTC_GUARDED_BY(stream_lock_) = 0;
  uint32_t last_report_old_packets_ RTC_GUARDED_BY(stream_lock_) = 0;
  // The extended highest number (wraps << 16 | highest) at the last report;
  // one before the first number until the first report.
  int64_t last_report_extended_seq_max_ RTC_GUARDED_BY(stream_lock_) = 0;
  // A restart since the last report: its losses cannot be told.
  bool restarted_since_report_ RTC_GUARDED_BY(stream_lock_) = false;
  RtcpStatistics last_reported_statistics_ RTC_GUARDED_BY(stream_lock_);

  // Both pointers are fixed at construction, so they can be read without stream_lock_ when calling
  // out.
  RtcpStatisticsCallback* const rtcp_callback_;
  StreamDataCountersCallback* const rtp_callback_;
};

class RtpReceiveStatisticsImpl : public RtpReceiveStatistics,
                                 public RtcpStatisticsCallback,
                                 public StreamDataCountersCallback {
 public:
  explicit RtpReceiveStatisticsImpl(Clock* clock);
  ~RtpReceiveStatisticsImpl() override;
  RtpReceiveStatisticsImpl(const RtpReceiveStatisticsImpl&) = delete;
  RtpReceiveStatisticsImpl& operator=(const RtpReceiveStatisticsImpl&) = delete;

  void IncomingPacket(const RtpHeaderInfo& header, size_t packet_length,
                      bool retransmitted) override;
  void FecPacketReceived(const RtpHeaderInfo& header, size_t packet_length) override;
  StatisticianMap GetActiveStatisticians() const override;
  // Null for an SSRC that has had no packet. The map keeps ownership, so callers must not delete
  // the result.
  StreamStatistician* GetStatistician(uint32_t ssrc) const override;
  // Reaches the streams already present; one created later starts at the default of 50.
  void SetMaxReorderingThreshold(int max_reordering_threshold) override;
  void RegisterRtcpStatisticsCallback(RtcpStatisticsCallback* callback) override;
  void RegisterRtpStatisticsCallback(StreamDataCountersCallback* callback) override;

  // Forwarded to the registered callbacks under the lock.
  void StatisticsUpdated(const RtcpStatistics& statistics, uint32_t ssrc) override;
  void CNameChanged(const char* cname, uint32_t ssrc) override;
  void DataCountersUpdated(const StreamDataCounters& counters, uint32_t ssrc) override;

 private:
  Clock* const clock_;
  // Held while listeners run. They may call back into this object on the same thread, which works
  // because rtc::CriticalSection is recursive.
  rtc::CriticalSection receive_statistics_lock_;
  std::map<uint32_t, std::unique_ptr<StreamStatisticianImpl>> statisticians_
      RTC_GUARDED_BY(receive_statistics_lock_);
  RtcpStatisticsCallback* rtcp_stats_callback_ RTC_GUARDED_BY(receive_statistics_lock_) = nullptr;
  StreamDataCountersCallback* rtp_stats_callback_ RTC_GUARDED_BY(receive_statistics_lock_) =
      nullptr;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVE_STATISTICS_IMPL_H_
