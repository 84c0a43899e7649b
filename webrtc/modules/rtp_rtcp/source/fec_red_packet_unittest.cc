#include "webrtc/modules/rtp_rtcp/source/fec_red_packet.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_generator_state.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_header_reader_writer.h"

namespace webrtc {
namespace {

const std::vector<uint8_t> kRtpHeader = {0x80, 0x80 | 96, 0x12, 0x34, 0, 0, 0x10, 0,
                                         0xAA, 0xBB, 0xCC, 0xDD};

TEST(FecRedPacketTest, LengthIsCapacityAndTheMarkerIsKeptUntilCleared) {
  const std::vector<uint8_t> payload = {1, 2, 3, 4, 5};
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
  EXPECT_FALSE(red.CreateHeader(kRtpHeader.data(), 13, 101, 100));
  ASSERT_TRUE(red.CreateHeader(kRtpHeader.data(), 12, 101, 100));
  const uint8_t byte = 7;
  EXPECT_FALSE(red.AssignPayload(&byte, 1));
  EXPECT_TRUE(red.AssignPayload(&byte, 0));
}

TEST(UlpfecRedTest, TakesEveryFecPacketAsRedNumberedFromTheFirst) {
  UlpfecGeneratorState state;
  state.media_packets = {std::vector<uint8_t>(30, 0x11), kRtpHeader};
  state.media_packets.back().resize(40, 0x22);
  state.generated_fec_packets = {std::vector<uint8_t>(20, 0x33), std::vector<uint8_t>(25, 0x44)};
  state.num_protected_frames = 2;
  auto red = TakeUlpfecPacketsAsRed(&state, 101, 100, 65535, 12);
  ASSERT_EQ(2u, red.size());
  EXPECT_EQ(12u + 1 + 20, red[0]->length());
  EXPECT_EQ(12u + 1 + 25, red[1]->length());
  EXPECT_EQ(0xFF, red[0]->data()[2]);
  EXPECT_EQ(0xFF, red[0]->data()[3]);
  EXPECT_EQ(0x00, red[1]->data()[2]);  // wrapped to 0
  EXPECT_EQ(0x00, red[1]->data()[3]);
  for (const auto& p : red) {
    EXPECT_EQ(101, p->data()[1]);  // marker cleared
    EXPECT_EQ(100, p->data()[12]);
    EXPECT_EQ(0xAA, p->data()[8]);  // the last media packet's SSRC
  }
  EXPECT_EQ(0x44, red[1]->data()[13]);
  EXPECT_TRUE(state.media_packets.empty());
  EXPECT_TRUE(state.generated_fec_packets.empty());
  EXPECT_EQ(0, state.num_protected_frames);

  state.generated_fec_packets = {std::vector<uint8_t>(20, 0x33)};
  EXPECT_TRUE(TakeUlpfecPacketsAsRed(&state, 101, 100, 1, 12).empty()) << "no media header";
  EXPECT_TRUE(state.generated_fec_packets.empty());
}

// An FEC packet as the ULPFEC encoder leaves it before finalizing: the
// length recovery still in bytes 2-3.
std::vector<uint8_t> WorkingFecPacket() {
  std::vector<uint8_t> p(40, 0);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<uint8_t>(i * 5 + 1);
  p[0] = 0x80 | 0x3F;  // E set, L stale, recovery bits
  p[2] = 0x05;          // length recovery
  p[3] = 0xDC;
  return p;
}

TEST(UlpfecHeaderTest, MaskSizeDecidesHeaderSizeAndLBit) {
  struct Case {
    size_t mask_size;
    size_t header_size;
    bool long_mask;
  };
  const Case cases[] = {{2, 14, false}, {6, 18, true}};
  UlpfecHeaderBuilder builder;
  UlpfecHeaderParser parser;
  for (const Case& c : cases) {
    const uint8_t mask[6] = {0xF0, 0x0F, 0xAA, 0x55, 0x01, 0x80};
    EXPECT_EQ(c.mask_size, builder.MinPacketMaskSize(mask, c.mask_size));
    EXPECT_EQ(c.header_size, builder.FecHeaderSize(c.mask_size));
    std::vector<uint8_t> packet = WorkingFecPacket();
    const uint8_t first = packet[0];
    ASSERT_TRUE(builder.FinalizeFecHeader(0x1234, 4000, mask, c.mask_size, packet.data(),
                                          packet.size()));
    EXPECT_EQ(c.long_mask ? ((first & 0x3F) | 0x40) : first, packet[0]);
    EXPECT_EQ(0x05, packet[8]);
    EXPECT_EQ(0xDC, packet[9]);
    EXPECT_EQ(4000, (packet[2] << 8) | packet[3]);
    EXPECT_EQ(packet.size() - c.header_size, static_cast<size_t>((packet[10] << 8) | packet[11]));
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + c.mask_size),
              std::vector<uint8_t>(packet.begin() + 12, packet.begin() + 12 + c.mask_size));

    // Read, then finalize again: bytes 2-3 and 8-9 mean what they meant.
    const std::vector<uint8_t> wire = packet;
    ReceivedFecPacket received;
    received.ssrc = 0x99887766;
    received.data = wire;
    if (!c.long_mask)
      received.data[0] &= ~0x40;
    ASSERT_TRUE(parser.ReadFecHeader(&received));
    EXPECT_EQ(c.header_size, received.fec_header_size);
    EXPECT_EQ(0x99887766u, received.protected_ssrc);
    EXPECT_EQ(4000, received.seq_num_base);
    EXPECT_EQ(12u, received.packet_mask_offset);
    EXPECT_EQ(c.mask_size, received.packet_mask_size);
    EXPECT_EQ(wire.size() - c.header_size, received.protection_length);
    EXPECT_EQ(0x05, received.data[2]);  // length recovery where the code reads it
    EXPECT_EQ(0xDC, received.data[3]);
    ASSERT_TRUE(builder.FinalizeFecHeader(0, 4000, mask, c.mask_size, received.data.data(),
                                          received.data.size()));
    std::vector<uint8_t> expected = wire;
    if (!c.long_mask)
      expected[0] &= ~0x40;
    EXPECT_EQ(expected, received.data);
  }
}

TEST(UlpfecHeaderTest, RefusesPacketsShorterThanTheirHeader) {
  UlpfecHeaderParser parser;
  ReceivedFecPacket received;
  received.data = std::vector<uint8_t>(13, 0);
  EXPECT_FALSE(parser.ReadFecHeader(&received));
  received.data = std::vector<uint8_t>(17, 0);
  received.data[0] = 0x40;
  EXPECT_FALSE(parser.ReadFecHeader(&received));
  received.data.resize(18);
  EXPECT_TRUE(parser.ReadFecHeader(&received));
  received.data.clear();
  EXPECT_FALSE(parser.ReadFecHeader(&received));
  UlpfecHeaderBuilder builder;
  uint8_t packet[13] = {};
  const uint8_t mask[2] = {1, 2};
  EXPECT_FALSE(builder.FinalizeFecHeader(0, 1, mask, 2, packet, sizeof(packet)));
}

}  // namespace
}  // namespace webrtc
