#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_PACKET_TEST_UTIL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_PACKET_TEST_UTIL_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet.h"

namespace webrtc {
namespace rtcp {

// Test helpers: the datagrams a packet builds into, and a packet read back.

// Collects every datagram handed over while building.
class DatagramCollector : public PacketReadyCallback {
 public:
  void OnPacketReady(uint8_t* data, size_t length) override { datagrams.emplace_back(data, data + length); }
  std::vector<std::vector<uint8_t>> datagrams;
};

// The bytes of `packet` built into one datagram of at most `max_length`
// bytes; empty when building fails or takes several datagrams.
inline std::vector<uint8_t> BuildOne(const RtcpPacket& packet, size_t max_length = 1500) {
  DatagramCollector collector;
  if (!packet.Build(max_length, &collector) || collector.datagrams.size() != 1)
    return {};
  return collector.datagrams[0];
}

// Parses `data` as exactly one packet of `Packet`'s kind.
template <typename Packet>
bool ParseOne(const std::vector<uint8_t>& data, Packet* packet) {
  CommonHeader header;
  if (!header.Parse(data.data(), data.size()) || header.packet_size() != data.size())
    return false;
  return packet->Parse(header);
}

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_PACKET_TEST_UTIL_H_
