#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RAPID_RESYNC_REQUEST_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RAPID_RESYNC_REQUEST_H_

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_feedback.h"

namespace webrtc {
namespace rtcp {

class CommonHeader;

// Rapid resynchronisation request (RFC 6051): asks for a sender report.
class RapidResyncRequest : public CommonFeedback {
 public:
  static constexpr uint8_t kFeedbackMessageType = 5;

  // False unless the payload is exactly the common feedback.
  bool Parse(const CommonHeader& packet);

  size_t BlockLength() const override { return kHeaderLength + kCommonFeedbackLength; }
  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RAPID_RESYNC_REQUEST_H_
