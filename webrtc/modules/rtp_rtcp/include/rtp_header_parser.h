#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_HEADER_PARSER_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_HEADER_PARSER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"

namespace webrtc {

// Parses raw RTP packets with its own header extension map, for receive
// paths that keep no Packet. Safe to use from several threads: parsing
// works on a copy of the map taken under the lock.
class RtpHeaderParser {
 public:
  static std::unique_ptr<RtpHeaderParser> Create();
  // Whether the bytes look like RTCP rather than RTP.
  static bool IsRtcp(const uint8_t* packet, size_t length);

  virtual ~RtpHeaderParser() = default;

  // Resets `header` and fills it; false for a malformed packet.
  virtual bool Parse(const uint8_t* packet, size_t length, RtpHeaderInfo* header) const = 0;
  // False for an invalid id or an id bound to another type.
  virtual bool RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) = 0;
  // Always true.
  virtual bool DeregisterRtpHeaderExtension(RTPExtensionType type) = 0;
  // The id registered for `type`, 0 when none.
  virtual uint8_t GetRegisteredId(RTPExtensionType type) const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_HEADER_PARSER_H_
