// Parses arbitrary bytes as an RTP packet with every extension type mapped,
// as the receive paths do, and reads every header field and extension.
// Checks what must hold for any input: a parsed packet keeps exactly the
// input bytes, its parts add up to its size, every extension value lies
// inside it, and the raw parser accepts what the packet accepts.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace {

const webrtc::RtpHeaderExtensionMap& MapOfAllTypes() {
  static const webrtc::RtpHeaderExtensionMap* const map = [] {
    auto* all = new webrtc::RtpHeaderExtensionMap();
    for (int type = 1; type < webrtc::kRtpExtensionNumberOfExtensions; ++type)
      all->RegisterByType(type, static_cast<webrtc::RTPExtensionType>(type));
    return all;
  }();
  return *map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const webrtc::RtpHeaderExtensionMap& map = MapOfAllTypes();
  webrtc::rtp::Packet packet(&map);
  if (!packet.Parse(data, size)) {
    if (packet.Size() != webrtc::rtp::Packet::kFixedHeaderSize) abort();
    return 0;
  }
  if (packet.Size() != size || memcmp(packet.Data(), data, size) != 0) abort();
  if (packet.HeadersSize() + packet.PayloadSize() + packet.PaddingSize() != size) abort();
  for (int type = 1; type < webrtc::kRtpExtensionNumberOfExtensions; ++type) {
    const webrtc::rtp::Packet::View value =
        packet.FindExtensionEntry(static_cast<webrtc::RTPExtensionType>(type));
    if (value.data &&
        (value.data < packet.Data() || value.data + value.size > packet.Data() + packet.Size()))
      abort();
  }
  webrtc::RtpHeaderInfo header;
  packet.GetHeader(&header);
  webrtc::RtpHeaderInfo raw;
  if (!webrtc::RtpUtility::RtpHeaderParser(data, size).Parse(&raw, &map)) abort();
  if (raw.header_length != header.header_length || raw.sequence_number != header.sequence_number)
    abort();
  return 0;
}
