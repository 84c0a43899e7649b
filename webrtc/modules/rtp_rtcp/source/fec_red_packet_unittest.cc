/*
 * Tests the RED packet buffer and, with it, the ULPFEC header reader and writer. The RED tests
 * check the byte layout and the exact capacity limits. The ULPFEC tests finalize a working packet,
 * read a copy of the result back and finalize that again, expecting the same bytes, which shows
 * that reader and writer undo each other's moves.
 */
#include "webrtc/modules/rtp_rtcp/source/fec_red_packet.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_header_reader_writer.h"

namespace webrtc {
namespace {

const std::vector<uint8_t> kRtpHeader = {0x80, 0x80 | 96, 0x12, 0x34, 0, 0, 0x10, 0,
                                         0xAA, 0xBB, 0xCC, 0xDD};

TEST(FecRedPacketTest, LengthIsCapacityAndTheMarkerIsKeptUntilCleared) {
  const std::vector<uint8_t> payload = {1, 2, 3, 4, 5};
  // 12 header bytes, 1 RED byte and 5 payload bytes give the 18 checked below.
  FecRedPacket red(kRtpHeader.size() + 1 + payload.size());
  ASSERT_TRUE(red.CreateHeader(kRtpHeader.data(), kRtpHeader.size(), 101, 100));
  EXPECT_EQ(0x80 | 101, red.data()[1]);
  EXPECT_EQ(100, red.data()[12]);  // F bit 0, one block
  EXPECT_EQ(13u, red.header_length());
  ASSERT_TRUE(red.AssignPayload(payload.data(), payload.size()));
  red.ClearMarkerBit();
  EXPECT_EQ(101, red.data()[1]);
  EXPECT_EQ(18u, red.length());
  EXPECT_EQ(payload, std::vector<uint8_t>(red.data() + 13, red.data() + 18));
  EXPECT_EQ(std::vector<uint8_t>(kRtpHeader.begin() + 2, kRtpHeader.end()),
            std::vector<uint8_t>(red.data() + 2, red.data() + 12));
}

TEST(FecRedPacketTest, RefusesWhatDoesNotFit) {
  FecRedPacket red(13);
  // 13 header bytes and the RED byte need 14, one more than the capacity. With 12 the header fills
  // the buffer exactly, so only an empty payload still fits.
  EXPECT_FALSE(red.CreateHeader(kRtpHeader.data(), 13, 101, 100));
  ASSERT_TRUE(red.CreateHeader(kRtpHeader.data(), 12, 101, 100));
  const uint8_t byte = 7;
  EXPECT_FALSE(red.AssignPayload(&byte, 1));
  EXPECT_TRUE(red.AssignPayload(&byte, 0));
}

// An FEC packet as the ULPFEC encoder leaves it before finalizing: the
// length recovery still in bytes 2-3.
void FillWorkingFecPacket(ForwardErrorCorrection::Packet* p) {
  p->length = 40;
  // The pattern gives 40 different values, 1 to 196, so a byte that ends up in the wrong place
  // shows in the comparison.
  for (size_t i = 0; i < p->length; ++i)
    p->data[i] = static_cast<uint8_t>(i * 5 + 1);
  p->data[0] = 0x80 | 0x40 | 0x3F;  // E set, L stale, recovery bits
  p->data[2] = 0x05;                // length recovery
  p->data[3] = 0xDC;
}

std::vector<uint8_t> Bytes(const ForwardErrorCorrection::Packet& p) {
  return std::vector<uint8_t>(p.data, p.data + p.length);
}

TEST(UlpfecHeaderTest, MaskSizeDecidesHeaderSizeAndLBit) {
  struct Case {
    size_t mask_size;
    size_t header_size;
    bool long_mask;
  };
  // The mask starts at byte 12, so the header sizes are 12 + 2 = 14 and 12 + 6 = 18.
  const Case cases[] = {{2, 14, false}, {6, 18, true}};
  UlpfecHeaderBuilder builder;
  UlpfecHeaderParser parser;
  for (const Case& c : cases) {
    const uint8_t mask[6] = {0xF0, 0x0F, 0xAA, 0x55, 0x01, 0x80};
    EXPECT_EQ(c.mask_size, builder.MinPacketMaskSize(mask, c.mask_size));
    EXPECT_EQ(c.header_size, builder.FecHeaderSize(c.mask_size));
    ForwardErrorCorrection::Packet packet;
    FillWorkingFecPacket(&packet);
    // Kept because finalizing rewrites the byte: 0xFF becomes 0x3F with the short mask and 0x7F
    // with the long one.
    const uint8_t first = packet.data[0];
    builder.FinalizeFecHeader(0x1234, 4000, mask, c.mask_size, &packet);
    EXPECT_EQ((first & 0x3F) | (c.long_mask ? 0x40 : 0), packet.data[0]) << "E clear, L by size";
    // The sequence number base takes over bytes 2-3, so the length recovery has to move to bytes
    // 8-9 first.
    EXPECT_EQ(0x05, packet.data[8]);
    EXPECT_EQ(0xDC, packet.data[9]);
    EXPECT_EQ(4000, (packet.data[2] << 8) | packet.data[3]);
    // The protection length counts what follows the header: 40 - 14 = 26 or 40 - 18 = 22.
    EXPECT_EQ(packet.length - c.header_size,
              static_cast<size_t>((packet.data[10] << 8) | packet.data[11]));
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + c.mask_size),
              std::vector<uint8_t>(packet.data + 12, packet.data + 12 + c.mask_size));

    // Read, then finalize again: bytes 2-3 and 8-9 mean what they meant.
    const std::vector<uint8_t> wire = Bytes(packet);
    // The reader changes its packet in place, so it works on a copy and `wire` stays as the
    // reference.
    ForwardErrorCorrection::ReceivedFecPacket received;
    received.ssrc = 0x99887766;
    received.pkt = new ForwardErrorCorrection::Packet();
    received.pkt->length = wire.size();
    memcpy(received.pkt->data, wire.data(), wire.size());
    ASSERT_TRUE(parser.ReadFecHeader(&received));
    EXPECT_EQ(c.header_size, received.fec_header_size);
    EXPECT_EQ(0x99887766u, received.protected_ssrc);
    EXPECT_EQ(4000, received.seq_num_base);
    EXPECT_EQ(12u, received.packet_mask_offset);
    EXPECT_EQ(c.mask_size, received.packet_mask_size);
    EXPECT_EQ(wire.size() - c.header_size, received.protection_length);
    EXPECT_EQ(0x05, received.pkt->data[2]);  // length recovery where the code reads it
    EXPECT_EQ(0xDC, received.pkt->data[3]);
    // The SSRC passed here is 0 instead of 0x1234 and the bytes must still match, so the header
    // does not depend on it.
    builder.FinalizeFecHeader(0, 4000, mask, c.mask_size, received.pkt.get());
    EXPECT_EQ(wire, Bytes(*received.pkt));
  }
}

// The reader takes any length (the rebuild refuses a packet shorter than its
// header); the writer leaves such a packet alone.
TEST(UlpfecHeaderTest, ShortPacketsAreReadButNotFinalized) {
  UlpfecHeaderParser parser;
  struct Case {
    size_t length;
    uint8_t first_byte;
    size_t header_size;
  };
  // The L bit (0x40) alone picks the header size: 17 bytes with L set still report 18, more than
  // the packet holds.
  const Case cases[] = {{0, 0, 14}, {13, 0, 14}, {17, 0x40, 18}, {18, 0x40, 18}};
  for (const Case& c : cases) {
    ForwardErrorCorrection::ReceivedFecPacket received;
    received.pkt = new ForwardErrorCorrection::Packet();
    received.pkt->length = c.length;
    received.pkt->data[0] = c.first_byte;
    EXPECT_TRUE(parser.ReadFecHeader(&received)) << c.length;
    EXPECT_EQ(c.header_size, received.fec_header_size) << c.length;
  }
  UlpfecHeaderBuilder builder;
  ForwardErrorCorrection::Packet packet;
  // One byte short of the 14-byte header. The base and the mask are not zero, so a partial write
  // would show among the zero bytes.
  packet.length = 13;
  const uint8_t mask[2] = {1, 2};
  builder.FinalizeFecHeader(0, 1, mask, 2, &packet);
  EXPECT_EQ(std::vector<uint8_t>(13, 0), Bytes(packet)) << "too short: unchanged";
}

}  // namespace
}  // namespace webrtc
