#include "webrtc/modules/rtp_rtcp/source/ulpfec_header_reader_writer.h"

#include <string.h>

#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {

namespace {

constexpr size_t kMaskOffset = 12;
constexpr uint8_t kLongMaskBit = 0x40;
constexpr size_t kMaxMediaPackets = ForwardErrorCorrection::kMaxMediaPackets;
constexpr size_t kMaxFecPackets = ForwardErrorCorrection::kMaxFecPackets;

}  // namespace

UlpfecHeaderParser::UlpfecHeaderParser() : FecHeaderParser(kMaxMediaPackets, kMaxFecPackets) {}

bool UlpfecHeaderParser::ReadFecHeader(
    ForwardErrorCorrection::ReceivedFecPacket* fec_packet) const {
  uint8_t* d = fec_packet->pkt->data;
  const bool long_mask = (d[0] & kLongMaskBit) != 0;
  fec_packet->fec_header_size =
      long_mask ? UlpfecHeaderBuilder::kLongHeaderSize : UlpfecHeaderBuilder::kShortHeaderSize;
  fec_packet->protected_ssrc = fec_packet->ssrc;
  fec_packet->seq_num_base = ByteReader<uint16_t>::ReadBigEndian(&d[2]);
  fec_packet->packet_mask_offset = kMaskOffset;
  fec_packet->packet_mask_size = long_mask ? UlpfecHeaderBuilder::kLongMaskSize : 2;
  fec_packet->protection_length = ByteReader<uint16_t>::ReadBigEndian(&d[10]);
  d[2] = d[8];
  d[3] = d[9];
  return true;
}

UlpfecHeaderBuilder::UlpfecHeaderBuilder()
    : FecHeaderBuilder(kMaxMediaPackets, kMaxFecPackets, kLongHeaderSize) {}

size_t UlpfecHeaderBuilder::MinPacketMaskSize(const uint8_t* /*packet_mask*/,
                                              size_t packet_mask_size) const {
  return packet_mask_size;
}

size_t UlpfecHeaderBuilder::FecHeaderSize(size_t packet_mask_size) const {
  return packet_mask_size <= 2 ? kShortHeaderSize : kLongHeaderSize;
}

void UlpfecHeaderBuilder::FinalizeFecHeader(uint32_t /*media_ssrc*/, uint16_t seq_num_base,
                                            const uint8_t* packet_mask, size_t packet_mask_size,
                                            ForwardErrorCorrection::Packet* fec_packet) const {
  const size_t header_size = FecHeaderSize(packet_mask_size);
  uint8_t* packet = fec_packet->data;
  if (fec_packet->length < header_size || packet_mask_size > kLongMaskSize)
    return;
  // E = 0 and L by the mask size; the XOR of the media version bits that
  // the payload step left there must not reach the wire.
  packet[0] = static_cast<uint8_t>((packet[0] & 0x3F) |
                                   (packet_mask_size == kLongMaskSize ? kLongMaskBit : 0));
  packet[8] = packet[2];
  packet[9] = packet[3];
  ByteWriter<uint16_t>::WriteBigEndian(packet + 2, seq_num_base);
  ByteWriter<uint16_t>::WriteBigEndian(packet + 10,
                                       static_cast<uint16_t>(fec_packet->length - header_size));
  memcpy(packet + kMaskOffset, packet_mask, packet_mask_size);
}

}  // namespace webrtc
