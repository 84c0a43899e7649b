#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_COMMON_FEEDBACK_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_COMMON_FEEDBACK_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet.h"

namespace webrtc {
namespace rtcp {

// The sender and media SSRCs that open every transport-layer (205) and
// payload-specific (206) feedback packet (RFC 4585).
class CommonFeedback : public RtcpPacket {
 public:
  static constexpr uint8_t kTransportLayerType = 205;
  static constexpr uint8_t kPayloadSpecificType = 206;

  void SetSenderSsrc(uint32_t ssrc) { sender_ssrc_ = ssrc; }
  void SetMediaSsrc(uint32_t ssrc) { media_ssrc_ = ssrc; }
  uint32_t sender_ssrc() const { return sender_ssrc_; }
  uint32_t media_ssrc() const { return media_ssrc_; }

 protected:
  static constexpr size_t kCommonFeedbackLength = 8;

  // Reads both SSRCs from a payload of at least 8 bytes.
  void ParseCommonFeedback(const uint8_t* payload);
  // Writes both SSRCs at `payload`.
  void CreateCommonFeedback(uint8_t* payload) const;

 private:
  uint32_t sender_ssrc_ = 0;
  uint32_t media_ssrc_ = 0;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_COMMON_FEEDBACK_H_
