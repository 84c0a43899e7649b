#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_TEST_HELPER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_TEST_HELPER_H_

#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"

namespace webrtc {

// One payload a packetizer wrote, with its marker bit.
struct WrittenPayload {
  std::vector<uint8_t> bytes;
  bool marker = false;
};

// Every payload `packetizer` gives until NextPacket says none is left.
inline std::vector<WrittenPayload> TakeAllPackets(RtpPacketizer* packetizer) {
  std::vector<WrittenPayload> written;
  rtp::Packet packet(nullptr, 1 << 16);
  while (packetizer->NextPacket(&packet)) {
    const rtp::Packet::View payload = packet.Payload();
    written.push_back({std::vector<uint8_t>(payload.data, payload.data + payload.size), packet.Marker()});
  }
  return written;
}

// The bytes 0, 1, 2, ... (mod 256), so that a misplaced byte shows.
inline std::vector<uint8_t> CountingBytes(size_t size, uint8_t first = 0) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_TEST_HELPER_H_
