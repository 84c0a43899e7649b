/*
 * Reads and writes the RTCP goodbye packet. Parse takes a header that CommonHeader has already
 * checked and reads the SSRC list and the optional reason, storing nothing until the lengths are
 * known to fit. In the other direction the setters fill the same fields, BlockLength works out the
 * padded size, and Create writes exactly that many bytes. BlockLength and Create must therefore
 * agree on how the reason is padded.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/bye.h"

#include <string.h>

#include <utility>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Bye::kPacketType;
constexpr size_t Bye::kMaxNumberOfCsrcs;

//   0                   1                   2                   3
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  |V=2|P|    SC   |   PT=BYE=203  |             length            |
//  |                           SSRC/CSRC                           |
//  :                              ...                              :
//  |     length    |               reason for leaving            ...
bool Bye::Parse(const CommonHeader& packet) {
  const uint8_t src_count = packet.count();
  if (packet.payload_size_bytes() < 4u * src_count) {
    RTC_LOG(LS_WARNING) << "Packet is too small to contain CSRCs it promise to have.";
    return false;
  }
  const uint8_t* const payload = packet.payload();
  // Bytes left over after the SSRC list mean a reason is present; its first byte is the length of
  // the text.
  bool has_reason = packet.payload_size_bytes() > 4u * src_count;
  uint8_t reason_length = 0;
  if (has_reason) {
    reason_length = payload[4u * src_count];
    // The 1 stands for the length byte itself. With count 1 and an 8-byte payload, 4 bytes remain,
    // so a length of 3 fits and 65 is refused.
    if (packet.payload_size_bytes() - 4u * src_count < 1u + reason_length) {
      // The length is peer data: written as a number, never as a raw byte.
      RTC_LOG(LS_WARNING) << "Invalid reason length: " << static_cast<int>(reason_length);
      return false;
    }
  }
  // A count of zero is valid but has no leaving SSRC. It needs its own branch because src_count -
  // 1 below would be negative.
  if (src_count == 0) {
    sender_ssrc_ = 0;
    csrcs_.clear();
  } else {
    // The first source is the sender and the rest are CSRCs, so count 3 gives two entries in
    // csrcs_.
    sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(payload);
    csrcs_.resize(src_count - 1);
    for (size_t i = 1; i < src_count; ++i)
      csrcs_[i - 1] = ByteReader<uint32_t>::ReadBigEndian(&payload[4 * i]);
  }
  if (has_reason)
    reason_.assign(reinterpret_cast<const char*>(&payload[4u * src_count + 1]), reason_length);
  else
    reason_.clear();
  return true;
}

bool Bye::SetCsrcs(std::vector<uint32_t> csrcs) {
  // The count field has five bits and also covers the sender's SSRC, which leaves 30 of its 31 for
  // CSRCs. A refused list leaves the earlier one in place.
  if (csrcs.size() > kMaxNumberOfCsrcs) {
    RTC_LOG(LS_WARNING) << "Too many CSRCs for Bye packet.";
    return false;
  }
  csrcs_ = std::move(csrcs);
  return true;
}

void Bye::SetReason(std::string reason) {
  RTC_DCHECK_LE(reason.size(), 0xffu);
  reason_ = std::move(reason);
}

size_t Bye::BlockLength() const {
  size_t src_count = 1 + csrcs_.size();
  // Rounds the length byte plus the text up to whole words. "moved" has 5 characters: 5 / 4 + 1 =
  // 2 words, holding 1 length byte, 5 characters and 2 zeros.
  size_t reason_size_in_32bits = reason_.empty() ? 0 : (reason_.size() / 4 + 1);
  return kHeaderLength + 4 * (src_count + reason_size_in_32bits);
}

bool Bye::Create(uint8_t* packet, size_t* index, size_t max_length,
                 PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  // Must be taken before CreateHeader moves *index past the header, since BlockLength includes the
  // header.
  const size_t index_end = *index + BlockLength();
  CreateHeader(1 + csrcs_.size(), kPacketType, HeaderLength(), packet, index);
  ByteWriter<uint32_t>::WriteBigEndian(&packet[*index], sender_ssrc_);
  *index += 4;
  for (uint32_t csrc : csrcs_) {
    ByteWriter<uint32_t>::WriteBigEndian(&packet[*index], csrc);
    *index += 4;
  }
  if (!reason_.empty()) {
    packet[*index] = static_cast<uint8_t>(reason_.size());
    memcpy(&packet[*index + 1], reason_.data(), reason_.size());
    *index += 1 + reason_.size();
    // Zeroes the 0 to 3 bytes left in the last word, so no old buffer contents are sent.
    memset(&packet[*index], 0, index_end - *index);
    *index = index_end;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
