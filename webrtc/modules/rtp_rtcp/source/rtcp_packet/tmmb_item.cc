/*
 * Packs one SSRC, bitrate and overhead into 8 bytes and back. The bitrate is stored as mantissa *
 * 2^exponent, so Create may lose low bits while Parse must guard against overflow.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_item.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr size_t TmmbItem::kLength;

//  |                              SSRC                             |
//  | MxTBR Exp |  MxTBR Mantissa                 |Measured Overhead|
TmmbItem::TmmbItem(uint32_t ssrc, uint64_t bitrate_bps, uint16_t overhead)
    : ssrc_(ssrc), bitrate_bps_(bitrate_bps), packet_overhead_(overhead) {
  RTC_DCHECK_LE(overhead, 0x1ffu);
}

bool TmmbItem::Parse(const uint8_t* buffer) {
  ssrc_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[0]);
  uint32_t compact = ByteReader<uint32_t>::ReadBigEndian(&buffer[4]);
  // The top 6 bits give 0 to 63, so shifting a 64-bit value by them is well defined.
  uint8_t exponent = compact >> 26;
  uint64_t mantissa = (compact >> 9) & 0x1ffff;
  packet_overhead_ = compact & 0x1ff;
  bitrate_bps_ = mantissa << exponent;
  // Shifting back reveals lost high bits: 131071 * 2^63 does not return to 131071. A zero mantissa
  // passes with any exponent.
  if ((bitrate_bps_ >> exponent) != mantissa) {
    RTC_LOG(LS_ERROR) << "Invalid tmmb bitrate value : " << mantissa << "*2^"
                      << static_cast<int>(exponent);
    return false;
  }
  return true;
}

void TmmbItem::Create(uint8_t* buffer) const {
  constexpr uint64_t kMaxMantissa = 0x1ffff;  // 17 bits.
  uint64_t mantissa = bitrate_bps_;
  uint32_t exponent = 0;
  // Halves until 17 bits suffice, rounding down. 312500 becomes 156250, then 78125 with exponent
  // 2, which is exact; 262143 becomes 131071 with exponent 1 and reads back as 262142.
  while (mantissa > kMaxMantissa) {
    mantissa >>= 1;
    ++exponent;
  }
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[0], ssrc_);
  // The overhead must stay within 9 bits, or it would change the mantissa above it.
  uint32_t compact = (exponent << 26) | static_cast<uint32_t>(mantissa << 9) | packet_overhead_;
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[4], compact);
}

void TmmbItem::set_packet_overhead(uint16_t overhead) {
  RTC_DCHECK_LE(overhead, 0x1ffu);
  packet_overhead_ = overhead;
}

}  // namespace rtcp
}  // namespace webrtc
