/*
 * Reads and writes the two big-endian SSRCs at the start of a feedback payload, sender first and
 * media second. Neither method checks a length, so the caller must have made sure that 8 bytes are
 * there.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_feedback.h"

#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t CommonFeedback::kTransportLayerType;
constexpr uint8_t CommonFeedback::kPayloadSpecificType;
constexpr size_t CommonFeedback::kCommonFeedbackLength;

void CommonFeedback::ParseCommonFeedback(const uint8_t* payload) {
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(&payload[0]);
  media_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(&payload[4]);
}

void CommonFeedback::CreateCommonFeedback(uint8_t* payload) const {
  ByteWriter<uint32_t>::WriteBigEndian(&payload[0], sender_ssrc_);
  ByteWriter<uint32_t>::WriteBigEndian(&payload[4], media_ssrc_);
}

}  // namespace rtcp
}  // namespace webrtc
