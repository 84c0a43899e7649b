#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_SPLITTER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_SPLITTER_H_

#include <stddef.h>

namespace webrtc {

// The size rule every video packetizer shares: a payload spread evenly over
// packets of at most `capacity` bytes, the first packet counting
// `first_packet_reduction` and the last `last_packet_reduction` virtual bytes,
// the last packets one byte larger than the others, and a penultimate packet
// that could take everything keeping one byte back for the last.
class PayloadSplitter {
 public:
  // No packets for a capacity of 0 or nothing to carry.
  PayloadSplitter(size_t payload_size, size_t capacity, size_t first_packet_reduction,
                  size_t last_packet_reduction, size_t min_packets);

  size_t num_packets() const { return num_packets_; }
  // The size of the next packet's share; 0 once the payload is used up.
  size_t NextPacketSize();

 private:
  size_t bytes_left_;
  size_t first_packet_reduction_;
  size_t num_packets_ = 0;
  size_t packets_left_ = 0;
  size_t per_packet_ = 0;
  size_t num_larger_packets_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_SPLITTER_H_
