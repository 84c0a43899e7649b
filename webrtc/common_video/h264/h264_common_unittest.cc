/*
 * Checks the NAL unit search and the payload escaping on small hand-written buffers, then on
 * seeded random bytes that are thick with the values the code branches on. The search is held
 * against FindByEveryPosition and the parser against a plain byte loop, both written out here so
 * that they share no code with what they check. The writer has no such reference. It is checked by
 * the patterns its output must not contain and by parsing that output back to the input.
 */
#include "webrtc/common_video/h264/h264_common.h"

#include <stdint.h>

#include <random>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

// Every start code whose 01 byte lies before the buffer's last byte, by
// looking at each position: what the skipping scan must agree with.
std::vector<H264NaluIndex> FindByEveryPosition(const Bytes& buffer) {
  std::vector<H264NaluIndex> units;
  // The bound leaves one byte after the 01, so {0, 0, 1} alone yields nothing. Adding to i rather
  // than subtracting from size() keeps buffers shorter than three bytes from wrapping around.
  for (size_t i = 0; i + 3 < buffer.size(); ++i) {
    if (buffer[i] != 0 || buffer[i + 1] != 0 || buffer[i + 2] != 1) continue;
    H264NaluIndex unit;
    // At most one preceding zero is taken in. That zero cannot belong to the previous start code,
    // which ends in 01, so a unit never starts before the payload start of the one ahead of it.
    unit.start_offset = (i > 0 && buffer[i - 1] == 0) ? i - 1 : i;
    unit.payload_start_offset = i + 3;
    units.push_back(unit);
  }
  for (size_t n = 0; n < units.size(); ++n) {
    // Sizes need a second pass because a unit ends where the next one starts. By the rule above
    // the subtraction cannot go below zero, and back-to-back start codes give a size of 0.
    const size_t end = n + 1 < units.size() ? units[n + 1].start_offset : buffer.size();
    units[n].payload_size = end - units[n].payload_start_offset;
  }
  return units;
}

// The casts let the same matcher take int literals in the fixed cases and size_t offsets in the
// random test without comparing signed with unsigned.
MATCHER_P3(UnitAt, start, payload_start, payload_size, "") {
  return arg.start_offset == static_cast<size_t>(start) &&
         arg.payload_start_offset == static_cast<size_t>(payload_start) &&
         arg.payload_size == static_cast<size_t>(payload_size);
}

TEST(H264FindNaluIndicesTest, FindsThreeAndFourByteStartCodes) {
  const Bytes buffer = {0, 0, 0, 1, 0x67, 0xaa, 0xbb, 0, 0, 1, 0x68, 0xcc, 0xdd};
  // The second start code has 0xbb before it, so it counts as three bytes: start 7, payload 10,
  // and 13 - 10 = 3 bytes.
  EXPECT_THAT(H264FindNaluIndices(buffer.data(), buffer.size()),
              testing::ElementsAre(UnitAt(0, 4, 3), UnitAt(7, 10, 3)));
}

TEST(H264FindNaluIndicesTest, EdgeBuffers) {
  struct Case {
    const char* what;
    Bytes buffer;
    size_t units;
  } cases[] = {
      {"empty", {}, 0},
      {"start code alone", {0, 0, 1}, 0},
      {"start code with one byte", {0, 0, 1, 0x65}, 1},
      {"01 as the last byte", {0x65, 0x11, 0, 0, 1}, 0},
      {"no start code", {0, 0, 2, 0, 0, 0, 0, 0, 3}, 0},
      {"back to back", {0, 0, 1, 0, 0, 1, 0x41}, 2},
  };
  // In the back-to-back case the first unit is empty (payload at 3, next start at 3) and still
  // counts, which gives 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<H264NaluIndex> units = H264FindNaluIndices(c.buffer.data(), c.buffer.size());
    ASSERT_EQ(units.size(), c.units);
    for (const H264NaluIndex& unit : units) {
      EXPECT_LE(unit.payload_start_offset + unit.payload_size, c.buffer.size());
    }
  }
}

TEST(H264FindNaluIndicesTest, LeadingZerosStayWithThePreviousUnit) {
  // Only one zero before 00 00 01 belongs to the start code.
  const Bytes buffer = {0, 0, 1, 0x67, 0, 0, 0, 0, 1, 0x68};
  // The 00 00 01 sits at 6 and takes in the zero at 5. The zero at 4 is left to the first unit,
  // whose payload is 67 00, 2 bytes.
  EXPECT_THAT(H264FindNaluIndices(buffer.data(), buffer.size()),
              testing::ElementsAre(UnitAt(0, 3, 2), UnitAt(5, 9, 1)));
}

// Random bytes drawn mostly from 0 and 1 hold many start codes at every
// alignment, so the three-byte skip is tried against every position.
TEST(H264FindNaluIndicesTest, AgreesWithAScanOfEveryPosition) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(91);
  for (int round = 0; round < 2000; ++round) {
    Bytes buffer(random() % 40);
    for (uint8_t& byte : buffer) byte = random() % 4 == 0 ? random() % 256 : random() % 2;
    const std::vector<H264NaluIndex> expected = FindByEveryPosition(buffer);
    const std::vector<H264NaluIndex> units = H264FindNaluIndices(buffer.data(), buffer.size());
    // This has to be fatal, as the loop below indexes `expected` by the positions of `units`.
    ASSERT_EQ(units.size(), expected.size()) << "round " << round;
    for (size_t n = 0; n < units.size(); ++n) {
      EXPECT_THAT(units[n], UnitAt(expected[n].start_offset, expected[n].payload_start_offset,
                                   expected[n].payload_size))
          << "round " << round << " unit " << n;
    }
  }
}

TEST(H264ParseNaluTypeTest, KeepsTheLowFiveBits) {
  // 0x65 is 011 00101 in binary; dropping the top three bits leaves 5.
  EXPECT_EQ(H264ParseNaluType(0x65), 5);
  EXPECT_EQ(H264ParseNaluType(0x67), 7);
  EXPECT_EQ(H264ParseNaluType(0x68), 8);
  EXPECT_EQ(H264ParseNaluType(0xff), 31);
}

TEST(H264RbspTest, ParseRemovesEmulationBytes) {
  struct Case {
    Bytes escaped;
    Bytes raw;
  } cases[] = {
      {{0, 0, 3, 1}, {0, 0, 1}},
      {{0, 0, 3}, {0, 0}},
      {{0, 0}, {0, 0}},
      {{0, 3, 1}, {0, 3, 1}},
      {{0, 0, 3, 0, 0, 3, 3}, {0, 0, 0, 0, 3}},
      {{0x65, 0, 0, 3, 2, 0x80}, {0x65, 0, 0, 2, 0x80}},
  };
  // Dropping a 03 starts the zero count afresh. In {0, 0, 3, 0, 0, 3, 3} both 03 bytes after zero
  // pairs go, and the last 3 stays because no new pair precedes it.
  for (const Case& c : cases) {
    EXPECT_EQ(H264ParseRbsp(c.escaped.data(), c.escaped.size()), c.raw)
        << testing::PrintToString(c.escaped);
  }
}

TEST(H264RbspTest, WriteInsertsEmulationBytes) {
  struct Case {
    Bytes raw;
    Bytes escaped;
  } cases[] = {
      {{0, 0, 1}, {0, 0, 3, 1}},
      {{0, 0, 0, 0}, {0, 0, 3, 0, 0}},
      {{0x65, 0, 0}, {0x65, 0, 0}},
      {{0, 0, 3}, {0, 0, 3, 3}},
      {{0, 0, 4}, {0, 0, 4}},
      {{0, 0, 2, 0, 0, 0}, {0, 0, 3, 2, 0, 0, 3, 0}},
  };
  // An inserted 03 also restarts the count: of four zeros the third gets a 03 before it, while the
  // fourth follows only one zero and gets none. A 4 needs no escape, being above the range 0..3.
  for (const Case& c : cases) {
    Bytes written;
    H264WriteRbsp(c.raw.data(), c.raw.size(), &written);
    EXPECT_EQ(written, c.escaped) << testing::PrintToString(c.raw);
  }
}

TEST(H264RbspTest, WriteAppendsToWhatTheDestinationHolds) {
  Bytes destination = {0, 0, 0, 1, 0x67};
  const Bytes raw = {0, 0, 1};
  H264WriteRbsp(raw.data(), raw.size(), &destination);
  // The start code already in the destination keeps its zeros unescaped; only the appended bytes
  // are escaped.
  EXPECT_EQ(destination, (Bytes{0, 0, 0, 1, 0x67, 0, 0, 3, 1}));
}

// Any bytes, not only well-formed payloads: each 00 00 03 met from the left
// loses its 03, and scanning resumes after it.
TEST(H264RbspTest, ParseAgreesWithAByteByByteScan) {
  std::mt19937 random(204);
  for (int round = 0; round < 2000; ++round) {
    Bytes escaped(random() % 48);
    // About three quarters of the bytes are 0 or 3, which makes 00 00 03 frequent.
    for (uint8_t& byte : escaped) byte = random() % 4 == 0 ? random() % 256 : random() % 2 * 3;
    Bytes expected;
    for (size_t i = 0; i < escaped.size();) {
      // Unlike the start code search, this bound accepts a match on the last three bytes, so a
      // closing 03 is removed too.
      const bool emulation = i + 3 <= escaped.size() && escaped[i] == 0 && escaped[i + 1] == 0 &&
                             escaped[i + 2] == 3;
      expected.insert(expected.end(), escaped.begin() + i, escaped.begin() + i + (emulation ? 2 : 1));
      i += emulation ? 3 : 1;
    }
    ASSERT_EQ(H264ParseRbsp(escaped.data(), escaped.size()), expected) << testing::PrintToString(escaped);
  }
}

// Whatever the raw bytes, the escaped form holds no 00 00 00, 00 00 01 or
// 00 00 02 and parses back to them.
TEST(H264RbspTest, RandomPayloadsRoundTrip) {
  std::mt19937 random(135);
  for (int round = 0; round < 2000; ++round) {
    Bytes raw(random() % 48);
    // The second branch gives 0 for remainders 0 to 2 and 3 for remainder 3, so long zero runs are
    // common and the writer has to insert repeatedly.
    for (uint8_t& byte : raw) byte = random() % 3 == 0 ? random() % 256 : random() % 4 / 3 * 3;
    Bytes escaped;
    H264WriteRbsp(raw.data(), raw.size(), &escaped);
    for (size_t i = 0; i + 2 < escaped.size(); ++i) {
      ASSERT_FALSE(escaped[i] == 0 && escaped[i + 1] == 0 && escaped[i + 2] <= 2)
          << testing::PrintToString(escaped);
    }
    ASSERT_EQ(H264ParseRbsp(escaped.data(), escaped.size()), raw) << testing::PrintToString(raw);
  }
}

}  // namespace
}  // namespace webrtc
