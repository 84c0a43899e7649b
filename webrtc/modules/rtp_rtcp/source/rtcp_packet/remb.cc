/*
 * Reads and writes REMB packets, which announce a bitrate for a list of SSRCs. The bitrate travels
 * as an 18-bit mantissa and a 6-bit exponent, so Create rounds large values down and Parse expands
 * them again. Parse assigns the bitrate and SSRC list only after every check has passed, so a
 * refused packet leaves both as they were.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/remb.h"

#include <utility>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Remb::kFeedbackMessageType;
constexpr size_t Remb::kMaxNumberOfSsrcs;
constexpr uint32_t Remb::kUniqueIdentifier;

//  |V=2|P| FMT=15  |   PT=206      |             length            |
//  |                  SSRC of packet sender                        |
//  |                  SSRC of media source (0)                     |
//  |  Unique identifier 'R' 'E' 'M' 'B'                            |
//  |  Num SSRC     | BR Exp    |  BR Mantissa                      |
//  |   SSRC feedback                                               |
bool Remb::Parse(const CommonHeader& packet) {
  // The fixed part is 8 bytes of common feedback, 4 of identifier and 4 of count and bitrate; the
  // reads below rely on it.
  if (packet.payload_size_bytes() < 16) {
    RTC_LOG(LS_WARNING) << "Payload length " << packet.payload_size_bytes()
                        << " is too small for Remb packet.";
    return false;
  }
  const uint8_t* const payload = packet.payload();
  if (ByteReader<uint32_t>::ReadBigEndian(&payload[8]) != kUniqueIdentifier) {
    RTC_LOG(LS_WARNING) << "REMB identifier not found, not a REMB packet.";
    return false;
  }
  uint8_t number_of_ssrcs = payload[12];
  // The 2 stands for the identifier word and the count and bitrate word. Three SSRCs need exactly
  // 8 + (2 + 3) * 4 = 28 bytes.
  if (packet.payload_size_bytes() != kCommonFeedbackLength + (2 + number_of_ssrcs) * 4) {
    // Peer data: the count is written as a number, never as a raw byte.
    RTC_LOG(LS_WARNING) << "Payload size " << packet.payload_size_bytes() << " does not match "
                        << static_cast<int>(number_of_ssrcs) << " ssrcs.";
    return false;
  }
  ParseCommonFeedback(payload);
  // The upper six bits are the exponent, 0 to 63; the lower two are the top bits of the mantissa.
  uint8_t exponent = payload[13] >> 2;
  uint64_t mantissa = (static_cast<uint32_t>(payload[13] & 0x03) << 16) |
                      ByteReader<uint16_t>::ReadBigEndian(&payload[14]);
  // The shift can push bits out at the top, so the next check shifts back and compares. Mantissa 1
  // with exponent 63 survives, while 2 with 63 becomes 0 and is refused.
  uint64_t bitrate_bps = mantissa << exponent;
  // A value beyond 64 bits is refused rather than passed on wrapped.
  if ((bitrate_bps >> exponent) != mantissa) {
    RTC_LOG(LS_ERROR) << "Invalid remb bitrate value : " << mantissa << "*2^"
                      << static_cast<int>(exponent);
    return false;
  }
  bitrate_bps_ = bitrate_bps;
  ssrcs_.clear();
  const uint8_t* next_ssrc = payload + 16;
  for (size_t i = 0; i < number_of_ssrcs; ++i, next_ssrc += 4)
    ssrcs_.push_back(ByteReader<uint32_t>::ReadBigEndian(next_ssrc));
  return true;
}

bool Remb::SetSsrcs(std::vector<uint32_t> ssrcs) {
  // An oversized list is refused whole and the earlier list stays in place.
  if (ssrcs.size() > kMaxNumberOfSsrcs) {
    RTC_LOG(LS_WARNING) << "Not enough space for all given SSRCs.";
    return false;
  }
  ssrcs_ = std::move(ssrcs);
  return true;
}

bool Remb::Create(uint8_t* packet, size_t* index, size_t max_length,
                  PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  const size_t index_end = *index + BlockLength();
  CreateHeader(kFeedbackMessageType, kPayloadSpecificType, HeaderLength(), packet, index);
  CreateCommonFeedback(packet + *index);
  *index += kCommonFeedbackLength;
  ByteWriter<uint32_t>::WriteBigEndian(packet + *index, kUniqueIdentifier);
  *index += 4;
  constexpr uint32_t kMaxMantissa = 0x3ffff;  // 18 bits.
  uint64_t mantissa = bitrate_bps_;
  uint8_t exponent = 0;
  // Halves until 18 bits suffice, dropping low bits: 1000000 becomes 500000, then 250000 with
  // exponent 2, and 1000001 is sent as the same value. A 64-bit bitrate needs at most 46 steps,
  // which fits the six exponent bits.
  while (mantissa > kMaxMantissa) {
    mantissa >>= 1;
    ++exponent;
  }
  packet[(*index)++] = static_cast<uint8_t>(ssrcs_.size());
  // The exponent shares this byte with mantissa bits 16 and 17. For 250000 (0x3D090) and exponent
  // 2 it is 0x0B, followed by 0xD090.
  packet[(*index)++] = static_cast<uint8_t>((exponent << 2) | (mantissa >> 16));
  ByteWriter<uint16_t>::WriteBigEndian(packet + *index, static_cast<uint16_t>(mantissa & 0xffff));
  *index += 2;
  for (uint32_t ssrc : ssrcs_) {
    ByteWriter<uint32_t>::WriteBigEndian(packet + *index, ssrc);
    *index += 4;
  }
  // Catches any mismatch between BlockLength(), which sized the packet, and the bytes actually
  // written.
  RTC_CHECK_EQ(*index, index_end);
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
