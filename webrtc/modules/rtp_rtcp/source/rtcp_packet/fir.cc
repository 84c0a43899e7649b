/*
 * Reads and writes full intra requests as an RTCP header, the common feedback SSRCs and a run of
 * 8-byte items. Parse checks the whole size before it touches any member, so a refused packet
 * leaves the object unchanged. Create asks MakeRoom for space before writing anything.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/fir.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Fir::kFeedbackMessageType;
constexpr size_t Fir::kFciLength;

// FCI, one per request:
//  |                              SSRC                             |
//  | Seq nr.       |    Reserved = 0                               |
bool Fir::Parse(const CommonHeader& packet) {
  // The common feedback and at least one request.
  if (packet.payload_size_bytes() < kCommonFeedbackLength + kFciLength) {
    RTC_LOG(LS_WARNING) << "Packet is too small to be a valid FIR packet.";
    return false;
  }
  // Only whole requests are accepted. A 20-byte payload leaves 12 bytes after the 8 of common
  // feedback, and 12 % 8 = 4, so it is refused.
  if ((packet.payload_size_bytes() - kCommonFeedbackLength) % kFciLength != 0) {
    RTC_LOG(LS_WARNING) << "Invalid size for a valid FIR packet.";
    return false;
  }
  ParseCommonFeedback(packet.payload());
  size_t number_of_fci_items = (packet.payload_size_bytes() - kCommonFeedbackLength) / kFciLength;
  const uint8_t* next_fci = packet.payload() + kCommonFeedbackLength;
  // Resizing makes the loop below overwrite requests left from an earlier parse or AddRequestTo.
  items_.resize(number_of_fci_items);
  for (Request& request : items_) {
    request.ssrc = ByteReader<uint32_t>::ReadBigEndian(next_fci);
    request.seq_nr = ByteReader<uint8_t>::ReadBigEndian(next_fci + 4);
    next_fci += kFciLength;
  }
  return true;
}

bool Fir::Create(uint8_t* packet, size_t* index, size_t max_length,
                 PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  // Must be taken before CreateHeader advances the index; the check at the end compares the bytes
  // written with BlockLength().
  const size_t index_end = *index + BlockLength();
  CreateHeader(kFeedbackMessageType, kPayloadSpecificType, HeaderLength(), packet, index);
  CreateCommonFeedback(packet + *index);
  *index += kCommonFeedbackLength;
  constexpr uint32_t kReserved = 0;
  for (const Request& request : items_) {
    ByteWriter<uint32_t>::WriteBigEndian(packet + *index, request.ssrc);
    ByteWriter<uint8_t>::WriteBigEndian(packet + *index + 4, request.seq_nr);
    // Three zero bytes complete the item: 4 for the SSRC, 1 for the sequence number, 3 reserved.
    ByteWriter<uint32_t, 3>::WriteBigEndian(packet + *index + 5, kReserved);
    *index += kFciLength;
  }
  RTC_CHECK_EQ(*index, index_end);
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
