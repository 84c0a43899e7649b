/*
 * Checks a Reed-Solomon coder for RTP packets from both ends: the bytes that protection writes and
 * what a receiver rebuilds from them. The format tests protect media through Encoder and compare
 * the result with headers, symbols and CRCs worked out here from raw bytes. The decoder tests feed
 * such packets into the fixture's Receiver, where arrival order matters, and read back a list:
 * empty when no block goes on to decoding, 0 for a block still short of packets, 1 for one that is
 * done. Offsets written h count from the end of the FEC packet's RTP header, 24 bytes with the
 * picture extension and 12 without.
 */
#include "webrtc/modules/rtp_rtcp/source/rs_forward_error_correction.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_test_packets.h"
#include "webrtc/rtc_base/crc16.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

using rsfec_test::kFecPayloadType;
using rsfec_test::kPictureIdExtensionId;
using rsfec_test::kSsrc;
using rsfec_test::MediaBlock;
using rsfec_test::MediaFields;
using rsfec_test::Receiver;

// Sending side of the tests: a coder set up with the picture extension and payload types before
// its first block, plus the FEC packets of the latest Protect call.
class Encoder {
 public:
  Encoder() {
    coder_.RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
    coder_.SetPayloadTypes(rsfec_test::kRedPayloadType, kFecPayloadType);
  }
  // Returns the coder's result, 0 for a protected block and -1 for a refused one. Clearing the
  // list first means that it describes this block alone, so one Encoder can serve many blocks in
  // turn. The sent value shows up in the low bits of the flag byte at h + 5.
  int Protect(const MediaBlock& block, int m, int sent = 1) {
    fec_.clear();
    return coder_.ProtectPackets(block.packets(), m, &fec_, sent);
  }
  // Copies the packet out, so a test can alter bytes without touching the coder's own packet and
  // can keep them past the next Protect. The index must be below fec().size(), since the iterator
  // is advanced unchecked.
  std::vector<uint8_t> Fec(size_t i) const {
    auto it = fec_.begin();
    std::advance(it, i);
    return std::vector<uint8_t>((*it)->data, (*it)->data + (*it)->length);
  }
  const std::list<RsfecPacket*>& fec() const { return fec_; }

 private:
  RsForwardErrorCorrection coder_;
  std::list<RsfecPacket*> fec_;
};

// Builds one frame's worth of packet fields: a shared timestamp, and the marker on the last packet
// only. The list of numbers must not be empty, because back() is used on the result.
std::vector<MediaFields> Sequence(std::vector<uint16_t> numbers, bool picture_id = true) {
  std::vector<MediaFields> fields_list;
  for (uint16_t n : numbers) {
    MediaFields fields{n};
    fields.timestamp = 90000;
    fields.picture_id = picture_id;
    fields.tid = 1;
    // Different lengths make the shorter symbols need zero padding: 10, 11 and 14 give payloads of
    // 79, 92 and 40 bytes.
    fields.payload_size = 40 + (n % 7) * 13;  // odd and even lengths
    fields_list.push_back(fields);
  }
  fields_list.back().marker = true;
  return fields_list;
}

// The cast wraps at 16 bits, so Range(65530, 12) gives 65530 to 65535 and then 0 to 5.
std::vector<uint16_t> Range(uint16_t first, int count, int step = 1) {
  std::vector<uint16_t> numbers;
  for (int i = 0; i < count; ++i)
    numbers.push_back(static_cast<uint16_t>(first + i * step));
  return numbers;
}

// The media symbol of a packet as the format defines it.
std::vector<uint8_t> Symbol(const std::vector<uint8_t>& packet, uint16_t seq_end) {
  // Bit 0x10 is the RTP extension flag. Test packets with it carry a 12-byte fixed header, 4 bytes
  // of extension header and 8 bytes of extension data, hence 24.
  const size_t header = (packet[0] & 0x10) ? 24 : 12;
  std::vector<uint8_t> s(32, 0);
  s[0] = packet[1];
  // The symbol holds the distance back from the block's last sequence number, not the number
  // itself: with an end of 14, packet 11 gives 3. The cast keeps this right across the 16-bit
  // wrap.
  const uint16_t back = static_cast<uint16_t>(seq_end - ((packet[2] << 8) | packet[3]));
  s[1] = back >> 8;
  s[2] = back & 0xFF;
  std::copy(packet.begin() + 4, packet.begin() + 8, s.begin() + 3);
  // Bytes 17 to 22 are the six data bytes of the picture element, after its id and length byte at
  // 16. Without the extension symbol bytes 7 to 12 stay zero, as bytes 13 to 31 do in both cases.
  if (header == 24)
    std::copy(packet.begin() + 17, packet.begin() + 23, s.begin() + 7);
  s.insert(s.end(), packet.begin() + header, packet.end());
  return s;
}

std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// The bytes the CRC covers, in order.
std::vector<uint8_t> CrcCovered(const std::vector<uint8_t>& fec, size_t h, size_t mask_size) {
  // Starts with the RTP timestamp, then m and the index at h. The two base bytes at h + 2 are left
  // out, so the base can be rewritten without a new CRC; k, the flag byte and the mask follow.
  std::vector<uint8_t> covered(fec.begin() + 4, fec.begin() + 8);
  covered.insert(covered.end(), fec.begin() + h, fec.begin() + h + 2);
  covered.insert(covered.end(), fec.begin() + h + 4, fec.begin() + h + 6 + mask_size);
  // What is left after the headers and the 2-byte CRC: the two length parity bytes plus the symbol
  // parity. Only this length is covered, not the parity bytes themselves.
  const size_t rs_length = fec.size() - h - 6 - mask_size - 2;
  covered.push_back(static_cast<uint8_t>(rs_length >> 8));
  covered.push_back(static_cast<uint8_t>(rs_length));
  return covered;
}

// Recomputes the CRC from a start value of 0 and compares it with the packet's last two bytes,
// high byte first. The caller must pass the right mask size, 2 or 48, since it is not read from
// the flag byte.
bool CrcHolds(const std::vector<uint8_t>& fec, size_t h, size_t mask_size) {
  const std::vector<uint8_t> covered = CrcCovered(fec, h, mask_size);
  const uint16_t crc = UpdateCrc16(0, covered.data(), covered.size());
  return crc == ((fec[fec.size() - 2] << 8) | fec.back());
}

// Gets the CRC from Python's crcmod module, so that the C++ routine is compared with an
// independent one. The bytes travel as hex text because a raw zero byte would end a command-line
// argument. The test machine needs python3 at that path with crcmod installed.
uint16_t CrcmodArc(const std::vector<uint8_t>& bytes) {
  kiv_test::ChildProcess python(
      {"/usr/bin/python3", "-c",
       "import sys, crcmod.predefined; "
       "print(crcmod.predefined.mkCrcFun('crc-16')(bytes.fromhex(sys.argv[1])))",
       Hex(bytes.data(), bytes.size())});
  std::string line;
  EXPECT_TRUE(python.ReadLine(&line, 60000));
  python.Wait();
  return static_cast<uint16_t>(std::stoul(line));
}

TEST(RsfecFormatTest, GoldenBlockWithPictureInformation) {
  MediaBlock block(Sequence({10, 11, 14}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 2, 1));
  ASSERT_EQ(2u, encoder.fec().size());
  const std::vector<uint8_t>& last = block.bytes().back();
  for (size_t i = 0; i < 2; ++i) {
    const std::vector<uint8_t> fec = encoder.Fec(i);
    // The FEC packet takes its sequence number, 14, and its timestamp from the last media packet.
    // Mask bits run from the high end: offsets 0, 1 and 4 from base 10 set 11001000, which is
    // 0xC8.
    const std::vector<uint8_t> header = {
        0x90, kFecPayloadType, 0x00, 14, last[4], last[5], last[6], last[7],
        0x11, 0x22, 0x33, 0x44, 0xBE, 0xDE, 0x00, 0x02, (kPictureIdExtensionId << 4) | 5,
        0x7F, 0xFF, 0x80 | (1 << 4), 0, 0, 0, 0,
        // m, i, base 10, k 3, L clear and 1 sent, mask bits 0, 1, 4
        2, static_cast<uint8_t>(i), 0x00, 10, 3, 0x01, 0xC8, 0x00};
    ASSERT_EQ(header, std::vector<uint8_t>(fec.begin(), fec.begin() + header.size())) << i;
    size_t longest = 0;
    for (const auto& p : block.bytes())
      longest = std::max(longest, Symbol(p, 14).size());
    // RTP header, 6 fixed bytes plus a 2-byte mask, length parity, symbol parity rounded up to an
    // even size, then CRC. The longest symbol here is 32 + 92 = 124 bytes, which gives 24 + 8 + 2
    // + 124 + 2 = 160.
    EXPECT_EQ(24u + 8 + 2 + ((longest + 1) & ~1u) + 2, fec.size());
    EXPECT_TRUE(CrcHolds(fec, 24, 2));
  }
  // FEC packet 0 is the XOR of the symbols and of their lengths.
  const std::vector<uint8_t> fec0 = encoder.Fec(0);
  // Sized as the symbol parity alone and zero filled, so a symbol shorter than the longest counts
  // as if padded with zeros.
  std::vector<uint8_t> xored(fec0.size() - 24 - 8 - 2 - 2, 0);
  uint16_t lengths = 0;
  for (const auto& p : block.bytes()) {
    const std::vector<uint8_t> s = Symbol(p, 14);
    lengths ^= static_cast<uint16_t>(s.size());
    for (size_t b = 0; b < s.size(); ++b)
      xored[b] ^= s[b];
  }
  // The symbols are 111, 124 and 72 bytes long, so the length parity is 0x6F ^ 0x7C ^ 0x48 = 0x5B.
  // With one packet lost, the same XOR gives back its length.
  EXPECT_EQ(lengths, (fec0[32] << 8) | fec0[33]);
  EXPECT_EQ(xored, std::vector<uint8_t>(fec0.begin() + 34, fec0.end() - 2));
}

TEST(RsfecFormatTest, GoldenBlockWithoutPictureInformation) {
  MediaBlock block(Sequence({500, 501}, false));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 1, 1));
  const std::vector<uint8_t> fec = encoder.Fec(0);
  const std::vector<uint8_t>& last = block.bytes().back();
  // Without the extension the RTP header is 12 bytes and the block header starts at byte 12. The
  // sequence number is 501 (0x01F5), the base is 500 (0x01F4), and two adjacent packets set mask
  // bits 0 and 1, 0xC0.
  const std::vector<uint8_t> header = {0x80, kFecPayloadType, 0x01, 0xF5, last[4], last[5],
                                       last[6], last[7], 0x11, 0x22, 0x33, 0x44,
                                       1, 0, 0x01, 0xF4, 2, 0x01, 0xC0, 0x00};
  EXPECT_EQ(header, std::vector<uint8_t>(fec.begin(), fec.begin() + header.size()));
  EXPECT_TRUE(CrcHolds(fec, 12, 2));
}

TEST(RsfecFormatTest, MaskSizeAndLimits) {
  struct Case {
    std::vector<uint16_t> numbers;
    int m;
    int result;
    size_t mask_size;
  };
  // Distance here is last minus first plus one. A 2-byte mask has 16 bits and a 48-byte mask 384,
  // so 1383 from base 1000 lands on the final bit, 383, while 1384 has no bit to use.
  const Case cases[] = {
      {Range(100, 16), 2, 0, 2},             // distance 16: 2-byte mask
      {Range(100, 17), 2, 0, 48},            // distance 17: 48 bytes with L
      {Range(65530, 12), 2, 0, 2},           // across the wrap
      {Range(1000, 48, 8), 2, 0, 48},        // 48 packets over a distance of 377
      {{1000, 1383}, 2, 0, 48},              // distance 384: protected
      {{1000, 1384}, 2, -1, 0},              // distance 385: refused
      {Range(10, 3), 0, -1, 0},              // m 0
      {Range(10, 3), 49, -1, 0},             // m 49
      {Range(10, 48), 48, 0, 48},            // k 48, m 48
      {Range(10, 49), 2, -1, 0},             // k 49
      {{12, 11, 13}, 2, -1, 0},              // out of order
      {{11, 11, 13}, 2, -1, 0},              // repeated
  };
  for (const Case& c : cases) {
    MediaBlock block(Sequence(c.numbers));
    Encoder encoder;
    ASSERT_EQ(c.result, encoder.Protect(block, c.m)) << c.numbers.front() << " m " << c.m;
    if (c.result != 0) {
      // A refused block must leave no FEC packets behind, not a partial set.
      EXPECT_TRUE(encoder.fec().empty());
      continue;
    }
    const std::vector<uint8_t> fec = encoder.Fec(0);
    // Flag 0x40 tells a reader which mask size follows, so it has to agree with the distance in
    // the block.
    EXPECT_EQ(c.mask_size == 48 ? 0x40 : 0x00, fec[24 + 5] & 0x40);
    EXPECT_EQ(static_cast<int>(c.numbers.size()), fec[24 + 4]);
    EXPECT_TRUE(CrcHolds(fec, 24, c.mask_size));
  }
}

TEST(RsfecFormatTest, MaskMarksSequenceNumbersNotListPositions) {
  // Offsets 0, 1 and 4 are marked. MaskIndex turns an offset into a position among the marked
  // packets, so offset 4 is position 2.
  uint8_t mask[48] = {0xC8, 0x00};
  EXPECT_EQ(0, RsForwardErrorCorrection::MaskIndex(mask, 0));
  EXPECT_EQ(1, RsForwardErrorCorrection::MaskIndex(mask, 1));
  EXPECT_EQ(2, RsForwardErrorCorrection::MaskIndex(mask, 4));
  // Offset 384 is one past the last bit of a 48-byte mask and must give -1 rather than read beyond
  // it.
  EXPECT_EQ(-1, RsForwardErrorCorrection::MaskIndex(mask, 384));
  EXPECT_EQ(14, RsForwardErrorCorrection::SeqEnd(10, mask, 2));
  uint8_t empty[48] = {};
  // With no bit set there is no last packet, and the base itself comes back.
  EXPECT_EQ(10, RsForwardErrorCorrection::SeqEnd(10, empty, 48));
  uint8_t long_mask[48] = {};
  // The lowest bit of byte 47 is offset 47 * 8 + 7 = 383. From base 65535 the sum wraps to 382.
  long_mask[47] = 0x01;
  EXPECT_EQ(static_cast<uint16_t>(65535 + 383), RsForwardErrorCorrection::SeqEnd(65535, long_mask, 48));
}

TEST(RsfecFormatTest, OversizedBlocksAreRefusedWithTheWarning) {
  struct Case {
    size_t payload;  // 12-byte header, one packet
    int result;
  };
  // FEC packet = 12 + 8 + 2 + L2 + 2 with L2 = 32 + payload rounded up.
  const Case cases[] = {{1308, 0}, {1309, 0}, {1444, 0}, {1445, -1}, {1488, -1}};
  // At 1444 bytes of payload L2 is 1476 and the FEC packet is exactly 1500 bytes. At 1445 L2
  // rounds up from 1477 to 1478, giving 1502, and the block is refused.
  for (const Case& c : cases) {
    MediaFields fields{7};
    fields.picture_id = false;
    fields.payload_size = c.payload;
    MediaBlock block({fields});
    Encoder encoder;
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    EXPECT_EQ(c.result, encoder.Protect(block, 1)) << c.payload;
    const std::string warning = "Media packet " + std::to_string(12 + c.payload) +
                                " bytes with overhead is larger than 1500";
    // The warning and the refusal have separate limits: media packets of 1321 to 1456 bytes are
    // warned about yet still protected. A 1320-byte packet, payload 1308, gives no warning.
    EXPECT_EQ(12 + c.payload > 1320 ? 1 : 0, log.Count(warning) > 0 ? 1 : 0) << c.payload;
    if (c.result == 0) {
      EXPECT_LE(encoder.Fec(0).size(), 1500u);
    }
  }
}

TEST(RsfecFormatTest, UnparsableMediaHeaderRefusesTheBlock) {
  MediaBlock block(Sequence({1, 2, 3}));
  (*std::next(block.packets().begin()))->data[0] = 0x40;  // version 1
  Encoder encoder;
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  EXPECT_EQ(-1, encoder.Protect(block, 2));
  // The log names the second packet, the one altered, and prints the SSRC in decimal: 287454020 is
  // 0x11223344.
  EXPECT_TRUE(log.Contains("parse rtp header of media packet failed, seq:2, ssrc:287454020"));
  EXPECT_TRUE(encoder.fec().empty());
}

TEST(RsfecFormatTest, CrcIsCrc16ArcOverTheCoveredBytes) {
  const std::vector<uint8_t> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(0xBB3D, UpdateCrc16(0, check.data(), check.size()));
  EXPECT_EQ(0xBB3D, CrcmodArc(check));

  // Twenty consecutive packets span more than 16 numbers, so this block has the 48-byte mask and
  // the CRC runs over the long form.
  MediaBlock block(Sequence(Range(200, 20)));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 3));
  std::vector<uint8_t> fec = encoder.Fec(2);
  const size_t h = 24;
  const size_t mask_size = 48;
  ASSERT_TRUE(CrcHolds(fec, h, mask_size));
  EXPECT_EQ((fec[fec.size() - 2] << 8) | fec.back(), CrcmodArc(CrcCovered(fec, h, mask_size)));

  // Flips bits in both base bytes, which CrcCovered skips, so the stored CRC must still match.
  std::vector<uint8_t> rebased = fec;
  rebased[h + 2] ^= 0x5A;
  rebased[h + 3] ^= 0xA5;
  EXPECT_TRUE(CrcHolds(rebased, h, mask_size)) << "the sender's rewrite of the base";
  std::vector<size_t> covered = {4, 5, 6, 7, h, h + 1, h + 4, h + 5};
  for (size_t b = 0; b < mask_size; ++b)
    covered.push_back(h + 6 + b);
  // A one-bit change in each covered header or mask byte must break the match. Each round starts
  // from a fresh copy, so two changes can't cancel out.
  for (size_t offset : covered) {
    std::vector<uint8_t> broken = fec;
    broken[offset] ^= 0x01;
    EXPECT_FALSE(CrcHolds(broken, h, mask_size)) << "byte " << offset;
  }
  std::vector<uint8_t> longer = fec;  // the RS payload length is covered too
  // The two zeros go in ahead of the CRC, so the stored CRC stays last and only the computed
  // length changes, by 2.
  longer.insert(longer.end() - 2, {0, 0});
  EXPECT_FALSE(CrcHolds(longer, h, mask_size));
}

// Decoder.

class RsfecDecoderTest : public ::testing::Test {
 protected:
  // Declared before the receiver so that the fake time is in place when the receiver is built and
  // is removed only after it is destroyed.
  rtc::ScopedFakeClock clock_;
  Receiver receiver_;
};

TEST_F(RsfecDecoderTest, FirstFecPacketMakesTheBlockAndChecksTheOthers) {
  MediaBlock block(Sequence({10, 11, 14}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 3));
  EXPECT_EQ(std::vector<int>{0}, receiver_.Insert(encoder.Fec(0)));
  EXPECT_EQ(1u, receiver_.coder().BlockCount());
  // The same index again: a duplicate, the block still goes for decoding.
  EXPECT_EQ(std::vector<int>{0}, receiver_.Insert(encoder.Fec(0)));
  // Another RTP sequence number than the block's last: refused, no block.
  std::vector<uint8_t> moved = encoder.Fec(1);
  // The mask ends the block at 14, so 15 contradicts it. Bytes 2 and 3 are outside the CRC, which
  // means the CRC still holds and can't be what refuses this packet.
  moved[3] = 15;
  EXPECT_TRUE(receiver_.Insert(moved).empty());
  EXPECT_EQ(1u, receiver_.coder().BlockCount());
}

TEST_F(RsfecDecoderTest, AllMediaPresentIsDoneWithoutDecoding) {
  MediaBlock block(Sequence({10, 11, 14}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 2));
  for (const auto& p : block.bytes())
    receiver_.Insert(p);
  kiv_test::CapturingLogSink log;
  // All three media packets are already there, so the first FEC packet finishes the block at once
  // with nothing to rebuild.
  EXPECT_EQ(std::vector<int>{1}, receiver_.Insert(encoder.Fec(0)));
  EXPECT_TRUE(receiver_.Recovered().empty());
  EXPECT_FALSE(log.Contains(" decode fec_pkt seq_num "));
  EXPECT_EQ(std::vector<int>{}, receiver_.Insert(encoder.Fec(1)));  // done: skipped
}

TEST_F(RsfecDecoderTest, RebuildsTheLostPacketAsTheLastNeededArrives) {
  MediaBlock block(Sequence({10, 11, 14}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 3));
  // Index 1 is used on its own, so the rebuild goes through a parity row other than the plain XOR
  // of index 0.
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(std::vector<int>{0}, receiver_.Insert(encoder.Fec(1)));
  EXPECT_EQ(std::vector<int>{0}, receiver_.Insert(block.bytes()[0]));
  EXPECT_TRUE(receiver_.Recovered().empty());
  // Packet 11 lost; 14 completes k = 3 with one FEC packet.
  EXPECT_EQ(std::vector<int>{1}, receiver_.Insert(block.bytes()[2]));
  ASSERT_EQ(1u, receiver_.Recovered().size());
  const std::vector<uint8_t> rebuilt = receiver_.Recovered()[0];
  EXPECT_EQ(block.bytes()[1], rebuilt);
  EXPECT_EQ(0x90, rebuilt[0]);
  EXPECT_EQ(11, rebuilt[3]);
  EXPECT_EQ(1, log.Count(" decode fec_pkt seq_num "));
  // A later FEC packet of the block is not used again.
  EXPECT_TRUE(receiver_.Insert(encoder.Fec(2)).empty());
  // Received after being rebuilt: recorded once.
  const size_t records = receiver_.coder().MediaRecordCount();
  receiver_.Insert(block.bytes()[1]);
  EXPECT_EQ(records, receiver_.coder().MediaRecordCount());
  EXPECT_EQ(1u, receiver_.Recovered().size());
}

TEST_F(RsfecDecoderTest, UsesOnlyAsManyFecPacketsAsLost) {
  MediaBlock block(Sequence(Range(300, 8)));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 4));
  // FEC packets arrive first and out of order, with indexes 3 and 0. The block needs k = 8
  // packets, so nothing can be rebuilt until the sixth media packet joins these two.
  receiver_.Insert(encoder.Fec(3));
  receiver_.Insert(encoder.Fec(0));
  kiv_test::CapturingLogSink log;
  for (int j : {0, 1, 3, 4, 5, 7})  // 2 and 6 lost
    receiver_.Insert(block.bytes()[j]);
  ASSERT_EQ(2u, receiver_.Recovered().size());
  // Rebuilt packets come out in sequence order, 302 and then 306, whatever the order of the FEC
  // packets.
  EXPECT_EQ(block.bytes()[2], receiver_.Recovered()[0]);
  EXPECT_EQ(block.bytes()[6], receiver_.Recovered()[1]);
  EXPECT_EQ(2, log.Count(" decode fec_pkt seq_num "));
}

TEST_F(RsfecDecoderTest, RebuiltHeaderCarriesOnlyThePictureId) {
  // The lost packet, the frame's last with its marker and temporal layer 2,
  // comes back with its header fields under a 24-byte header.
  std::vector<MediaFields> fields_list = Sequence({40, 41});
  fields_list[1].marker = true;
  fields_list[1].tid = 2;
  MediaBlock block(fields_list);
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 1));
  receiver_.Insert(block.bytes()[0]);
  receiver_.Insert(encoder.Fec(0));
  ASSERT_EQ(1u, receiver_.Recovered().size());
  const std::vector<uint8_t> rebuilt = receiver_.Recovered()[0];
  EXPECT_EQ(block.bytes()[1], rebuilt);
  auto parser = RtpHeaderParser::Create();
  // The parser needs the extension id to fill in header.picture_id, which is checked below.
  parser->RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
  RtpHeaderInfo header;
  ASSERT_TRUE(parser->Parse(rebuilt.data(), rebuilt.size(), &header));
  EXPECT_EQ(24u, header.header_length);
  EXPECT_TRUE(header.marker);
  EXPECT_EQ(rsfec_test::kMediaPayloadType, header.payload_type);
  EXPECT_EQ(41, header.sequence_number);
  EXPECT_EQ(90000u, header.timestamp);
  EXPECT_EQ(kSsrc, header.ssrc);
  EXPECT_EQ(2, header.picture_id.tid);
  EXPECT_EQ(0u, header.num_csrcs);
  EXPECT_EQ(0x90, rebuilt[0]);  // V 2, no padding, X set
}

// Parity that disagrees with its block (here it rebuilds another sequence
// number than the lost slot's) delivers nothing.
TEST_F(RsfecDecoderTest, RebuiltPacketOutsideItsSlotIsDropped) {
  MediaBlock block(Sequence({40, 41}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 1));
  std::vector<uint8_t> fec = encoder.Fec(0);
  // Byte 36 is symbol byte 2, the low half of the distance back. For the lost packet 41, the last
  // of the block, that distance is 0; the flip makes it 7, so the rebuilt packet claims to be 34.
  // Parity bytes are outside the CRC, which still holds.
  fec[24 + 8 + 2 + 2] ^= 0x07;  // symbol bytes 1-2: last sequence number - this one
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  receiver_.Insert(block.bytes()[0]);
  receiver_.Insert(fec);
  EXPECT_TRUE(receiver_.Recovered().empty());
  EXPECT_TRUE(log.Contains("not at slot 1"));
  // The wrong number must not enter the media records either, or a real packet 34 would look like
  // one already received.
  EXPECT_FALSE(receiver_.coder().IsRecorded(kSsrc, 41 - 7));
}

TEST_F(RsfecDecoderTest, WithoutAListRebuiltPacketsGoToTheSink) {
  // Counts media callbacks and copies rebuilt packets, since the pointer is only used during the
  // call.
  struct Sink : RsfecPacketSink {
    void OnRsfecMediaPacket(const uint8_t*, size_t, bool, bool) override { ++media; }
    void OnRsfecRecoveredPacket(const uint8_t* packet, size_t length) override {
      recovered.emplace_back(packet, packet + length);
    }
    int media = 0;
    std::vector<std::vector<uint8_t>> recovered;
  } sink;
  MediaBlock block(Sequence({40, 41}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 1));
  auto parser = RtpHeaderParser::Create();
  parser->RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
  RsForwardErrorCorrection& coder = receiver_.coder();
  std::vector<RecoveryInfo*> blocks;
  // Feeds the coder directly rather than through Receiver::Insert, so the test can call
  // DecodeBlockIfNeeded itself. The FEC header is parsed only for the FEC packet and stays at its
  // defaults for the media one.
  for (const std::vector<uint8_t>& packet : {block.bytes()[0], encoder.Fec(0)}) {
    RtpHeaderInfo header;
    ASSERT_TRUE(parser->Parse(packet.data(), packet.size(), &header));
    RtpUtility::RsfecHeader fec_header;
    if (header.payload_type == kFecPayloadType) {
      ASSERT_TRUE(RtpUtility::ParseRsfecHeader(packet.data() + header.header_length,
                                               packet.data() + packet.size(), &fec_header));
    }
    coder.InsertPackets(header, fec_header, packet.data(), packet.size(), kFecPayloadType,
                        &blocks);
  }
  // The media packet came before its block existed, so only the FEC packet adds an entry.
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(1, coder.DecodeBlockIfNeeded(&sink, nullptr, nullptr, blocks[0]));
  EXPECT_EQ(0, sink.media);
  ASSERT_EQ(1u, sink.recovered.size());
  EXPECT_EQ(block.bytes()[1], sink.recovered[0]);
  // A second call on a finished block still reports 1 but must not deliver the packet again.
  EXPECT_EQ(1, coder.DecodeBlockIfNeeded(&sink, nullptr, nullptr, blocks[0]));  // done
  EXPECT_EQ(1u, sink.recovered.size());
}

TEST_F(RsfecDecoderTest, BlocksAgeOutAfter2500Ms) {
  MediaBlock block(Sequence({10, 11}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 1));
  receiver_.Insert(encoder.Fec(0));
  receiver_.Insert(block.bytes()[0]);
  // One millisecond short of the limit, repeated discards must keep the block; at exactly 2500 ms
  // both it and its media record go.
  clock_.AdvanceTimeMillis(2499);
  for (int i = 0; i < 16; ++i)
    receiver_.coder().DiscardOldPackets();
  EXPECT_EQ(1u, receiver_.coder().BlockCount());
  clock_.AdvanceTimeMillis(1);
  for (int i = 0; i < 16; ++i)
    receiver_.coder().DiscardOldPackets();
  EXPECT_EQ(0u, receiver_.coder().BlockCount());
  EXPECT_EQ(0u, receiver_.coder().MediaRecordCount());
}

TEST_F(RsfecDecoderTest, DiscardBySsrcIgnoresItForTheGivenTime) {
  MediaBlock block(Sequence({10, 11, 12}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 1));
  receiver_.Insert(encoder.Fec(0));
  receiver_.Insert(block.bytes()[0]);
  // Drops the state of this SSRC and shuts it out for 1000 ms. At 999 ms media and FEC packets are
  // still ignored; at 1000 ms they are taken again.
  receiver_.coder().DiscardOldPacketsBySSRC(kSsrc, 1000);
  EXPECT_EQ(0u, receiver_.coder().BlockCount());
  EXPECT_EQ(0u, receiver_.coder().MediaRecordCount());
  clock_.AdvanceTimeMillis(999);
  EXPECT_TRUE(receiver_.Insert(encoder.Fec(0)).empty());
  receiver_.Insert(block.bytes()[1]);
  EXPECT_EQ(0u, receiver_.coder().MediaRecordCount());
  EXPECT_EQ(0u, receiver_.coder().BlockCount());
  // From scratch afterwards: packet 0 is gone with the old state.
  clock_.AdvanceTimeMillis(1);
  receiver_.Insert(encoder.Fec(0));
  // Had packet 10 been remembered, it would make three packets with the FEC packet and 11, and 12
  // would be rebuilt here. Nothing is rebuilt until 12 arrives, and then the missing one is 10.
  receiver_.Insert(block.bytes()[1]);
  EXPECT_TRUE(receiver_.Recovered().empty());
  EXPECT_EQ(std::vector<int>{1}, receiver_.Insert(block.bytes()[2]));
  ASSERT_EQ(1u, receiver_.Recovered().size());
  EXPECT_EQ(block.bytes()[0], receiver_.Recovered()[0]);
}

TEST_F(RsfecDecoderTest, TwoSsrcsWithTheSameSequenceNumbersStayApart) {
  std::vector<MediaFields> a = Sequence({10, 11});
  std::vector<MediaFields> b = Sequence({10, 11});
  for (MediaFields& fields : b) {
    fields.ssrc = 0x55667788;
    // Different payload sizes make the blocks' contents differ, so mixing the two streams would
    // show in the rebuilt bytes.
    fields.payload_size += 3;
  }
  MediaBlock block_a(a), block_b(b);
  Encoder encoder_a, encoder_b;
  ASSERT_EQ(0, encoder_a.Protect(block_a, 1));
  ASSERT_EQ(0, encoder_b.Protect(block_b, 1));
  // Each stream loses the number that the other one received, so a lookup by sequence number alone
  // would find both blocks complete and rebuild nothing.
  receiver_.Insert(block_a.bytes()[0]);
  receiver_.Insert(block_b.bytes()[1]);
  EXPECT_EQ(2u, receiver_.coder().MediaRecordCount());
  receiver_.Insert(encoder_a.Fec(0));
  receiver_.Insert(encoder_b.Fec(0));
  ASSERT_EQ(2u, receiver_.Recovered().size());
  EXPECT_EQ(block_a.bytes()[1], receiver_.Recovered()[0]);
  EXPECT_EQ(block_b.bytes()[0], receiver_.Recovered()[1]);
}

TEST_F(RsfecDecoderTest, RefusesImpossibleHeadersAtInsertion) {
  MediaBlock block(Sequence({10, 11, 14}));
  Encoder encoder;
  ASSERT_EQ(0, encoder.Protect(block, 2));
  const size_t h = 24;
  struct Case {
    size_t offset;
    uint8_t value;
  };
  // The untouched header has m = 2, index 0, k = 3 and mask 0xC8 with three bits set. Each case
  // changes one byte of a fresh copy, and since the receiver is shared, the block count must still
  // be 0 after each one.
  const Case cases[] = {
      {h + 0, 0},    // m 0
      {h + 0, 49},   // m 49
      {h + 1, 2},    // index = m
      {h + 4, 0},    // k 0
      {h + 4, 49},   // k 49
      {h + 4, 2},    // fewer media than mask bits
      {h + 4, 4},    // more media than mask bits
      {h + 6, 0xCC}, // more mask bits than k
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> fec = encoder.Fec(0);
    fec[c.offset] = c.value;
    EXPECT_TRUE(receiver_.Insert(fec).empty()) << c.offset << " " << int(c.value);
    EXPECT_EQ(0u, receiver_.coder().BlockCount()) << c.offset;
  }
}

TEST_F(RsfecDecoderTest, StatePerSsrcIsBounded) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  for (int n = 0; n < 5000; ++n) {
    MediaFields fields{static_cast<uint16_t>(n)};
    fields.payload_size = 10;
    receiver_.Insert(rsfec_test::MediaPacket(fields));
  }
  EXPECT_EQ(RsForwardErrorCorrection::kMaxMediaRecordsPerSsrc,
            receiver_.coder().MediaRecordCount());
  EXPECT_FALSE(receiver_.coder().IsRecorded(kSsrc, 0));
  EXPECT_TRUE(receiver_.coder().IsRecorded(kSsrc, 4999));
  // Many records are dropped on the way to 5000, but the warning is logged once, not for each
  // drop.
  EXPECT_EQ(1, log.Count("dropping the oldest"));

  Encoder encoder;
  // Each pair uses its own two numbers, from 20000 up to 20599, clear of the media inserted above.
  // With one FEC packet for k = 2 no block can finish, so they pile up until the limit holds the
  // count.
  for (int b = 0; b < 300; ++b) {
    MediaBlock block(Sequence({static_cast<uint16_t>(20000 + 2 * b), static_cast<uint16_t>(20001 + 2 * b)}));
    ASSERT_EQ(0, encoder.Protect(block, 1));
    receiver_.Insert(encoder.Fec(0));
  }
  EXPECT_EQ(RsForwardErrorCorrection::kMaxBlocksPerSsrc, receiver_.coder().BlockCount());
}

}  // namespace
}  // namespace webrtc
