/*
 * Reads and writes the 12-byte receiver reference time block, with NTP seconds at offset 4 and
 * fractions at offset 8.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rrtr.h"

#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Rrtr::kBlockType;
constexpr uint16_t Rrtr::kBlockLengthInWords;
constexpr size_t Rrtr::kLength;

// The first four bytes are not examined, so the caller must already have matched type and length.
void Rrtr::Parse(const uint8_t* buffer) {
  uint32_t seconds = ByteReader<uint32_t>::ReadBigEndian(&buffer[4]);
  uint32_t fractions = ByteReader<uint32_t>::ReadBigEndian(&buffer[8]);
  ntp_ = NtpTime(seconds, fractions);
}

void Rrtr::Create(uint8_t* buffer) const {
  buffer[0] = kBlockType;
  buffer[1] = 0;
  // Words after the first: 12 / 4 - 1 = 2.
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[2], kBlockLengthInWords);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[4], ntp_.seconds());
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[8], ntp_.fractions());
}

}  // namespace rtcp
}  // namespace webrtc
