#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_UTILITY_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_UTILITY_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"

namespace webrtc {

class RtpFeedback;
class RtpHeaderExtensionMap;
class RtpReceiveStatistics;

namespace RtpUtility {

// Whether the first `length` characters are equal ignoring case; stops at
// a terminating NUL of both.
bool StringCompare(const char* str1, const char* str2, size_t length);

// `size` rounded up to a multiple of 4.
size_t Word32Align(size_t size);

// A view over the bytes of one RTP (or RTCP) packet; a null start gives an
// empty range. Never reads outside the range.
class RtpHeaderParser {
 public:
  RtpHeaderParser(const uint8_t* rtp_data, size_t rtp_data_length);

  // At least 4 bytes, version 2 and an RTCP packet type in byte 1.
  bool IsRtcp() const;
  // Fills the fixed header and, with a map, the one-byte extensions it
  // binds; false when the packet is malformed.
  bool Parse(RtpHeaderInfo* header, const RtpHeaderExtensionMap* extension_map = nullptr) const;

 private:
  // Reads the one-byte elements in [start, extension_end).
  void ParseOneByteExtensionHeader(RtpHeaderInfo* header,
                                   const RtpHeaderExtensionMap* extension_map,
                                   const uint8_t* extension_end, const uint8_t* start) const;

  const uint8_t* const begin_;
  const uint8_t* const end_;
};

// The header at the start of an RS-FEC payload.
struct RsfecHeader {
  static constexpr uint8_t kLongMaskBit = 0x40;
  static constexpr uint8_t kSentCountMask = 0x3F;
  static constexpr size_t kShortMaskSize = 2;
  static constexpr size_t kLongMaskSize = 48;
  static constexpr size_t kFixedSize = 6;

  uint8_t fec_count = 0;    // FEC packets in the group.
  uint8_t fec_index = 0;    // This packet's index in the group.
  uint16_t seq_base = 0;    // As the sender wrote it.
  uint8_t media_count = 0;  // Protected media packets.
  uint8_t flags = 0;        // Bit 6: long mask; bits 5-0: FEC packets sent.
  uint8_t mask[kLongMaskSize] = {};  // kShortMaskSize bytes without the long mask bit.
};

// Reads an RS-FEC header from [data, end); false when it does not fit.
bool ParseRsfecHeader(const uint8_t* data, const uint8_t* end, RsfecHeader* header);

// Process-wide objects that do nothing, created on first use and never
// destroyed.
RtpReceiveStatistics* NullObjectReceiveStatistics();
RtpFeedback* NullObjectRtpFeedback();

}  // namespace RtpUtility
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_UTILITY_H_
