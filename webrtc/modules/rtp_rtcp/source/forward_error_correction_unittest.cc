/*
 * Exercises both wire forms of the XOR erasure code, ULPFEC and FlexFEC, by encoding blocks of
 * media packets, withholding or altering some of them, and checking what the decoder rebuilds. A
 * typical test makes a block, copies the encoder's output with EncodeBlock, wraps the surviving
 * packets as arrivals and passes them to DecodeFec. That call consumes the received list, so one
 * list can be refilled for the next call, while the recovered list carries decoder state and has
 * to stay with its decoder. Header tests read the encoded bytes directly, and a death test runs
 * the payload step on its own.
 */
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

#include <string.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/fec_test_helper.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_header_reader_writer.h"

namespace webrtc {
namespace {

using test::Bytes;
using test::Consecutive;
using test::FecPacketMaker;
using test::Received;
using test::ReceivedMedia;
using Fec = ForwardErrorCorrection;

constexpr uint32_t kMediaSsrc = 0x11223344;
// Only FlexFEC has a stream of its own; the ULPFEC packets in these tests arrive on the media SSRC
// and share its sequence numbers.
constexpr uint32_t kFlexfecSsrc = 0x55667788;

enum class Form { kUlpfec, kFlexfec };

// Serves for encoders and decoders alike. For FlexFEC the FEC stream's SSRC comes first and the
// protected media SSRC second; both are plain integers, so swapping them would still compile.
std::unique_ptr<Fec> Create(Form form) {
  return form == Form::kUlpfec ? Fec::CreateUlpfec(kMediaSsrc)
                               : Fec::CreateFlexfec(kFlexfecSsrc, kMediaSsrc);
}

// Copies of the FEC packets: the encoder reuses its buffers.
std::vector<std::vector<uint8_t>> EncodeBlock(Fec* fec, const Fec::PacketList& block,
                                              uint8_t factor,
                                              FecMaskType mask_type = kFecMaskRandom) {
  std::list<Fec::Packet*> fec_packets;
  // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
  // returns a value. After a failure the caller gets whatever was appended, which is why the tests
  // check the size before indexing.
  EXPECT_EQ(0, fec->EncodeFec(block, factor, 0, false, mask_type, &fec_packets));
  std::vector<std::vector<uint8_t>> copies;
  for (const Fec::Packet* p : fec_packets) copies.push_back(Bytes(*p));
  return copies;
}

// What an FEC packet looks like on arrival: inside RED on the media SSRC
// (numbered after the block), or on the FlexFEC stream.
std::unique_ptr<Fec::ReceivedPacket> ReceivedBytes(Form form, const std::vector<uint8_t>& bytes,
                                                   uint16_t seq) {
  // The FEC flag, not the SSRC, tells the decoder what this is: for ULPFEC the SSRC is the same as
  // that of the media packets.
  return Received(form == Form::kUlpfec ? kMediaSsrc : kFlexfecSsrc, seq, true, bytes.data(),
                  bytes.size());
}

// Keeps the list's own sequence order, so a test can compare against a plain vector, whatever
// order the packets were rebuilt in. Packets that simply arrived are left out.
std::vector<uint16_t> RecoveredSeqs(const Fec::RecoveredPacketList& recovered) {
  std::vector<uint16_t> seqs;
  for (const auto& r : recovered) {
    if (r->was_recovered) seqs.push_back(r->seq_num);
  }
  return seqs;
}

// The pointer is borrowed from the list and dies with its entry. Arrived packets match as well as
// rebuilt ones, so a test that cares must look at was_recovered.
const Fec::RecoveredPacket* Find(const Fec::RecoveredPacketList& list, uint16_t seq) {
  for (const auto& r : list) {
    if (r->seq_num == seq) return r.get();
  }
  return nullptr;
}

TEST(ForwardErrorCorrectionTest, NumFecPacketsRoundsAndKeepsAtLeastOne) {
  struct Case {
    int media;
    int factor;
    int expected;
  };
  // Worked through (n x factor + 128) >> 8: 10 x 51 gives 638 >> 8 = 2; 10 x 1 gives 138 >> 8 = 0,
  // raised to 1; 5 x 128 gives 768 >> 8 = 3, so an exact half rounds up. Factor 255 with 48
  // packets gives 12368 >> 8 = 48, the maximum.
  const Case cases[] = {{10, 51, 2}, {10, 1, 1}, {10, 0, 0}, {1, 255, 1}, {48, 255, 48},
                        {4, 64, 1},  {5, 128, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Fec::NumFecPackets(c.media, c.factor)) << c.media << " x " << c.factor;
}

TEST(ForwardErrorCorrectionTest, GapsBecomeZeroColumnsInTheWrittenMask) {
  FecPacketMaker maker(1);
  auto fec = Fec::CreateUlpfec(0);
  const auto block = maker.Block(kMediaSsrc, {100, 101, 103, 104});
  // Factor 1 is the usual way here to get exactly one FEC packet: 4 x 1 + 128 is below 256, so the
  // result 0 is raised to 1. That packet covers the whole block.
  const auto packets = EncodeBlock(fec.get(), block, 1);
  ASSERT_EQ(1u, packets.size());
  const std::vector<uint8_t>& p = packets[0];
  EXPECT_EQ(0, p[0] & 0xc0) << "E and L clear: 2-byte mask";
  EXPECT_EQ(100, (p[2] << 8) | p[3]) << "sequence number base";
  // Bit 7 stands for the base number 100, bit 6 for 101 and so on. The absent 102 leaves a zero in
  // the third place: 1101 1000 is 0xd8.
  EXPECT_EQ(0xd8, p[12]) << "11011";
  EXPECT_EQ(0x00, p[13]);
  // The FEC payload is as long as the longest media payload, counted without the 12-byte RTP
  // header. In front of it sit 14 bytes, the last four being the protection length (bytes 10 and
  // 11) and the 2-byte mask.
  size_t longest = 0;
  for (const auto& m : block) longest = std::max(longest, m->length - 12);
  EXPECT_EQ(14 + longest, p.size());
  EXPECT_EQ(p.size() - 14, static_cast<size_t>((p[10] << 8) | p[11]));
}

TEST(ForwardErrorCorrectionTest, RefusesBlocksItCannotProtect) {
  FecPacketMaker maker(2);
  kiv_test::CapturingLogSink log;
  struct Case {
    const char* name;
    Fec::PacketList block;
    const char* line;
  };
  std::vector<Case> cases;
  // Three packets only, but 1000 to 1048 inclusive is 49 numbers, one more than a mask can span. A
  // null line means the log is not checked for that case.
  cases.push_back({"49-number span", maker.Block(kMediaSsrc, {1000, 1010, 1048}), nullptr});
  cases.push_back({"49 packets", maker.Block(kMediaSsrc, Consecutive(7, 49), 10, 20),
                   "Can't protect 49 media packets per frame. Max is 48."});
  cases.push_back({"out of order", maker.Block(kMediaSsrc, {5, 7, 6}), nullptr});
  Fec::PacketList short_block = maker.Block(kMediaSsrc, {1, 2});
  // One byte less than the fixed RTP header. Only the length field changes; the buffer behind it
  // keeps its size.
  short_block.back()->length = 11;
  cases.push_back({"short", std::move(short_block), "Media packet 11 bytes is smaller than RTP header."});
  // Fits the fatal checks of the XOR step only after this refusal.
  Fec::PacketList long_block = maker.Block(kMediaSsrc, {1, 2});
  // A payload of 1500 - 12 = 1488 bytes plus even the smallest FEC header, 14 bytes, makes 1502,
  // which exceeds the 1500-byte packet buffer.
  long_block.back()->length = 1500;
  cases.push_back({"too long", std::move(long_block), "does not fit an FEC packet."});
  for (const Form form : {Form::kUlpfec, Form::kFlexfec}) {
    for (const Case& c : cases) {
      auto fec = Create(form);
      std::list<Fec::Packet*> fec_packets;
      log.Clear();
      // Factor 255 asks for at least one FEC packet in each case, so an empty list afterwards
      // comes from the refusal and not from a request for none.
      EXPECT_EQ(-1, fec->EncodeFec(c.block, 255, 0, false, kFecMaskRandom, &fec_packets)) << c.name;
      EXPECT_TRUE(fec_packets.empty()) << c.name;
      if (c.line) {
        EXPECT_TRUE(log.Contains(c.line)) << c.name;
      }
    }
  }
}

TEST(ForwardErrorCorrectionTest, HeaderSizeFollowsTheMaskBitsInEachForm) {
  FecPacketMaker maker(3);
  struct Case {
    Form form;
    size_t packets;
    size_t header_size;
  };
  // 17 packets: the 6-byte ULPFEC mask with L; in FlexFEC bit 16 is set and
  // bits 46-47 clear, so K1 ends the mask. 48 packets need K2.
  const Case cases[] = {{Form::kUlpfec, 16, 14}, {Form::kUlpfec, 17, 18},
                        {Form::kFlexfec, 15, 20}, {Form::kFlexfec, 16, 24},
                        {Form::kFlexfec, 17, 24}, {Form::kFlexfec, 48, 32}};
  // The FlexFEC mask grows in three steps, each led by a K bit: 15 mask bits at byte 18, 31 more
  // at byte 20, the rest from byte 24. Hence 15 packets fit a 20-byte header, 16 need 24 bytes,
  // and 48 exceed 15 + 31 = 46 and need 32.
  for (const Case& c : cases) {
    auto fec = Create(c.form);
    // Equal 100-byte payloads make the packet size minus 100 the header size, whatever the mask
    // covers.
    const auto block = maker.Block(kMediaSsrc, Consecutive(500, c.packets), 100, 100);
    const auto packets = EncodeBlock(fec.get(), block, 1);
    ASSERT_EQ(1u, packets.size());
    const std::vector<uint8_t>& p = packets[0];
    EXPECT_EQ(c.header_size + 100, p.size()) << c.packets;
    if (c.form == Form::kUlpfec) {
      EXPECT_EQ(c.header_size == 18 ? 0x40 : 0x00, p[0] & 0xc0) << c.packets;
      continue;
    }
    EXPECT_EQ(0, p[0] & 0xc0) << "R and F clear";
    EXPECT_EQ(1, p[8]) << "one SSRC";
    EXPECT_EQ(kMediaSsrc, ByteReader<uint32_t>::ReadBigEndian(&p[12]));
    EXPECT_EQ(500, ByteReader<uint16_t>::ReadBigEndian(&p[16]));
    EXPECT_EQ(c.header_size == 20, (p[18] & 0x80) != 0) << "K0, " << c.packets;
    // With a 20-byte header, byte 20 is already payload, so the K1 bit may be looked at only when
    // the header goes further.
    if (c.header_size >= 24) {
      EXPECT_EQ(c.header_size == 24, (p[20] & 0x80) != 0) << "K1";
    }
    if (c.header_size == 32) {
      // An exact match: K2 is the top bit, the two bits after it are packets 46 and 47, and the
      // remaining five must be zero.
      EXPECT_EQ(0x80 | 0x60, p[24]) << "K2 and bits 46-47";
    }
  }
}

TEST(ForwardErrorCorrectionTest, OneLossIsRebuiltTwoNeedASecondFecPacket) {
  for (const Form form : {Form::kUlpfec, Form::kFlexfec}) {
    SCOPED_TRACE(form == Form::kUlpfec ? "ULPFEC" : "FlexFEC");
    FecPacketMaker maker(4);
    auto encoder = Create(form);
    const auto block = maker.Block(kMediaSsrc, Consecutive(200, 4));
    // Set before encoding, so that both bits enter the header recovery fields. In the first half
    // 203 arrives and its bits must cancel out of the rebuilt 201; in the second half 203 itself
    // is rebuilt and must get them back.
    block.back()->data[1] |= 0x80;  // The frame's marker is rebuilt too.
    block.back()->data[0] |= 0x20;  // And its padding bit.
    const auto one = EncodeBlock(encoder.get(), block, 1);
    ASSERT_EQ(1u, one.size());

    auto decoder = Create(form);
    Fec::RecoveredPacketList recovered;
    Fec::ReceivedPacketList received;
    auto it = block.begin();
    received.push_back(ReceivedMedia(**it++));
    ++it;  // 201 lost
    received.push_back(ReceivedMedia(**it++));
    received.push_back(ReceivedMedia(**it++));
    received.push_back(ReceivedBytes(form, one[0], 300));
    EXPECT_EQ(0, decoder->DecodeFec(&received, &recovered));
    EXPECT_TRUE(received.empty());
    ASSERT_EQ(std::vector<uint16_t>{201}, RecoveredSeqs(recovered));
    const Fec::RecoveredPacket* rebuilt = Find(recovered, 201);
    // The decoder leaves this flag clear on a rebuilt packet; it marks packets already handed on.
    EXPECT_FALSE(rebuilt->returned);
    EXPECT_EQ(kMediaSsrc, rebuilt->ssrc);
    EXPECT_EQ(Bytes(**std::next(block.begin())), Bytes(*rebuilt->pkt)) << "sequence, SSRC, length, V 2";

    // The last packet too, from a second block: two losses under one FEC
    // packet wait for another.
    const auto two = EncodeBlock(encoder.get(), block, 128);
    // 4 x 128 + 128 = 640, and 640 >> 8 = 2.
    ASSERT_EQ(2u, two.size());
    auto second = Create(form);
    // The list still holds all four packets from the first decoder. Left in place, it would make
    // 201 and 203 look known to the new one.
    recovered.clear();
    received.push_back(ReceivedMedia(*block.front()));
    received.push_back(ReceivedMedia(**std::next(block.begin(), 2)));
    // The second row covers 201 and 203; the first 200, 202 and 203.
    received.push_back(ReceivedBytes(form, two[1], 401));
    second->DecodeFec(&received, &recovered);
    EXPECT_TRUE(RecoveredSeqs(recovered).empty());
    EXPECT_EQ(1u, second->NumReceivedFecPackets());
    received.push_back(ReceivedBytes(form, two[0], 400));
    // Recovery has to chain within this one call. The first row lacks only 203 and rebuilds it;
    // that leaves the waiting second row lacking only 201, which can then be rebuilt too.
    second->DecodeFec(&received, &recovered);
    ASSERT_EQ((std::vector<uint16_t>{201, 203}), RecoveredSeqs(recovered));
    EXPECT_EQ(Bytes(*block.back()), Bytes(*Find(recovered, 203)->pkt));
    EXPECT_EQ(0u, second->NumReceivedFecPackets()) << "used FEC packets are dropped";
  }
}

// Every table row covers each packet at least once, so any single loss in
// any block is rebuilt, whatever its shape.
TEST(ForwardErrorCorrectionTest, AnySingleLossOfRandomBlocksIsRebuilt) {
  // Fixed, so a failing round can be repeated; the failure message prints the seed with the round
  // number.
  const uint64_t seed = 20261216;
  FecPacketMaker maker(seed);
  Random& random = *maker.random();
  for (int round = 0; round < 400; ++round) {
    const Form form = round % 2 ? Form::kUlpfec : Form::kFlexfec;
    const size_t n = random.Rand(1, 48);
    // Starts at 1 because factor 0 would produce no FEC packet and nothing could be rebuilt.
    const uint8_t factor = static_cast<uint8_t>(random.Rand(1, 255));
    const FecMaskType type = random.Rand(1) ? kFecMaskBursty : kFecMaskRandom;
    std::vector<uint16_t> seqs;
    uint16_t seq = static_cast<uint16_t>(random.Rand(0xffff));
    const uint16_t first = seq;
    for (size_t i = 0; i < n; ++i) {
      seqs.push_back(seq);
      // About one step in ten may skip up to two numbers, so the blocks also exercise masks with
      // zero columns.
      seq = static_cast<uint16_t>(seq + 1 + (random.Rand(9) == 0 ? random.Rand(2) : 0));
      // The 16-bit difference keeps working across the wrap: from 65530 to 4 it is 10. Stopping at
      // 48 keeps the last number at most 47 past the first, the widest span the encoder accepts.
      // The block may therefore end up shorter than n, so later steps use the size of seqs.
      if (static_cast<uint16_t>(seq - first) >= 48) break;
    }
    const auto block = maker.Block(kMediaSsrc, seqs, 1, 1200);
    auto encoder = Create(form);
    const auto fec_packets = EncodeBlock(encoder.get(), block, factor, type);
    ASSERT_FALSE(fec_packets.empty());
    const size_t lost = random.Rand(static_cast<uint32_t>(seqs.size() - 1));
    auto decoder = Create(form);
    Fec::ReceivedPacketList received;
    Fec::RecoveredPacketList recovered;
    size_t index = 0;
    for (const auto& media : block) {
      if (index++ != lost) received.push_back(ReceivedMedia(*media));
    }
    // After the loop seq lies beyond the last media number. ULPFEC shares the media numbering, so
    // the FEC packets must not reuse a number of the block.
    for (size_t i = 0; i < fec_packets.size(); ++i)
      received.push_back(ReceivedBytes(form, fec_packets[i], static_cast<uint16_t>(seq + i)));
    decoder->DecodeFec(&received, &recovered);
    const Fec::RecoveredPacket* rebuilt = Find(recovered, seqs[lost]);
    // The null test comes first because Find returns null for a packet that was not rebuilt. The
    // flag then shows it came from recovery and not from an arrival.
    ASSERT_TRUE(rebuilt != nullptr && rebuilt->was_recovered)
        << "seed " << seed << " round " << round << " n " << seqs.size() << " lost " << lost;
    EXPECT_EQ(Bytes(**std::next(block.begin(), lost)), Bytes(*rebuilt->pkt)) << round;
  }
}

TEST(ForwardErrorCorrectionTest, DuplicatesChangeNothing) {
  FecPacketMaker maker(5);
  auto encoder = Create(Form::kUlpfec);
  const auto block = maker.Block(kMediaSsrc, Consecutive(10, 6));
  const auto fec_packets = EncodeBlock(encoder.get(), block, 100);
  // 6 x 100 + 128 = 728, and 728 >> 8 = 2. Only the first of the two is delivered below.
  ASSERT_EQ(2u, fec_packets.size());
  auto decoder = Create(Form::kUlpfec);
  Fec::ReceivedPacketList received;
  Fec::RecoveredPacketList recovered;
  // Two packets lost, so the FEC packets wait.
  received.push_back(ReceivedMedia(*block.front()));
  received.push_back(ReceivedBytes(Form::kUlpfec, fec_packets[0], 20));
  decoder->DecodeFec(&received, &recovered);
  ASSERT_EQ(1u, recovered.size());
  const size_t waiting = decoder->NumReceivedFecPackets();
  ASSERT_EQ(1u, waiting);
  received.push_back(ReceivedMedia(*block.front()));
  // Same SSRC and same number 20 as before, which is what makes it a duplicate; under a new number
  // it would be a different FEC packet.
  received.push_back(ReceivedBytes(Form::kUlpfec, fec_packets[0], 20));
  decoder->DecodeFec(&received, &recovered);
  EXPECT_EQ(1u, recovered.size());
  EXPECT_EQ(waiting, decoder->NumReceivedFecPackets());
}

// A full recovered list and a packet far ahead: the old state is useless.
// Across the wrap the distance is the short way round.
TEST(ForwardErrorCorrectionTest, BigGapResetsBothListsButTheWrapIsNoGap) {
  struct Case {
    uint16_t first;
    uint16_t next;
    bool reset;
  };
  // Distances from the newest packet held: 1047 to 1107 is 60, a reset. The list from 65488 ends
  // at 65535, so 5 is only 6 ahead and must not reset, while 49 is 50 ahead and must.
  const Case cases[] = {{1000, 1047 + 60, true}, {65488, 5, false}, {65488, 49, true}};
  for (const Case& c : cases) {
    FecPacketMaker maker(6);
    kiv_test::CapturingLogSink log;
    auto decoder = Create(Form::kUlpfec);
    Fec::ReceivedPacketList received;
    Fec::RecoveredPacketList recovered;
    for (uint16_t seq : Consecutive(c.first, 48)) received.push_back(ReceivedMedia(*maker.Media(kMediaSsrc, seq, 20)));
    // An FEC packet of the next block waiting for two of its packets.
    const auto next_block = maker.Block(kMediaSsrc, Consecutive(static_cast<uint16_t>(c.first + 48), 3));
    auto encoder = Create(Form::kUlpfec);
    const auto fec_packets = EncodeBlock(encoder.get(), next_block, 1);
    received.push_back(ReceivedBytes(Form::kUlpfec, fec_packets[0], static_cast<uint16_t>(c.first + 60)));
    decoder->DecodeFec(&received, &recovered);
    ASSERT_EQ(48u, recovered.size());
    ASSERT_EQ(1u, decoder->NumReceivedFecPackets());
    received.push_back(ReceivedMedia(*maker.Media(kMediaSsrc, c.next, 20)));
    decoder->DecodeFec(&received, &recovered);
    EXPECT_EQ(c.reset, log.Contains("Big gap in media/ULPFEC sequence numbers.")) << c.next;
    // After a reset only the new packet remains. Without one the list was full, so adding a packet
    // pushes an old one out and the size stays 48.
    EXPECT_EQ(c.reset ? 1u : 48u, recovered.size()) << c.next;
    // In the case without a reset, packet 5 is not in the waiting FEC packet's block, so that
    // packet is neither used up nor dropped.
    EXPECT_EQ(c.reset ? 0u : 1u, decoder->NumReceivedFecPackets()) << c.next;
  }
}

// FEC packets just before the wrap stay when a packet just after it comes,
// and the loss that straddles it is rebuilt.
TEST(ForwardErrorCorrectionTest, LossAcrossTheWrapIsRebuilt) {
  for (const Form form : {Form::kUlpfec, Form::kFlexfec}) {
    FecPacketMaker maker(7);
    const auto block = maker.Block(kMediaSsrc, Consecutive(65533, 6));  // 65533 .. 2
    auto encoder = Create(form);
    const auto fec_packets = EncodeBlock(encoder.get(), block, 80);
    // 6 x 80 + 128 = 608, and 608 >> 8 = 2: two FEC packets for the two losses.
    ASSERT_EQ(2u, fec_packets.size());
    auto decoder = Create(form);
    Fec::ReceivedPacketList received;
    Fec::RecoveredPacketList recovered;
    // The FEC stream numbers near the wrap as well.
    received.push_back(ReceivedBytes(form, fec_packets[0], 65530));
    received.push_back(ReceivedBytes(form, fec_packets[1], 65531));
    // Decoded before any media, so both FEC packets have to wait. Each media packet then comes in
    // a call of its own, which checks that a late arrival is passed on to FEC packets already
    // held.
    decoder->DecodeFec(&received, &recovered);
    auto it = block.begin();
    for (int i = 0; i < 6; ++i, ++it) {
      if (i == 3 || i == 5) continue;  // 0 and 2 lost
      received.push_back(ReceivedMedia(**it));
      decoder->DecodeFec(&received, &recovered);
    }
    ASSERT_EQ((std::vector<uint16_t>{0, 2}), RecoveredSeqs(recovered));
    EXPECT_EQ(Bytes(**std::next(block.begin(), 3)), Bytes(*Find(recovered, 0)->pkt));
  }
}

TEST(ForwardErrorCorrectionTest, BadFecPacketsAreDroppedWithTheirLine) {
  FecPacketMaker maker(8);
  const auto block = maker.Block(kMediaSsrc, Consecutive(40, 3), 30, 30);
  auto encoder = Create(Form::kFlexfec);
  const std::vector<uint8_t> good = EncodeBlock(encoder.get(), block, 1)[0];
  // Three packets fit the 15-bit mask, hence the 20-byte header; the 20 packets below need the
  // 24-byte one. The truncation cases depend on these two sizes.
  ASSERT_EQ(20u + 30, good.size());
  auto encoder6 = Create(Form::kFlexfec);
  const std::vector<uint8_t> good24 =
      EncodeBlock(encoder6.get(), maker.Block(kMediaSsrc, Consecutive(40, 20), 30, 30), 1)[0];
  ASSERT_EQ(24u + 30, good24.size());

  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    const char* line;  // Null: dropped without a line.
  };
  std::vector<Case> cases;
  // Takes the packet by value, so each case alters its own copy and the good one stays intact for
  // the control at the end.
  auto with = [](std::vector<uint8_t> p, size_t byte, uint8_t value) {
    p[byte] = value;
    return p;
  };
  cases.push_back({"R", with(good, 0, good[0] | 0x80),
                   "FlexFEC packet with retransmission bit set. We do not yet support this, thus "
                   "discarding the packet."});
  cases.push_back({"F", with(good, 0, good[0] | 0x40),
                   "FlexFEC packet with inflexible generator matrix. We do not yet support this, "
                   "thus discarding packet."});
  cases.push_back({"2 SSRCs", with(good, 8, 2),
                   "FlexFEC packet protecting multiple media SSRCs. We do not yet support this, "
                   "thus discarding packet."});
  cases.push_back({"18 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 18),
                   "Discarding truncated FlexFEC packet."});
  cases.push_back({"19 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 19),
                   "Discarding truncated FlexFEC packet."});
  cases.push_back({"K0 clear, 23 bytes", std::vector<uint8_t>(good24.begin(), good24.begin() + 23),
                   nullptr});
  // Clearing K1 announces a further mask part, so the header now claims 32 bytes. Cut to 31 bytes
  // it is one short; at full length it reaches the K2 check instead.
  std::vector<uint8_t> k2 = with(good24, 20, good24[20] & 0x7f);
  cases.push_back({"K1 clear, 31 bytes", std::vector<uint8_t>(k2.begin(), k2.begin() + 31),
                   "Discarding truncated FlexFEC packet."});
  cases.push_back({"K2 clear", with(k2, 24, 0), "Discarding FlexFEC packet with malformed header."});
  // Byte 15 is the last byte of the protected SSRC at bytes 12 to 15, so one flipped bit names
  // another stream.
  cases.push_back({"other SSRC", with(good, 15, good[15] ^ 1),
                   "Received FEC packet is protecting an unknown media SSRC; dropping."});
  // 0x80 keeps K0 set, so the mask still ends after two bytes and only its 15 packet bits are
  // zero.
  std::vector<uint8_t> zero_mask = with(good, 18, 0x80);
  zero_mask[19] = 0;
  cases.push_back({"zero mask", zero_mask, "Received FEC packet has an all-zero packet mask."});

  kiv_test::CapturingLogSink log;
  for (const Case& c : cases) {
    auto decoder = Create(Form::kFlexfec);
    Fec::ReceivedPacketList received;
    Fec::RecoveredPacketList recovered;
    received.push_back(ReceivedBytes(Form::kFlexfec, c.packet, 9));
    received.push_back(ReceivedMedia(*block.front()));  // Two lost: the packet would wait.
    log.Clear();
    decoder->DecodeFec(&received, &recovered);
    EXPECT_EQ(0u, decoder->NumReceivedFecPackets()) << c.name;
    if (c.line) {
      EXPECT_EQ(1, log.Count(c.line)) << c.name;
    }
  }
  // The untouched packets are kept.
  for (const auto& p : {good, good24}) {
    auto decoder = Create(Form::kFlexfec);
    Fec::ReceivedPacketList received;
    Fec::RecoveredPacketList recovered;
    received.push_back(ReceivedBytes(Form::kFlexfec, p, 9));
    decoder->DecodeFec(&received, &recovered);
    EXPECT_EQ(1u, decoder->NumReceivedFecPackets());
  }
}

// A ULPFEC packet is always read, whatever its length: one shorter than its
// header is refused by the rebuild that needs it.
TEST(ForwardErrorCorrectionTest, RebuildRefusesShortPacketsAndLengthsBeyondAnIpPacket) {
  FecPacketMaker maker(9);
  kiv_test::CapturingLogSink log;
  const auto block = maker.Block(kMediaSsrc, Consecutive(1, 2), 50, 50);
  auto encoder = Create(Form::kUlpfec);
  const std::vector<uint8_t> fec_packet = EncodeBlock(encoder.get(), block, 1)[0];
  ASSERT_EQ(14u + 50, fec_packet.size());
  struct Case {
    const char* name;
    size_t length;  // of the FEC packet as received
    size_t byte;
    uint8_t value;  // XORed into `byte`
    const char* line;
  };
  // XORing 0x06 into a high byte adds 0x0600 = 1536 to a field holding 50, giving 1586. As a
  // protection length that exceeds the 50 payload bytes present; as a recovered length it exceeds
  // the 1488 limit.
  const Case cases[] = {
      {"protection length", fec_packet.size(), 10, 0x06,
       "Incorrect protection length, dropping FEC packet."},
      {"length recovery", fec_packet.size(), 8, 0x06,
       "The recovered packet had a length larger than a typical IP packet, and is thus dropped."},
      // The mask's second byte lies past the end: read as 0, as sent.
      {"13 bytes", 13, 0, 0,
       "The FEC packet is truncated: it does not contain enough room for its own header."},
      {"empty", 0, 0, 0, "Received FEC packet has an all-zero packet mask."},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = fec_packet;
    bad[c.byte] = static_cast<uint8_t>(bad[c.byte] ^ c.value);
    auto decoder = Create(Form::kUlpfec);
    Fec::ReceivedPacketList received;
    Fec::RecoveredPacketList recovered;
    // One of the two packets arrives, so only one is missing and the rebuild is tried in this very
    // call.
    received.push_back(ReceivedMedia(*block.front()));
    // The cut is made by the length passed here; the vector itself keeps its full size, so the XOR
    // above has a valid byte to work on even for the empty case.
    received.push_back(Received(kMediaSsrc, 3, true, bad.data(), c.length));
    log.Clear();
    decoder->DecodeFec(&received, &recovered);
    EXPECT_TRUE(RecoveredSeqs(recovered).empty()) << c.name;
    // A failed rebuild also removes the FEC packet, so it is not tried again on later calls.
    EXPECT_EQ(0u, decoder->NumReceivedFecPackets()) << c.name;
    EXPECT_EQ(1, log.Count(c.line)) << c.name;
  }
}

// The payload step alone, on blocks the encoder refuses before it.
class PayloadStep : public Fec {
 public:
  // The base constructor and the payload step are both protected, so a derived class is needed to
  // reach them. The ULPFEC pair fixes the smallest header, 14 bytes, which the second case below
  // relies on.
  PayloadStep()
      : Fec(std::make_unique<UlpfecHeaderParser>(), std::make_unique<UlpfecHeaderBuilder>(),
            kMediaSsrc) {}
  using Fec::GenerateFecPayloads;
};

TEST(ForwardErrorCorrectionDeathTest, PayloadStepStopsOnPacketsBeyondTheBuffer) {
  FecPacketMaker maker(10);
  struct Case {
    size_t length;  // of the first media packet
    const char* check;
  };
  // With 1501 the payload is 1489 and 12 + 1489 overruns the 1500-byte source. With 1500 the
  // source just fits, 12 + 1488, but the destination starts behind the FEC header, and 14 + 1488 =
  // 1502 overruns it. The patterns are regular expressions, hence the escapes.
  const Case cases[] = {
      {1501, "kRtpHeaderSize \\+ payload_length <= sizeof\\(src.data\\)"},
      {1500, "dst_offset \\+ payload_length <= sizeof\\(dst->data\\)"},
  };
  for (const Case& c : cases) {
    PayloadStep fec;
    const auto block = maker.Block(kMediaSsrc, Consecutive(1, 2));
    // Has to run first and with valid lengths: it leaves the packet masks in the instance, and the
    // payload step reads them. The length is raised only afterwards, since EncodeFec would refuse
    // it.
    EncodeBlock(&fec, block, 255);  // The masks of a two-packet block.
    block.front()->length = c.length;
    EXPECT_DEATH(fec.GenerateFecPayloads(block, 1), c.check) << c.length;
  }
}

}  // namespace
}  // namespace webrtc
