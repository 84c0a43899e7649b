#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RPSI_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RPSI_H_

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_feedback.h"

namespace webrtc {
namespace rtcp {

class CommonHeader;

// Reference picture selection indication (RFC 4585 6.3.3) in this system's
// form: the low 48 bits of the long-term-reference status word (recovery
// request bit 47, IDR number bits 31-16, status bits 15-0) as the bit string.
class Rpsi : public CommonFeedback {
 public:
  static constexpr uint8_t kFeedbackMessageType = 3;

  // Reads a bit string of whole bytes; a longer one keeps its last 8 bytes.
  bool Parse(const CommonHeader& packet);

  void SetPayloadType(uint8_t payload) { payload_type_ = payload & 0x7f; }
  void SetPictureId(uint64_t picture_id) { picture_id_ = picture_id; }
  uint8_t payload_type() const { return payload_type_; }
  uint64_t picture_id() const { return picture_id_; }

  size_t BlockLength() const override { return kHeaderLength + kCommonFeedbackLength + kBodyLength; }
  bool Create(uint8_t* packet, size_t* index, size_t max_length,
              PacketReadyCallback* callback) const override;

 private:
  // Padding-bit count, payload type and six bytes of the picture id.
  static constexpr size_t kBodyLength = 8;
  static constexpr size_t kPictureIdBytes = 6;

  uint8_t payload_type_ = 0;
  uint64_t picture_id_ = 0;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RPSI_H_
