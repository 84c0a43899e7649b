// The audio RED sender and receiver: golden packets, refusals, and a lossy
// link between them.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/audio_red_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/orvane_audio_red_impl.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x01020304;
constexpr uint8_t kOpus = 111;
// 961 is 15 * 64 + 1, so up to distance 17 a block at distance d has 15 d in header byte 1 and d
// in the top six bits of byte 2.
constexpr uint32_t kTimestampStep = 961;  // Offsets with low bits set.

// Fixes the redundancy level by hand, in place of an adaptive source. The sender is given its
// address, so each test declares it before the sender and thereby destroys it after.
class FixedRedLevel : public RedLevelSource {
 public:
  explicit FixedRedLevel(int level) : level(level) {}
  int GetRedLevel() const override { return level; }
  int level;
};

// A plain Opus packet as it enters the sender. Only the fixed header fields are set, which is why
// the size sums in these tests count 12 header bytes.
std::unique_ptr<rtp::PacketToSend> AudioPacket(uint16_t seq, std::vector<uint8_t> payload,
                                               uint32_t timestamp) {
  std::unique_ptr<rtp::PacketToSend> packet(new rtp::PacketToSend(nullptr));
  packet->SetPayloadType(kOpus);
  packet->SetSequenceNumber(seq);
  packet->SetTimestamp(timestamp);
  packet->SetSsrc(kSsrc);
  std::copy(payload.begin(), payload.end(), packet->AllocatePayload(payload.size()));
  return packet;
}

// Two payload bytes that name the packet.
std::vector<uint8_t> Tag(uint16_t seq) {
  // High byte first, so packet 117 carries 0, 117 and can be recognised inside a RED payload.
  return {static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq)};
}

std::vector<uint8_t> Payload(const rtp::Packet& packet) {
  const rtp::Packet::View p = packet.Payload();
  return std::vector<uint8_t>(p.data, p.data + p.size);
}

std::vector<uint8_t> Bytes(const rtp::Packet& packet) {
  return std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size());
}

// What the last packet of a run looked like after sending; `blocks` is the sender's own redundancy
// count.
struct Sent {
  std::vector<uint8_t> red_payload;
  int blocks;
};

// Sends packets `first` .. `last` with two-byte tags; the RED form of the
// last one.
Sent SendRun(OrvaneAudioRedImpl* red, uint16_t first, uint16_t last) {
  Sent sent{{}, -1};
  // The loop ends on equality, not on `seq <= last`, which would hold forever for a last of 65535.
  // It also lets a run cross the wrap.
  for (uint16_t seq = first;; ++seq) {
    auto packet = AudioPacket(seq, Tag(seq), 48000u + kTimestampStep * static_cast<uint16_t>(seq - first));
    EXPECT_TRUE(red->SendAudioRed(packet.get()));
    // SendAudioRed rewrites the packet in place: the Opus packet handed in now has the RED payload
    // type.
    EXPECT_EQ(127, packet->PayloadType());
    sent = {Payload(*packet), packet->redundancy_count()};
    if (seq == last) break;
  }
  return sent;
}

TEST(OrvaneAudioRedTest, GoldenPacketsForBothDistanceListsAndLevels) {
  // Packets 100 .. 120, timestamps 48000 + 961 k; the primary is 120.
  const uint8_t p = 0x80 | kOpus;
  struct Case {
    bool list_25k;
    int level;
    std::vector<uint8_t> red_payload;
  };
  // A redundant block reads: F bit with type 111, offset >> 6, the low six offset bits above two
  // length bits, length 2, distance, then the tag. At distance 3 the tag is 120 - 3 = 117. Level 2
  // takes the first two distances of the list, level 0 leaves the primary alone.
  const Case cases[] = {
      {false, 0, {kOpus, 0, 120}},
      {true, 0, {kOpus, 0, 120}},
      // Distances 3 and 6: offsets 2883 (45 << 6 | 3) and 5766 (90 << 6 | 6).
      {false, 2, {p, 45, 3 << 2, 2, 3, 0, 117, p, 90, 6 << 2, 2, 6, 0, 114, kOpus, 0, 120}},
      // Distances 1 and 2: offsets 961 (15 << 6 | 1) and 1922 (30 << 6 | 2).
      {true, 2, {p, 15, 1 << 2, 2, 1, 0, 119, p, 30, 2 << 2, 2, 2, 0, 118, kOpus, 0, 120}},
      // All of 3, 6, 9, 12, 15.
      {false, -1, {p, 45, 3 << 2, 2, 3, 0, 117, p, 90, 6 << 2, 2, 6, 0, 114,
                   p, 135, 9 << 2, 2, 9, 0, 111, p, 180, 12 << 2, 2, 12, 0, 108,
                   p, 225, 15 << 2, 2, 15, 0, 105, kOpus, 0, 120}},
  };
  for (const Case& c : cases) {
    FixedRedLevel level(c.level);
    SimulatedClock clock(1000);
    // A fresh sender for each row, so that no history passes from one to the next.
    OrvaneAudioRedImpl red(false, c.list_25k, &level, &clock);
    const Sent sent = SendRun(&red, 100, 120);
    EXPECT_EQ(c.red_payload, sent.red_payload) << c.list_25k << " level " << c.level;
  }
}

TEST(OrvaneAudioRedTest, DistanceListsFollowTheSwitches) {
  // The first argument wins over the second: with both set no distance is left. Null sources will
  // do here, as only the list is read.
  EXPECT_TRUE(OrvaneAudioRedImpl(true, true, nullptr, nullptr).distances().empty());
  // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<int>{1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15, 17, 18, 19, 20}),
            OrvaneAudioRedImpl(false, true, nullptr, nullptr).distances());
  EXPECT_EQ((std::vector<int>{3, 6, 9, 12, 15}),
            OrvaneAudioRedImpl(false, false, nullptr, nullptr).distances());
}

// The unlimited level packs what the budget, the 14-bit offset and the
// history allow, and stops at the first that does not fit.
TEST(OrvaneAudioRedTest, UnlimitedLevelStopsAtTheFirstRefusal) {
  struct Case {
    const char* name;
    size_t payload;
    uint16_t packets;
    int expected_blocks;
  };
  // In the budget row k is the number of blocks already packed. With 9 the sum is 1457 and a tenth
  // still goes in; with 10 it is 1562. In the history row the primary is 4 and carries 3, 2 and 0.
  const Case cases[] = {
      // 100 + 112 + 105 k + 300 <= 1500 holds for k < 10.
      {"budget", 100, 30, 10},
      // 17 x 961 < 16384 <= 18 x 961: distances up to 17.
      {"timestamp offset", 2, 30, 12},
      // Only 4 packets before the primary: distances 1, 2, 4.
      {"history", 2, 5, 3},
  };
  kiv_test::CapturingLogSink log;
  for (const Case& c : cases) {
    FixedRedLevel level(-1);
    SimulatedClock clock(1000);
    OrvaneAudioRedImpl red(false, true, &level, &clock);
    int blocks = -1;
    for (uint16_t seq = 0; seq < c.packets; ++seq) {
      auto packet = AudioPacket(seq, std::vector<uint8_t>(c.payload, 7), kTimestampStep * seq);
      ASSERT_TRUE(red.SendAudioRed(packet.get()));
      // Overwritten on each pass, so the check after the loop sees the last packet, which has the
      // longest history. The size limit is checked for each packet on the way.
      blocks = packet->redundancy_count();
      EXPECT_LE(packet->Size(), 1500u);
    }
    EXPECT_EQ(c.expected_blocks, blocks) << c.name;
  }
  // Comes from the timestamp row: the first distance refused is 18, and 29 - 18 = 11.
  EXPECT_TRUE(log.Contains("Fail to pack the red, and skip the rest! curSeq=11, primSeq=29"));
}

TEST(OrvaneAudioRedTest, OlderPacketsAcrossTheWrapAreNotPacked) {
  struct Case {
    uint16_t first_seq;
    uint32_t first_timestamp;
    int expected_blocks;  // For the packet 4 after the first.
  };
  // Primary 0 after 65532 .. 65535; primary at timestamp 0 after
  // timestamps just below 2^32; no wrap for comparison.
  const Case cases[] = {{65532, 1000, 0}, {100, 0xFFFFFFFFu - 3 * kTimestampStep, 0},
                        {100, 1000, 3}};
  for (const Case& c : cases) {
    FixedRedLevel level(3);
    OrvaneAudioRedImpl red(false, true, &level, nullptr);
    int blocks = -1;
    for (int i = 0; i < 5; ++i) {
      // Both sums wrap by themselves. In the first row the fifth packet is 65532 + 4 = 0 modulo
      // 65536; in the second its timestamp is 2^32 - 1 - 2883 + 3844, which wraps to 960. In the
      // third, packet 104 carries 103, 102 and 100.
      auto packet = AudioPacket(static_cast<uint16_t>(c.first_seq + i), Tag(7),
                                c.first_timestamp + kTimestampStep * i);
      ASSERT_TRUE(red.SendAudioRed(packet.get()));
      blocks = packet->redundancy_count();
    }
    EXPECT_EQ(c.expected_blocks, blocks) << c.first_seq << " " << c.first_timestamp;
  }
}

TEST(OrvaneAudioRedTest, LongPacketsAreSentButNeverCarried) {
  struct Case {
    size_t payload;
    bool carried;
  };
  // The slot holds 504 bytes: a 12-byte header and 492 payload bytes.
  const Case cases[] = {{492, true}, {493, false}, {1024, false}};
  for (const Case& c : cases) {
    // Level 1 with this list packs distance 1 alone, so the second packet can carry the first and
    // nothing else.
    FixedRedLevel level(1);
    OrvaneAudioRedImpl red(false, true, &level, nullptr);
    auto big = AudioPacket(1, std::vector<uint8_t>(c.payload, 9), 1000);
    ASSERT_TRUE(red.SendAudioRed(big.get()));
    // The extra byte is the primary's payload type, which precedes its payload.
    EXPECT_EQ(c.payload + 1, big->PayloadSize()) << "sent as a primary";
    auto next = AudioPacket(2, Tag(2), 1000 + kTimestampStep);
    ASSERT_TRUE(red.SendAudioRed(next.get()));
    // A packet too long for its slot costs the next one its redundancy but does not make the send
    // fail.
    EXPECT_EQ(c.carried ? 1 : 0, next->redundancy_count()) << c.payload;
  }
}

TEST(OrvaneAudioRedTest, ResendPacksNewestFirstAndSplitsAtTheBudget) {
  // At level 0 the packets go out without redundancy, yet the sender still remembers them, and
  // that memory is what the resend draws on.
  FixedRedLevel level(0);
  OrvaneAudioRedImpl red(false, false, &level, nullptr);
  for (uint16_t seq = 10; seq <= 14; ++seq) {
    auto packet = AudioPacket(seq, std::vector<uint8_t>(300, static_cast<uint8_t>(seq)),
                              kTimestampStep * seq);
    ASSERT_TRUE(red.SendAudioRed(packet.get()));
  }
  std::vector<std::unique_ptr<rtp::PacketToSend>> nack;
  for (uint16_t seq : {10, 11, 12, 13, 99}) {  // 99 was never sent.
    // Payload and timestamp are dummies. The expected payloads below are the 300-byte originals,
    // so the resend finds them by sequence number; 99 has no original and drops out.
    auto packet = AudioPacket(seq, {1}, 0);
    packet->set_redundancy_count(2);
    nack.push_back(std::move(packet));
  }
  auto repacked = red.RepackForResend(std::move(nack));
  // 13 carries 12 and 11 (300 + 312 + 610 + 300 <= 1500); 10 no longer
  // fits and leads a packet of its own.
  ASSERT_EQ(2u, repacked.size());
  // With 12 and 11 packed, adding 10 would come to 300 + 312 + 610 + 300 = 1522, over the 1500
  // budget.
  EXPECT_EQ(13, repacked[0]->SequenceNumber());
  EXPECT_EQ(10, repacked[1]->SequenceNumber());
  // The count is the one set on the requested packet, not the number of blocks now inside: the
  // payload check below finds 10 alone.
  EXPECT_EQ(2, repacked[1]->redundancy_count());
  const std::vector<uint8_t> first = Payload(*repacked[0]);
  // Each redundant block takes 5 + 300 bytes and the primary 1 + 300.
  ASSERT_EQ(2u * 305 + 301, first.size());
  // Byte 4 of a block header is the sequence offset. Offsets 1 and 2 are not in this sender's
  // distance list of 3, 6 and so on, so a resend packs what was asked for regardless of the list.
  EXPECT_EQ(1, first[4]) << "12 is one before 13";
  EXPECT_EQ(2, first[305 + 4]) << "then 11";
  const std::vector<uint8_t> second = Payload(*repacked[1]);
  ASSERT_EQ(301u, second.size()) << "10 alone";
  EXPECT_EQ((std::vector<uint8_t>{kOpus, 10, 10}), std::vector<uint8_t>(second.begin(), second.begin() + 3));
  for (const auto& packet : repacked) EXPECT_EQ(127, packet->PayloadType());
}

// A hand-made RED packet: header, then blocks given as bytes.
std::vector<uint8_t> RedPacket(uint16_t seq, uint32_t timestamp,
                               const std::vector<uint8_t>& blocks) {
  // First byte 0x80 means no extension and no CSRCs, so the blocks start at byte 12. The marker
  // bit is clear.
  std::vector<uint8_t> packet = {0x80, 127, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq),
                                 static_cast<uint8_t>(timestamp >> 24),
                                 static_cast<uint8_t>(timestamp >> 16),
                                 static_cast<uint8_t>(timestamp >> 8), static_cast<uint8_t>(timestamp),
                                 1, 2, 3, 4};
  packet.insert(packet.end(), blocks.begin(), blocks.end());
  return packet;
}

std::vector<uint16_t> Seqs(const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<uint16_t> seqs;
  for (const auto& p : packets) seqs.push_back(static_cast<uint16_t>(p[2] << 8 | p[3]));
  return seqs;
}

TEST(AudioRedReceiverTest, SplitsBlocksAndDeliversEachOnce) {
  const uint8_t r = 0x80 | kOpus;
  AudioRedReceiver receiver;
  std::vector<std::vector<uint8_t>> out;
  // 50 carries 47 (offset 3, 961 x 3) with a chunk between it and the
  // primary: 47, then 50.
  const std::vector<uint8_t> chunk = {0xFD, 0x02, 0x04, 0x03, 0xAB, 0xCD, 0xEE, 0xEE};
  // The redundant block is 5 header bytes and 2 payload bytes. The chunk after it is 8 bytes, as
  // its length field of 3 stands for 2 data bytes.
  std::vector<uint8_t> blocks = {r, 45, 3 << 2, 2, 3, 0xA4, 0x47};
  blocks.insert(blocks.end(), chunk.begin(), chunk.end());
  blocks.insert(blocks.end(), {kOpus, 0x50, 0x50});
  {
    kiv_test::CapturingLogSink log;
    // The temporary packet lives until the end of the full expression, so its pointer holds for
    // the whole call. The receiver keeps no pointer into it; it gives out copies.
    ASSERT_EQ(0, receiver.TakeRedPacket(RedPacket(50, 10000, blocks).data(), 12 + blocks.size(), &out));
    // The primary comes first, as block 0, and 47 is block 1 with timestamp 10000 - 2883. The
    // chunk has no record of its own but counts in red=2. Each record ends in a comma and a space,
    // hence the empty place before red.
    EXPECT_EQ(1, log.CountExact("RecvAudioRed : 111:10000:50:2:0, 111:7117:47:2:1, , red=2"));
  }
  ASSERT_EQ((std::vector<uint16_t>{47, 50}), Seqs(out));
  EXPECT_EQ(14u, out[0].size());
  // The RED type and number are replaced by the block's own.
  EXPECT_EQ((std::vector<uint8_t>{0x80, kOpus, 0, 47}), std::vector<uint8_t>(out[0].begin(), out[0].begin() + 4));
  EXPECT_EQ(10000u - 2883, static_cast<uint32_t>(out[0][4] << 24 | out[0][5] << 16 |
                                                 out[0][6] << 8 | out[0][7]));
  EXPECT_EQ((std::vector<uint8_t>{0xA4, 0x47}), std::vector<uint8_t>(out[0].begin() + 12, out[0].end()));
  EXPECT_EQ(kOpus, out[1][1]);
  EXPECT_EQ((std::vector<uint8_t>{0x50, 0x50}), std::vector<uint8_t>(out[1].begin() + 12, out[1].end()));

  // 51 carries 50 again: only the primary is new.
  const std::vector<uint8_t> again = {r, 15, 1 << 2, 2, 1, 0x50, 0x50, kOpus, 0x51};
  // The redundant block resolves to number 50, timestamp 10961 - 961 = 10000 and length 2, exactly
  // what was recorded for 50, so it is dropped.
  ASSERT_EQ(0, receiver.TakeRedPacket(RedPacket(51, 10961, again).data(), 12 + again.size(), &out));
  EXPECT_EQ(std::vector<uint16_t>{51}, Seqs(out));

  // 53 lost; 54 carries it; then 53 arrives late: nothing new but its
  // own redundant 52.
  const std::vector<uint8_t> late_carrier = {r, 15, 1 << 2, 1, 1, 0x53, kOpus, 0x54};
  ASSERT_EQ(0, receiver.TakeRedPacket(RedPacket(54, 10961 + 3 * 961, late_carrier).data(),
                                      12 + late_carrier.size(), &out));
  EXPECT_EQ((std::vector<uint16_t>{53, 54}), Seqs(out));
  const std::vector<uint8_t> late = {r, 15, 1 << 2, 1, 1, 0x52, kOpus, 0x53};
  // Here the primary is the copy: 53 with timestamp 12883 and length 1 was already delivered out
  // of packet 54. Its redundant 52 has not been seen and still goes out.
  ASSERT_EQ(0, receiver.TakeRedPacket(RedPacket(53, 10961 + 2 * 961, late).data(),
                                      12 + late.size(), &out));
  EXPECT_EQ(std::vector<uint16_t>{52}, Seqs(out));

  // The same number with another length is a different packet: logged,
  // delivered.
  kiv_test::CapturingLogSink log;
  // Same number and timestamp as the delivered 51, but 3 payload bytes instead of 1.
  const std::vector<uint8_t> other = {kOpus, 0x51, 0x51, 0x51};
  ASSERT_EQ(0, receiver.TakeRedPacket(RedPacket(51, 10961, other).data(), 12 + other.size(), &out));
  EXPECT_EQ(std::vector<uint16_t>{51}, Seqs(out));
  EXPECT_TRUE(log.Contains("Audio Red error, recv bad packet, seq:51, ts:10961:10961, len:1:3"));
}

TEST(AudioRedReceiverTest, BadPacketsDeliverNothingAndChangeNothing) {
  const uint8_t r = 0x80 | kOpus;
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    const char* line;
  };
  // 12 + 1489 = 1501 bytes, one more than the receiver accepts.
  std::vector<uint8_t> too_long = RedPacket(9, 9, std::vector<uint8_t>(1489, kOpus));
  // The extension claims one word, so the header would be 12 + 4 + 4 = 20 bytes in a packet of 16.
  std::vector<uint8_t> with_extension = RedPacket(9, 9, {0xBE, 0xDE, 0x00, 0x01});
  with_extension[0] |= 0x10;  // The extension block takes the rest.
  // In the row with the block past the end, the field is 9, so the block needs 14 bytes where 9
  // are left. In the cut row 3 bytes are left for a 5-byte header.
  const Case cases[] = {
      {"over 1500", too_long, "Audio Red error, recv error, total length 1501"},
      {"header only", RedPacket(9, 9, {}), "Audio Red error, recv error, total length 12"},
      {"header over the end", with_extension, "Audio Red error, recv error, total length 16"},
      {"no primary byte left", RedPacket(9, 9, {kOpus}),
       "Audio Red error, recv error, left primary length 0"},
      {"block past the end", RedPacket(9, 9, {r, 0, 4, 9, 1, 1, 2, kOpus, 1}),
       "Audio Red error, recv error, left primary length"},
      {"header of a block cut", RedPacket(9, 9, {r, 0, 4}),
       "Audio Red error, recv error, left primary length"},
  };
  kiv_test::CapturingLogSink log;
  AudioRedReceiver receiver;
  for (const Case& c : cases) {
    // Starts with an entry, so the test sees that a refusal empties the vector and does not merely
    // leave it alone.
    std::vector<std::vector<uint8_t>> out = {{1}};
    // Otherwise a line logged for an earlier row could satisfy this one.
    log.Clear();
    EXPECT_EQ(-1, receiver.TakeRedPacket(c.packet.data(), c.packet.size(), &out)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_TRUE(log.Contains(c.line)) << c.name;
  }
  AudioRedReceiveSummary summary;
  // All rows went through the same receiver, so an empty summary shows that none of them left a
  // record.
  EXPECT_FALSE(receiver.GetReceiveSummary(&summary, 5));
  EXPECT_EQ(5, summary.id);
  EXPECT_TRUE(AudioRedReceiver::IsPlainPacket(RedPacket(1, 1, {}).data()) == false);
  // The marker bit is set here, and the packet must still count as plain.
  EXPECT_TRUE(AudioRedReceiver::IsPlainPacket(std::vector<uint8_t>{0x80, 0x80 | 111}.data()));
}

TEST(AudioRedReceiverTest, SummaryCountsRecordsOverTheSpan) {
  SimulatedClock clock(1000000);
  AudioRedReceiver receiver(&clock);
  std::vector<std::vector<uint8_t>> out;
  // 65530 .. 3 without 65533 and 1: 8 records over a span of 10.
  for (uint16_t seq : {65530, 65531, 65532, 65534, 65535, 0, 2, 3}) {
    const std::vector<uint8_t> primary = {kOpus, 1, 2, 3};
    // The cast makes seq + 6 run from 0 to 9 across the wrap, so timestamps rise steadily from 0
    // to 8640.
    ASSERT_EQ(0, receiver.TakeRedPacket(RedPacket(seq, 960u * static_cast<uint16_t>(seq + 6), primary).data(),
                                        12 + primary.size(), &out));
  }
  AudioRedReceiveSummary summary;
  ASSERT_TRUE(receiver.GetReceiveSummary(&summary, 1));
  EXPECT_EQ(65530, summary.first_sequence_number);
  EXPECT_EQ(3, summary.last_sequence_number);
  EXPECT_EQ(8u, summary.records);
  EXPECT_EQ(8u, summary.primary_blocks);
  // The type byte before the three payload bytes is not counted.
  EXPECT_EQ(3u, summary.average_payload_length);
  EXPECT_EQ(960u * 9, summary.timestamp_span);
  EXPECT_FLOAT_EQ(1.0f - 8.0f / 10.0f, summary.loss_fraction);
  // The first call drained the records, so there is nothing left to report.
  EXPECT_FALSE(receiver.GetReceiveSummary(&summary, 1));
}

// Sender to receiver over a link that loses 30 % of the packets: level 3
// (distances 1, 2, 4) rebuilds almost everything, each packet once and as
// it was sent.
TEST(AudioRedEndToEndTest, ThirtyPercentLossAtLevelThree) {
  const uint64_t seed = 30;
  Random random(seed);
  FixedRedLevel level(3);
  SimulatedClock clock(1000000);
  OrvaneAudioRedImpl red(false, true, &level, &clock);
  AudioRedReceiver receiver(&clock);
  const int kPackets = 3000;
  std::map<uint16_t, std::vector<uint8_t>> sent;
  std::map<uint16_t, int> delivered;
  // 1536 packets on, the numbers pass 65535. The sender packs nothing across that point, so losses
  // right there are not repaired.
  uint16_t seq = 64000;  // Across the wrap.
  int mismatched = 0;
  for (int i = 0; i < kPackets; ++i, ++seq) {
    std::vector<uint8_t> payload(40 + random.Rand(160));
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random.Rand(255));
    auto packet = AudioPacket(seq, payload, 960u * i);
    // Copied before SendAudioRed, which turns this packet into its RED form.
    sent[seq] = Bytes(*packet);
    ASSERT_TRUE(red.SendAudioRed(packet.get()));
    // 20 ms of time for each 960 timestamp ticks, as for audio at 48 kHz.
    clock.AdvanceTimeMilliseconds(20);
    // A lost packet stays in `sent`, so a copy rebuilt from a later packet can be compared with
    // it.
    if (random.Rand(99) < 30) continue;
    std::vector<std::vector<uint8_t>> out;
    ASSERT_EQ(0, receiver.TakeRedPacket(packet->Data(), packet->Size(), &out));
    for (const auto& p : out) {
      const uint16_t s = static_cast<uint16_t>(p[2] << 8 | p[3]);
      ++delivered[s];
      // Compares header and payload byte for byte. A number that was never sent would find an
      // empty entry and count as a mismatch too.
      if (p != sent[s]) ++mismatched;
    }
  }
  int twice = 0;
  for (const auto& d : delivered) twice += d.second > 1;
  RecordProperty("delivered", static_cast<int>(delivered.size()));
  // Packet n is also carried by n + 1, n + 2 and n + 4. It is gone only if all four are lost,
  // about 0.3^4 = 0.8 %, or some 24 of 3000; the limit allows 60.
  EXPECT_GE(delivered.size(), static_cast<size_t>(kPackets * 0.98)) << "seed " << seed;
  // Up to four copies of a packet can arrive, and just one may come out.
  EXPECT_EQ(0, twice);
  EXPECT_EQ(0, mismatched);
  AudioRedReceiveSummary summary;
  // The run lasts 60 simulated seconds without a drain, so the oldest records have been dropped
  // and the loss is that of the newest stretch.
  ASSERT_TRUE(receiver.GetReceiveSummary(&summary, 0));
  EXPECT_LT(summary.loss_fraction, 0.02f);
}

}  // namespace
}  // namespace webrtc
