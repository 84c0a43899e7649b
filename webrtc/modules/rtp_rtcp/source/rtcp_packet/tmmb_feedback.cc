/*
 * Parses and writes the body shared by both TMMB messages, with the derived classes supplying the
 * message type, the minimum item count and the log texts. Sizes are validated before the payload
 * is read, and items_ carries the result between both directions.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_feedback.h"

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

bool TmmbFeedback::ParseItems(const CommonHeader& packet, size_t min_items, const char* too_small,
                              const char* invalid) {
  if (packet.payload_size_bytes() < kCommonFeedbackLength + min_items * TmmbItem::kLength) {
    RTC_LOG(LS_WARNING) << "Payload length " << packet.payload_size_bytes() << too_small;
    return false;
  }
  // Cannot wrap below zero, since the check above guarantees at least the common feedback.
  size_t items_size_bytes = packet.payload_size_bytes() - kCommonFeedbackLength;
  if (items_size_bytes % TmmbItem::kLength != 0) {
    RTC_LOG(LS_WARNING) << "Payload length " << packet.payload_size_bytes() << invalid;
    return false;
  }
  ParseCommonFeedback(packet.payload());
  const uint8_t* next_item = packet.payload() + kCommonFeedbackLength;
  items_.resize(items_size_bytes / TmmbItem::kLength);
  for (TmmbItem& item : items_) {
    // By now items_ has its full size, so after a failure it mixes parsed entries with ones not
    // yet read.
    if (!item.Parse(next_item))
      return false;
    next_item += TmmbItem::kLength;
  }
  return true;
}

bool TmmbFeedback::CreateItems(uint8_t feedback_message_type, uint8_t* packet, size_t* index,
                               size_t max_length, PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  // Taken before CreateHeader advances *index; the final check compares against it to prove that
  // BlockLength() matches the bytes written.
  const size_t index_end = *index + BlockLength();
  CreateHeader(feedback_message_type, kTransportLayerType, HeaderLength(), packet, index);
  CreateCommonFeedback(packet + *index);
  *index += kCommonFeedbackLength;
  for (const TmmbItem& item : items_) {
    item.Create(packet + *index);
    *index += TmmbItem::kLength;
  }
  RTC_CHECK_EQ(index_end, *index);
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
