// Feeds arbitrary bytes to the raw RTP header parser with every extension
// type mapped (and with none), to the RTCP test and to the RS-FEC header
// reader. Checks that a parsed header's length lies inside the input and
// that nothing reads outside it (AddressSanitizer).

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::RtpHeaderExtensionMap map;
  for (int type = 1; type < webrtc::kRtpExtensionNumberOfExtensions; ++type)
    map.RegisterByType(type, static_cast<webrtc::RTPExtensionType>(type));
  // A copy of exactly `size` bytes, so that a read past the end is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  const uint8_t* begin = bytes.empty() ? nullptr : bytes.data();
  webrtc::RtpUtility::RtpHeaderParser parser(begin, size);
  parser.IsRtcp();
  webrtc::RtpHeaderInfo header;
  if (parser.Parse(&header, &map) && header.header_length + header.padding_length > size) abort();
  parser.Parse(&header, nullptr);
  webrtc::RtpUtility::RsfecHeader fec;
  if (begin) webrtc::RtpUtility::ParseRsfecHeader(begin, begin + size, &fec);
  return 0;
}
