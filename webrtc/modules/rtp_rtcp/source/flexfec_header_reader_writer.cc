/*
 * Translates FlexFEC headers between the wire form, where K bits sit between the parts of the
 * mask, and a packed mask without them. The parser validates a packet, then closes the gaps in
 * place and reports where mask and payload lie. The builder does the reverse, opening the gaps and
 * setting the K bit that ends the mask. As the parser overwrites the wire mask, a packet must be
 * read only once.
 */
#include "webrtc/modules/rtp_rtcp/source/flexfec_header_reader_writer.h"

#include <string.h>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr size_t kMaxMediaPackets = ForwardErrorCorrection::kMaxMediaPackets;
constexpr size_t kMaxFecPackets = ForwardErrorCorrection::kMaxFecPackets;
constexpr size_t kMaxHeaderSize = 32;
constexpr size_t kMaskOffset = 18;
// Header sizes when K0, K1 or K2 ends the mask.
constexpr size_t kHeaderSizeK0 = 20;
constexpr size_t kHeaderSizeK1 = 24;
constexpr size_t kHeaderSizeK2 = 32;
// Packed mask sizes for the same three ends.
constexpr size_t kMaskSizeK0 = 2;
// The wire mask carries 15 bits up to K0's end, 15 + 31 = 46 up to K1's and 46 + 63 = 109 up to
// K2's; packed, they are rounded up to 2, 6 and 14 bytes.
constexpr size_t kMaskSizeK1 = 6;
constexpr size_t kMaskSizeK2 = 14;
constexpr uint8_t kKBit = 0x80;

}  // namespace

FlexfecHeaderParser::FlexfecHeaderParser() : FecHeaderParser(kMaxMediaPackets, kMaxFecPackets) {}

bool FlexfecHeaderParser::ReadFecHeader(
    ForwardErrorCorrection::ReceivedFecPacket* fec_packet) const {
  uint8_t* d = fec_packet->pkt->data;
  const size_t length = fec_packet->pkt->length;
  if (length <= kMaskOffset) {
    RTC_LOG(LS_WARNING) << "Discarding truncated FlexFEC packet.";
    return false;
  }
  if ((d[0] & 0x80) != 0) {
    RTC_LOG(LS_INFO) << "FlexFEC packet with retransmission bit set. We do not yet support this, "
                        "thus discarding the packet.";
    return false;
  }
  if ((d[0] & 0x40) != 0) {
    RTC_LOG(LS_INFO) << "FlexFEC packet with inflexible generator matrix. We do not yet support "
                        "this, thus discarding packet.";
    return false;
  }
  if (d[8] != 1) {
    RTC_LOG(LS_INFO) << "FlexFEC packet protecting multiple media SSRCs. We do not yet support "
                        "this, thus discarding packet.";
    return false;
  }
  // These two fields are already set if a later check returns false, so they mean something only
  // after a true result.
  fec_packet->protected_ssrc = ByteReader<uint32_t>::ReadBigEndian(d + 12);
  fec_packet->seq_num_base = ByteReader<uint16_t>::ReadBigEndian(d + 16);

  // A 19-byte packet passes the first length check, but the 16-bit read at byte 18 needs 20.
  if (length < kHeaderSizeK0) {
    RTC_LOG(LS_WARNING) << "Discarding truncated FlexFEC packet.";
    return false;
  }
  size_t header_size;
  size_t mask_size;
  // Bits 0-14 follow K0; bit 15 is bit 6 of byte 20 behind K1.
  uint16_t bits_0_15 = static_cast<uint16_t>(ByteReader<uint16_t>::ReadBigEndian(d + 18) << 1);
  if ((d[18] & kKBit) != 0) {
    header_size = kHeaderSizeK0;
    mask_size = kMaskSizeK0;
    // The left shift pushed K0 out and left bit 15 zero: wire 0xC000 (K0 and packet 0) becomes
    // 0x8000.
    ByteWriter<uint16_t>::WriteBigEndian(d + 18, bits_0_15);
  } else {
    if (length < kHeaderSizeK1) return false;
    bits_0_15 = static_cast<uint16_t>(bits_0_15 | ((d[20] >> 6) & 1));
    // Bits 16-45 behind K1 and bit 15.
    uint32_t bits_16_47 = ByteReader<uint32_t>::ReadBigEndian(d + 20) << 2;
    if ((d[20] & kKBit) != 0) {
      header_size = kHeaderSizeK1;
      mask_size = kMaskSizeK1;
      // Bits 46-47 are zero here from the shift by 2. The mask is written back only once no check
      // can fail any more, so a rejected packet keeps its bytes.
      ByteWriter<uint16_t>::WriteBigEndian(d + 18, bits_0_15);
      ByteWriter<uint32_t>::WriteBigEndian(d + 20, bits_16_47);
    } else {
      if (length < kHeaderSizeK2) {
        RTC_LOG(LS_WARNING) << "Discarding truncated FlexFEC packet.";
        return false;
      }
      if ((d[24] & kKBit) == 0) {
        RTC_LOG(LS_WARNING) << "Discarding FlexFEC packet with malformed header.";
        return false;
      }
      header_size = kHeaderSizeK2;
      mask_size = kMaskSizeK2;
      // Bits 46 and 47 sit right behind K2: with 0xC0 in byte 24, (0xC0 >> 5) & 3 is 2, which sets
      // bit 46.
      bits_16_47 |= (d[24] >> 5) & 0x03;
      // Bits 48-108 behind K2 and bits 46-47.
      const uint64_t bits_48_111 = ByteReader<uint64_t>::ReadBigEndian(d + 24) << 3;
      ByteWriter<uint16_t>::WriteBigEndian(d + 18, bits_0_15);
      ByteWriter<uint32_t>::WriteBigEndian(d + 20, bits_16_47);
      ByteWriter<uint64_t>::WriteBigEndian(d + 24, bits_48_111);
    }
  }
  fec_packet->fec_header_size = header_size;
  fec_packet->packet_mask_offset = kMaskOffset;
  fec_packet->packet_mask_size = mask_size;
  // Can't underflow, since each branch checked that the whole header is there; a packet that is
  // only a header gives 0.
  fec_packet->protection_length = length - header_size;
  return true;
}

FlexfecHeaderBuilder::FlexfecHeaderBuilder()
    : FecHeaderBuilder(kMaxMediaPackets, kMaxFecPackets, kMaxHeaderSize) {}

size_t FlexfecHeaderBuilder::MinPacketMaskSize(const uint8_t* packet_mask,
                                               size_t packet_mask_size) const {
  // Bit 15 has no room behind K0, so a 2-byte mask that uses it, such as 0x0001, needs the 6-byte
  // form.
  if (packet_mask_size <= kMaskSizeK0)
    return (packet_mask[1] & 0x01) == 0 ? kMaskSizeK0 : kMaskSizeK1;
  // The low two bits of byte 5 are bits 46 and 47, which don't fit behind K1.
  return (packet_mask[5] & 0x03) == 0 ? kMaskSizeK1 : kMaskSizeK2;
}

// Matches what FinalizeFecHeader writes only for a size from MinPacketMaskSize: mask 0x0001 needs
// 24 bytes, while its own size of 2 would give 20.
size_t FlexfecHeaderBuilder::FecHeaderSize(size_t packet_mask_size) const {
  if (packet_mask_size <= kMaskSizeK0) return kHeaderSizeK0;
  if (packet_mask_size <= kMaskSizeK1) return kHeaderSizeK1;
  return kHeaderSizeK2;
}

// Here packet_mask_size is the size of the mask as stored, 2 or 6, not the minimum size: any value
// above 2 makes the code read four more mask bytes.
void FlexfecHeaderBuilder::FinalizeFecHeader(uint32_t media_ssrc, uint16_t seq_num_base,
                                             const uint8_t* packet_mask, size_t packet_mask_size,
                                             ForwardErrorCorrection::Packet* fec_packet) const {
  uint8_t* d = fec_packet->data;
  d[0] &= 0x3f;  // R and F cleared.
  d[8] = 1;      // One SSRC.
  d[9] = d[10] = d[11] = 0;
  ByteWriter<uint32_t>::WriteBigEndian(d + 12, media_ssrc);
  ByteWriter<uint16_t>::WriteBigEndian(d + 16, seq_num_base);
  const uint16_t bits_0_15 = ByteReader<uint16_t>::ReadBigEndian(packet_mask);
  const bool bit_15 = (packet_mask[1] & 0x01) != 0;
  // The right shift leaves the top bit free for K0 and drops bit 15, which goes into byte 20:
  // 0x8001 is written as 0x4000.
  ByteWriter<uint16_t>::WriteBigEndian(d + 18, static_cast<uint16_t>(bits_0_15 >> 1));
  if (packet_mask_size <= kMaskSizeK0) {
    if (!bit_15) {
      d[18] |= kKBit;
      return;
    }
    // Bytes 20-23 may hold old data, so they are cleared before K1 and bit 15 (0x40) are set.
    memset(d + 20, 0, 4);
    d[20] = static_cast<uint8_t>(kKBit | 0x40);
    return;
  }
  const uint32_t bits_16_47 = ByteReader<uint32_t>::ReadBigEndian(packet_mask + 2);
  // Shifting by 2 makes room for K1 and bit 15, so bit 16 lands on 0x20 of byte 20.
  ByteWriter<uint32_t>::WriteBigEndian(d + 20, bits_16_47 >> 2);
  if (bit_15) d[20] |= 0x40;
  if ((bits_16_47 & 0x03) == 0) {
    d[20] |= kKBit;
    return;
  }
  memset(d + 24, 0, 8);
  // Only bits 46 and 47 are left of a 6-byte mask, so the rest stays zero: with bit 47 alone the
  // byte is 0x80 | 0x20 = 0xA0.
  d[24] = static_cast<uint8_t>(kKBit | ((bits_16_47 & 0x03) << 5));
}

}  // namespace webrtc
