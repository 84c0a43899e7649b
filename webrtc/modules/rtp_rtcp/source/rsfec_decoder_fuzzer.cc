// Feeds arbitrary packets to the RS-FEC block decoder as the receiver does:
// the input is a run of packets, each a 2-byte big-endian length and its
// bytes; packets of payload type 100 are RS-FEC packets. Every block a
// packet touches is decoded; whatever comes back must be a packet that
// parses and fits a packet buffer. A length byte with the top bit set in
// the last place ends the run and forgets the first packet's SSRC.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <list>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rs_forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace {

constexpr int kFecPayloadType = 100;
constexpr uint8_t kPictureIdExtensionId = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parser = webrtc::RtpHeaderParser::Create();
  parser->RegisterRtpHeaderExtension(webrtc::kRtpExtensionPictureId, kPictureIdExtensionId);
  webrtc::RsForwardErrorCorrection coder;
  coder.RegisterRtpHeaderExtension(webrtc::kRtpExtensionPictureId, kPictureIdExtensionId);
  coder.SetPayloadTypes(101, kFecPayloadType);
  rtc::CriticalSection lock;
  std::list<webrtc::RsfecPacket*> recovered;
  uint32_t first_ssrc = 0;
  bool have_ssrc = false;

  size_t offset = 0;
  while (offset + 2 <= size) {
    const size_t length = (data[offset] << 8) | data[offset + 1];
    offset += 2;
    if (length > size - offset)
      break;
    const uint8_t* packet = data + offset;
    offset += length;
    webrtc::RtpHeaderInfo header;
    if (!parser->Parse(packet, length, &header))
      continue;
    if (!have_ssrc) {
      first_ssrc = header.ssrc;
      have_ssrc = true;
    }
    webrtc::RtpUtility::RsfecHeader fec_header;
    if (header.payload_type == kFecPayloadType &&
        !webrtc::RtpUtility::ParseRsfecHeader(packet + header.header_length, packet + length,
                                              &fec_header))
      continue;
    std::vector<webrtc::RecoveryInfo*> blocks;
    coder.InsertPackets(header, fec_header, packet, length, kFecPayloadType, &blocks);
    for (webrtc::RecoveryInfo* block : blocks)
      coder.DecodeBlockIfNeeded(nullptr, &lock, &recovered, block);
    coder.DiscardOldPackets();
  }
  if (size > 0 && (data[size - 1] & 0x80) && have_ssrc)
    coder.DiscardOldPacketsBySSRC(first_ssrc, 1000);

  for (webrtc::RsfecPacket* p : recovered) {
    webrtc::RtpHeaderInfo header;
    if (p->length > webrtc::IP_PACKET_SIZE || !parser->Parse(p->data, p->length, &header))
      abort();
    p->Release();
  }
  return 0;
}
