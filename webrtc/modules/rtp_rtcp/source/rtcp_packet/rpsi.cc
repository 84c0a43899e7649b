/*
 * Reads and writes the RPSI feedback packet, whose body is a padding-bit count, a payload type and
 * the picture id as a big-endian bit string. Parse accepts bit strings of varying length, while
 * Create writes a fixed six-byte id with no padding.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rpsi.h"

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Rpsi::kFeedbackMessageType;
constexpr size_t Rpsi::kBodyLength;
constexpr size_t Rpsi::kPictureIdBytes;

// FCI:
//  |      PB       |0| Payload Type|    Native RPSI bit string     |
//  |   defined per codec          ...                | Padding (0) |
bool Rpsi::Parse(const CommonHeader& packet) {
  // Four bytes hold the padding count, the payload type and two bytes of bit string or padding.
  if (packet.payload_size_bytes() < kCommonFeedbackLength + 4) {
    RTC_LOG(LS_WARNING) << "Packet is too small to be a valid RPSI packet.";
    return false;
  }
  const uint8_t* const payload = packet.payload();
  ParseCommonFeedback(payload);
  uint8_t padding_bits = payload[8];
  if (padding_bits % 8 != 0) {
    RTC_LOG(LS_WARNING) << "Unknown rpsi packet with fractional number of bytes.";
    return false;
  }
  size_t padding_bytes = padding_bits / 8;
  // Ten bytes precede the bit string and at least one must remain in it. With a 12-byte payload,
  // 16 padding bits give 2 + 10 >= 12 and are refused.
  if (padding_bytes + 10 >= packet.payload_size_bytes()) {
    RTC_LOG(LS_WARNING) << "Too many padding bytes in a RPSI packet.";
    return false;
  }
  payload_type_ = payload[9] & 0x7f;
  picture_id_ = 0;
  const uint8_t* const bit_string_end = payload + packet.payload_size_bytes() - padding_bytes;
  // Each step shifts the id up a byte, so beyond eight bytes the earliest ones fall off the top.
  for (const uint8_t* next_byte = payload + 10; next_byte < bit_string_end; ++next_byte)
    picture_id_ = (picture_id_ << 8) | *next_byte;
  return true;
}

bool Rpsi::Create(uint8_t* packet, size_t* index, size_t max_length,
                  PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  // Taken after MakeRoom, because a flush there resets the index to 0.
  const size_t index_end = *index + BlockLength();
  RTC_LOG(LS_VERBOSE) << "Rpsi::Create() picture_id_= " << picture_id_
                      << ", BlockLength()= " << BlockLength();
  CreateHeader(kFeedbackMessageType, kPayloadSpecificType, HeaderLength(), packet, index);
  CreateCommonFeedback(packet + *index);
  *index += kCommonFeedbackLength;
  packet[(*index)++] = 0;  // No padding bits: the bit string is whole bytes.
  packet[(*index)++] = payload_type_;
  for (size_t i = 0; i < kPictureIdBytes; ++i) {
    // Shifts run from 40 down to 0, so id bits 48 and above are not sent.
    size_t shift = 8 * (kPictureIdBytes - 1 - i);
    packet[(*index)++] = static_cast<uint8_t>(picture_id_ >> shift);
  }
  RTC_CHECK_EQ(*index, index_end);
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
