// Walks arbitrary bytes as an RTCP compound packet and hands every block to
// each packet class that could parse it, as the RTCP receiver does; a block
// that parses is built again and must fit the length it claims.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/bye.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rapid_resync_request.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rpsi.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbn.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"

namespace {

class Discard : public webrtc::rtcp::PacketReadyCallback {
 public:
  void OnPacketReady(uint8_t*, size_t length) override { bytes += length; }
  size_t bytes = 0;
};

// Parses `header` as `Packet`; a parsed packet that builds as one packet
// (a long NACK splits) takes exactly its block length.
template <typename Packet>
void ParseAndBuild(const webrtc::rtcp::CommonHeader& header) {
  Packet packet;
  if (!packet.Parse(header))
    return;
  Discard discard;
  uint8_t buffer[1500];
  size_t index = 0;
  if (packet.Create(buffer, &index, sizeof(buffer), &discard) && discard.bytes == 0 &&
      index != packet.BlockLength())
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc::rtcp;
  const uint8_t* const end = data + size;
  CommonHeader header;
  for (const uint8_t* next = data; next != end && header.Parse(next, end - next); next = header.NextPacket()) {
    ParseAndBuild<SenderReport>(header);
    ParseAndBuild<ReceiverReport>(header);
    ParseAndBuild<Sdes>(header);
    ParseAndBuild<Bye>(header);
    ParseAndBuild<ExtendedReports>(header);
    ParseAndBuild<Nack>(header);
    ParseAndBuild<Tmmbr>(header);
    ParseAndBuild<Tmmbn>(header);
    ParseAndBuild<RapidResyncRequest>(header);
    ParseAndBuild<TransportFeedback>(header);
    ParseAndBuild<Pli>(header);
    ParseAndBuild<Rpsi>(header);
    ParseAndBuild<Fir>(header);
    ParseAndBuild<Remb>(header);
  }
  return 0;
}
