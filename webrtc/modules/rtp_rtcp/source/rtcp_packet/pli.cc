/*
 * Reads and writes picture loss indications, which carry nothing beyond the two common feedback
 * SSRCs.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Pli::kFeedbackMessageType;

bool Pli::Parse(const CommonHeader& packet) {
  // Only a lower bound: a longer payload is accepted and its extra bytes are not read.
  if (packet.payload_size_bytes() < kCommonFeedbackLength) {
    RTC_LOG(LS_WARNING) << "Packet is too small to be a valid PLI packet";
    return false;
  }
  ParseCommonFeedback(packet.payload());
  return true;
}

bool Pli::Create(uint8_t* packet, size_t* index, size_t max_length,
                 PacketReadyCallback* callback) const {
  // Runs before the header is written, because it may move the index.
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  CreateHeader(kFeedbackMessageType, kPayloadSpecificType, HeaderLength(), packet, index);
  CreateCommonFeedback(packet + *index);
  *index += kCommonFeedbackLength;
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
