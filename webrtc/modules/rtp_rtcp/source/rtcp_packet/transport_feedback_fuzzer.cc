// Parses arbitrary bytes as one transport-wide feedback packet; a packet that
// parses must build again to its block length and parse to the same packets.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"

namespace {

class Keep : public webrtc::rtcp::PacketReadyCallback {
 public:
  void OnPacketReady(uint8_t* data, size_t length) override {
    if (length > sizeof(bytes))
      abort();
    for (size_t i = 0; i < length; ++i)
      bytes[i] = data[i];
    size = length;
  }
  uint8_t bytes[1500];
  size_t size = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::rtcp::CommonHeader header;
  if (!header.Parse(data, size))
    return 0;
  webrtc::rtcp::TransportFeedback feedback;
  if (!feedback.Parse(header))
    return 0;
  Keep built;
  if (!feedback.Build(1500, &built))
    return 0;  // Too long for one datagram.
  if (built.size != feedback.BlockLength())
    abort();
  webrtc::rtcp::CommonHeader again_header;
  webrtc::rtcp::TransportFeedback again;
  if (!again_header.Parse(built.bytes, built.size) || !again.Parse(again_header))
    abort();
  if (again.GetReceivedPackets().size() != feedback.GetReceivedPackets().size() ||
      again.GetPacketStatusCount() != feedback.GetPacketStatusCount())
    abort();
  for (size_t i = 0; i < again.GetReceivedPackets().size(); ++i) {
    if (again.GetReceivedPackets()[i].sequence_number() != feedback.GetReceivedPackets()[i].sequence_number() ||
        again.GetReceivedPackets()[i].delta_ticks() != feedback.GetReceivedPackets()[i].delta_ticks())
      abort();
  }
  return 0;
}
