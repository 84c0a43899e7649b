/*
 * Tests the splitter on hand-built RED payloads, and the payload type filter on a bare list of
 * types. RedPacket and AppendHeader build the input; ExpectBlocks flattens the result through
 * Blocks and compares it field by field. Refused input is checked by the returned false and by
 * counting the exact warning text in a log sink, so rewording a warning in the splitter breaks
 * these tests.
 */
#include "webrtc/modules/audio_coding/neteq/red_payload_splitter.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"

namespace webrtc {
namespace {

// ExpectBlocks looks for the default sequence number 42, so a test that passes another one cannot
// use that helper.
NetEqPacket RedPacket(const std::vector<uint8_t>& payload, uint32_t timestamp = 10000,
                      uint16_t sequence_number = 42) {
  NetEqPacket packet;
  packet.payload_type = 127;
  packet.timestamp = timestamp;
  packet.sequence_number = sequence_number;
  packet.payload.SetData(payload.data(), payload.size());
  return packet;
}

// A non-final header: more blocks follow.
void AppendHeader(std::vector<uint8_t>* p, uint8_t payload_type, uint32_t offset, size_t length) {
  // Type 97, offset 40 and length 20 become E1 00 A0 14. The offset must stay below 16384 and the
  // length below 1024, since a larger length would spill into the offset bits.
  p->push_back(0x80 | payload_type);
  p->push_back(static_cast<uint8_t>(offset >> 6));
  p->push_back(static_cast<uint8_t>(((offset & 0x3F) << 2) | (length >> 8)));
  p->push_back(static_cast<uint8_t>(length & 0xFF));
}

// The compared fields of one packet, so that expectations can be written as plain lists.
struct Block {
  uint8_t payload_type;
  uint32_t timestamp;
  size_t length;
  int red_level;
  uint8_t first_byte;
};

// An empty payload gives first_byte 0 instead of a read past its end.
std::vector<Block> Blocks(const NetEqPacketList& list) {
  std::vector<Block> out;
  for (const NetEqPacket& p : list)
    out.push_back({p.payload_type, p.timestamp, p.payload.size(), p.priority.red_level,
                   p.payload.size() ? p.payload.data()[0] : uint8_t{0}});
  return out;
}

void ExpectBlocks(const std::vector<Block>& expected, const NetEqPacketList& list) {
  const std::vector<Block> actual = Blocks(list);
  // On a size mismatch this leaves the helper, so the loop cannot index past the shorter list. The
  // calling test itself carries on.
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].payload_type, actual[i].payload_type);
    EXPECT_EQ(expected[i].timestamp, actual[i].timestamp);
    EXPECT_EQ(expected[i].length, actual[i].length);
    EXPECT_EQ(expected[i].red_level, actual[i].red_level);
    EXPECT_EQ(expected[i].first_byte, actual[i].first_byte);
  }
  for (const NetEqPacket& p : list) EXPECT_EQ(42, p.sequence_number);
}

// The single header byte holds no length: 21 bytes less 1 leave the 20 expected.
TEST(RedPayloadSplitterTest, OnlyAPrimaryBlock) {
  std::vector<uint8_t> payload = {0x00};
  payload.insert(payload.end(), 20, 0xAB);
  NetEqPacketList list;
  list.push_back(RedPacket(payload));
  RedPayloadSplitter splitter;
  EXPECT_TRUE(splitter.SplitRed(&list));
  ExpectBlocks({{0, 10000, 20, 0, 0xAB}}, list);
}

TEST(RedPayloadSplitterTest, PrimaryFirstThenRedundantBlocksNewestFirst) {
  // The documented example's bytes: E1 00 A0 14, 61, 20 + 20 bytes.
  std::vector<uint8_t> payload = {0xE1, 0x00, 0xA0, 0x14, 0x61};
  payload.insert(payload.end(), 20, 0x01);
  payload.insert(payload.end(), 20, 0x02);
  ASSERT_EQ(45u, payload.size());
  NetEqPacketList list;
  list.push_back(RedPacket(payload));
  RedPayloadSplitter splitter;
  EXPECT_TRUE(splitter.SplitRed(&list));
  ExpectBlocks({{97, 10000, 20, 0, 0x02}, {97, 10000 - 40, 20, 1, 0x01}}, list);

  // Three blocks, distances 2 and 1: primary, then offset 160, then 320.
  payload.clear();
  // The 15 bytes are 9 of headers and 6 of data: the redundant blocks take 3 and 2, which leaves 1
  // for the primary. The first bytes 0x10, 0x20 and 0x30 show that each block was cut at the right
  // place.
  AppendHeader(&payload, 0, 320, 3);
  AppendHeader(&payload, 0, 160, 2);
  payload.push_back(0x00);
  for (uint8_t b : {0x10, 0x11, 0x12, 0x20, 0x21, 0x30}) payload.push_back(b);
  list.clear();
  list.push_back(RedPacket(payload));
  EXPECT_TRUE(splitter.SplitRed(&list));
  ExpectBlocks({{0, 10000, 1, 0, 0x30}, {0, 10000 - 160, 2, 1, 0x20}, {0, 10000 - 320, 3, 2, 0x10}},
               list);
}

// Nine header bytes leave three of data. The first block takes 2; the second asks for 50 with 1
// left and ends the split, so a single warning covers both lost blocks. The survivor has level 2
// because levels are counted over all three headers.
TEST(RedPayloadSplitterTest, LengthsPastThePayloadDropThatBlockAndTheRest) {
  std::vector<uint8_t> payload;
  AppendHeader(&payload, 0, 160, 2);
  AppendHeader(&payload, 0, 80, 50);  // Points past the end.
  payload.push_back(0x00);
  payload.insert(payload.end(), {0x77, 0x77, 0x88});
  NetEqPacketList list;
  list.push_back(RedPacket(payload));
  kiv_test::CapturingLogSink log;
  RedPayloadSplitter splitter;
  EXPECT_FALSE(splitter.SplitRed(&list));
  EXPECT_EQ(1, log.CountExact("SplitRed length mismatch"));
  ExpectBlocks({{0, 10000 - 160, 2, 2, 0x77}}, list);
}

TEST(RedPayloadSplitterTest, HostileHeadersAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    const char* warning;
  };
  std::vector<uint8_t> too_many;
  // With the final header these make 34 blocks, the number the warning reports.
  for (int i = 0; i < 33; ++i) AppendHeader(&too_many, 0, 0, 0);
  too_many.push_back(0x00);
  std::vector<uint8_t> thirty_two;  // 31 + the final header: accepted.
  for (int i = 0; i < 31; ++i) AppendHeader(&thirty_two, 0, i, 0);
  thirty_two.push_back(0x00);
  // In the second case the header at offset 4 has one of the four bytes it needs. In the last case
  // the first block asks for 9 bytes with 1 left, so nothing was cut out before the refusal and
  // the list ends up empty.
  const Case cases[] = {
      {"33 non-final headers", too_many, "SplitRed too many blocks: 34"},
      {"headers never end", {0x80, 0x00, 0x00, 0x00, 0x81}, "SplitRed length mismatch"},
      {"truncated header", {0x80, 0x00}, "SplitRed length mismatch"},
      {"empty payload", {}, "SplitRed length mismatch"},
      {"final header claims more than there is", {0x80, 0x00, 0x00, 0x09, 0x00, 0x01},
       "SplitRed length mismatch"},
  };
  RedPayloadSplitter splitter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetEqPacketList list;
    list.push_back(RedPacket(c.payload));
    // A new sink for each case, so that the expected count of 1 belongs to that case alone.
    kiv_test::CapturingLogSink log;
    EXPECT_FALSE(splitter.SplitRed(&list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(1, log.CountExact(c.warning));
  }
  NetEqPacketList list;
  list.push_back(RedPacket(thirty_two));
  EXPECT_TRUE(splitter.SplitRed(&list));
  // All 32 blocks have length 0, and each still becomes a packet.
  EXPECT_EQ(32u, list.size());
}

TEST(RedPayloadSplitterTest, CheckRedPayloadsKeepsTheMainTypeDtmfAndComfortNoise) {
  DecoderDatabase db(CreateAudioDecoderFactory());
  ASSERT_EQ(0, db.RegisterPayload(97, AudioSdpFormat("opus", 48000, 2)));
  ASSERT_EQ(0, db.RegisterPayload(96, AudioSdpFormat("PCMU", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(13, AudioSdpFormat("CN", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(101, AudioSdpFormat("telephone-event", 8000, 1)));
  NetEqPacketList list;
  // DTMF stands first to show that it does not set the main type. 97 does, so 96 is the one
  // removed.
  for (uint8_t pt : {101, 97, 13, 96, 97}) {
    list.emplace_back();
    list.back().payload_type = pt;
  }
  RedPayloadSplitter splitter;
  EXPECT_EQ(1, splitter.CheckRedPayloads(&list, db));
  std::vector<int> left;
  for (const NetEqPacket& p : list) left.push_back(p.payload_type);
  EXPECT_EQ((std::vector<int>{101, 97, 13, 97}), left);
}

}  // namespace
}  // namespace webrtc
