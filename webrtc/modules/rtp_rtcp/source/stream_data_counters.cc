/*
 * Adds one packet to running totals; payload is the remainder, so 1200 bytes with header 12 and
 * padding 20 add 1168.
 */
#include "webrtc/modules/rtp_rtcp/include/stream_data_counters.h"

namespace webrtc {

void RtpPacketCounter::AddPacket(size_t packet_length, size_t header_length,
                                 size_t padding_length) {
  ++packets;
  header_bytes += header_length;
  padding_bytes += padding_length;
  payload_bytes += packet_length - header_length - padding_length;
}

}  // namespace webrtc
