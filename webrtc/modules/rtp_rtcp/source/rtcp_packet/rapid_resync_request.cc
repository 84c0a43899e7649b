/*
 * Reads and writes rapid resync requests, whose payload is just the common feedback. Parse leaves
 * the object untouched when it refuses a packet.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rapid_resync_request.h"

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t RapidResyncRequest::kFeedbackMessageType;

bool RapidResyncRequest::Parse(const CommonHeader& packet) {
  // An exact match, unlike the lower bound in Pli: 12 bytes are refused just as 4 are.
  if (packet.payload_size_bytes() != kCommonFeedbackLength) {
    RTC_LOG(LS_WARNING) << "Packet payload size should be " << kCommonFeedbackLength
                        << " instead of " << packet.payload_size_bytes()
                        << " to be a valid Rapid Resynchronisation Request";
    return false;
  }
  ParseCommonFeedback(packet.payload());
  return true;
}

bool RapidResyncRequest::Create(uint8_t* packet, size_t* index, size_t max_length,
                                PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  // Sent as transport layer feedback; the message type goes into the header's five-bit count
  // field.
  CreateHeader(kFeedbackMessageType, kTransportLayerType, HeaderLength(), packet, index);
  CreateCommonFeedback(packet + *index);
  *index += kCommonFeedbackLength;
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
