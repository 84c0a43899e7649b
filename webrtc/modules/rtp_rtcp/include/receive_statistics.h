#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RECEIVE_STATISTICS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RECEIVE_STATISTICS_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>

#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/include/stream_data_counters.h"

namespace webrtc {

class Clock;

// Receive-side bookkeeping of one remote SSRC.
class StreamStatistician {
 public:
  virtual ~StreamStatistician() = default;

  // With `reset`, computes a new report block since the last one; without,
  // returns the last one. False when nothing was received (or reported).
  virtual bool GetStatistics(RtcpStatistics* statistics, bool reset) = 0;
  // Total bytes and packets received; either pointer may be null.
  virtual void GetDataCounters(size_t* bytes_received, uint32_t* packets_received) const = 0;
  virtual void GetReceiveStreamDataCounters(StreamDataCounters* data_counters) const = 0;
  // Bits per second over the last second, 0 when unknown.
  virtual uint32_t BitrateReceived() const = 0;
  // Whether an out-of-order packet came later than a reordered original
  // could, so is a retransmission.
  virtual bool IsRetransmitOfOldPacket(const RtpHeaderInfo& header, int64_t min_rtt) const = 0;
  // Whether `sequence_number` is newer than everything seen, or so far
  // behind that the sender restarted.
  virtual bool IsPacketInOrder(uint16_t sequence_number) const = 0;
};

using StatisticianMap = std::map<uint32_t, StreamStatistician*>;

// One StreamStatistician per remote SSRC, created on its first packet.
class RtpReceiveStatistics {
 public:
  static std::unique_ptr<RtpReceiveStatistics> Create(Clock* clock);

  virtual ~RtpReceiveStatistics() = default;

  // `header` has its payload clock rate filled in.
  virtual void IncomingPacket(const RtpHeaderInfo& header, size_t packet_length,
                              bool retransmitted) = 0;
  // Counts an FEC packet of a known SSRC; others are ignored.
  virtual void FecPacketReceived(const RtpHeaderInfo& header, size_t packet_length) = 0;
  // The streams that received a packet in the last 8 seconds.
  virtual StatisticianMap GetActiveStatisticians() const = 0;
  // The statistician of `ssrc`, or null; owned by this object.
  virtual StreamStatistician* GetStatistician(uint32_t ssrc) const = 0;
  // Applied to the present streams; a new stream starts at 50.
  virtual void SetMaxReorderingThreshold(int max_reordering_threshold) = 0;
  // Null clears. Called under this object's (recursive) lock.
  virtual void RegisterRtcpStatisticsCallback(RtcpStatisticsCallback* callback) = 0;
  virtual void RegisterRtpStatisticsCallback(StreamDataCountersCallback* callback) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RECEIVE_STATISTICS_H_
