#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_STREAM_DATA_COUNTERS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_STREAM_DATA_COUNTERS_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Bytes and packets of one kind of RTP traffic.
struct RtpPacketCounter {
  // Counts one packet of `packet_length` bytes.
  void AddPacket(size_t packet_length, size_t header_length, size_t padding_length);
  size_t TotalBytes() const { return header_bytes + payload_bytes + padding_bytes; }

  size_t header_bytes = 0;
  size_t payload_bytes = 0;
  size_t padding_bytes = 0;
  uint32_t packets = 0;
};

// Per-stream packet counters.
struct StreamDataCounters {
  int64_t first_packet_time_ms = -1;  // -1 until the first packet.
  RtpPacketCounter transmitted;
  RtpPacketCounter retransmitted;
  RtpPacketCounter fec;
};

// Told the counters of a stream after each change.
class StreamDataCountersCallback {
 public:
  virtual void DataCountersUpdated(const StreamDataCounters& counters, uint32_t ssrc) = 0;

 protected:
  virtual ~StreamDataCountersCallback() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_STREAM_DATA_COUNTERS_H_
