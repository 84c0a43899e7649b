/*
 * Checks the bit reader on fixed bit patterns, on generated code sequences and on random buffers.
 * The tests prime a reader with DecInitBits, read through the inline functions and compare values,
 * result codes and, in places, the consumed bit count. Between them they reach the one-step path,
 * the long reads and the refill at the end of the data.
 */
#include "codec/decoder/bit_reader.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/decoder/test_bits.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::Bits;
using wels_test::Ue;

TEST(BitReaderTest, RefusesAMissingOrEmptyBuffer) {
  SBitStringAux bs;
  const uint8_t byte = 0xff;
  EXPECT_EQ(ERR_INFO_INVALID_ACCESS, DecInitBits(&bs, nullptr, 8));
  EXPECT_EQ(ERR_INFO_INVALID_ACCESS, DecInitBits(&bs, &byte, 0));
  // (-8 + 7) / 8 truncates to 0 bytes, the same as an empty buffer.
  EXPECT_EQ(ERR_INFO_INVALID_ACCESS, DecInitBits(&bs, &byte, -8));
  // A single bit still counts as one whole byte.
  EXPECT_EQ(0, DecInitBits(&bs, &byte, 1));
}

TEST(BitReaderTest, ReadsFieldsOfEveryWidthInOrder) {
  // 3 bits, 16 bits, 1 bit, 32 bits, 5 bits.
  const std::vector<uint8_t> data = Bits(
      "101 1100101011110000 1 10000000000000000000000000000011 01101");
  SBitStringAux bs;
  ASSERT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(data.size() * 8)));
  uint32_t v = 0;
  ASSERT_EQ(0, BsGetBits(&bs, 3, &v));
  EXPECT_EQ(5u, v);
  // The cache had 29 unread bits, so this read leaves 13 and triggers the first refill.
  ASSERT_EQ(0, BsGetBits(&bs, 16, &v));
  EXPECT_EQ(0xcaf0u, v);
  ASSERT_EQ(0, BsGetOneBit(&bs, &v));
  EXPECT_EQ(1u, v);
  // Taken as two halves of 16 bits, 0x8000 and 0x0003.
  ASSERT_EQ(0, BsGetBits(&bs, 32, &v));
  EXPECT_EQ(0x80000003u, v);
  ASSERT_EQ(0, BsGetBits(&bs, 5, &v));
  EXPECT_EQ(13u, v);
  // 3 + 16 + 1 + 32 + 5 bits.
  EXPECT_EQ(57, BsGetConsumedBits(&bs));
}

TEST(BitReaderTest, ReadingPastTheEndPlusOneRefillFails) {
  // One byte: the first four bytes are cached (the missing ones as zeros),
  // 16 bits may be taken, the next refill would start beyond end + 1.
  const std::unique_ptr<uint8_t[]> one(new uint8_t[1]{0xa5});
  SBitStringAux bs;
  ASSERT_EQ(0, DecInitBits(&bs, one.get(), 8));
  uint32_t v = 7;
  // iLeftBits goes from -16 to 0, which does not yet ask for a refill. The next bit does, with
  // pCurBuf at start + 4 and the limit at start + 2.
  ASSERT_EQ(0, BsGetBits(&bs, 16, &v));
  EXPECT_EQ(0xa500u, v);
  v = 7;
  EXPECT_EQ(ERR_INFO_READ_OVERFLOW, BsGetOneBit(&bs, &v));
  EXPECT_EQ(7u, v) << "no value on failure";
}

TEST(BitReaderTest, RandomReadsOfExactSizedBuffersStopWithAResult) {
  // Exact heap sizes: under ASan any read past the bytes would trap.
  std::mt19937 rng(85);
  // The fixed seed repeats the same buffers and reads on each run.
  for (int round = 0; round < 2000; ++round) {
    const size_t size = 1 + rng() % 24;
    std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
    // Extra zero bytes make long runs of zeros, which lead into BsGetLongUe and its missing-prefix
    // result.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
    SBitStringAux bs;
    ASSERT_EQ(0, DecInitBits(&bs, data.get(), static_cast<int32_t>(size * 8)));
    int32_t ret = 0;
    for (int reads = 0; ret == 0; ++reads) {
      // At most 192 bits are present and each successful read takes at least one, so a reader that
      // never fails is caught here.
      ASSERT_LT(reads, 1000);
      uint32_t u;
      int32_t s;
      switch (rng() % 3) {
        case 0: ret = BsGetBits(&bs, 1 + rng() % 32, &u); break;
        case 1: ret = BsGetUe(&bs, &u); break;
        default: ret = BsGetSe(&bs, &s); break;
      }
    }
    EXPECT_TRUE(ret == ERR_INFO_READ_OVERFLOW || ret == ERR_INFO_NO_PREFIX_CODE) << ret;
    // A refill is refused once pCurBuf passes end + 1, so it stops at end + 3 at the latest. With
    // iLeftBits at most 16 that makes no more than 24 bits past the data, well inside the margin.
    EXPECT_LE(BsGetConsumedBits(&bs), static_cast<int32_t>(size * 8) + 64);
  }
}

// One code and its value read both ways: ue 3 is se (3 + 1) / 2 = 2 because it is odd, ue 6 is -3
// because it is even.
struct GolombCase {
  const char* bits;
  uint32_t ue;
  int32_t se;
};

TEST(BitReaderTest, ExpGolombCodesOfClause9_1) {
  // Rows up to 0001000 fit the one-step path; from 16 leading zeros on they go through
  // BsGetLongUe. The last row has 31 zeros and gives 2^31 - 1 + 2^31 - 2 = 0xfffffffd, whose
  // signed value is the largest int32_t.
  const GolombCase kCases[] = {
      {"1", 0, 0},
      {"010", 1, 1},
      {"011", 2, -1},
      {"00100", 3, 2},
      {"00111", 6, -3},
      {"0001000", 7, 4},
      {"0000000000000000 1 0000000000000000", 65535, 32768},
      {"0000000000000000 1 1111111111111111", 131070, -65535},
      {"0000000000000000000001 000000000000000000000", (1u << 21) - 1, 1 << 20},
      {"0000000000000000000000000000000 1 1111111111111111111111111111110", 0xfffffffdu, 2147483647},
  };
  for (const GolombCase& c : kCases) {
    // The added 1 bit is read after the code and shows that exactly the code's bits were consumed.
    const std::vector<uint8_t> data = Bits(std::string(c.bits) + "1");
    SBitStringAux bs;
    uint32_t ue = 0, stop = 0;
    int32_t se = 0;
    ASSERT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(data.size() * 8)));
    ASSERT_EQ(0, BsGetUe(&bs, &ue)) << c.bits;
    EXPECT_EQ(c.ue, ue) << c.bits;
    ASSERT_EQ(0, BsGetOneBit(&bs, &stop));
    EXPECT_EQ(1u, stop) << c.bits;
    // The same bytes are primed again for the signed reading.
    ASSERT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(data.size() * 8)));
    ASSERT_EQ(0, BsGetSe(&bs, &se)) << c.bits;
    EXPECT_EQ(c.se, se) << c.bits;
  }
}

TEST(BitReaderTest, ALongCodeAfterAPartlyUsedCacheIsStillRead) {
  // 16 bits taken leave 16 in the cache: all zeros of a code of 20 zeros.
  const std::vector<uint8_t> data = Bits("1111111111111111 00000000000000000000 1 00000000000000000011 1");
  SBitStringAux bs;
  ASSERT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(data.size() * 8)));
  uint32_t v = 0;
  // Leaves iLeftBits at 0, so the cache is zero without 32 known zeros. BsGetLongUe then takes 16,
  // finds 4 more after the refill and reads a 20-bit suffix of 3.
  ASSERT_EQ(0, BsGetBits(&bs, 16, &v));
  ASSERT_EQ(0, BsGetUe(&bs, &v));
  EXPECT_EQ((1u << 20) - 1 + 3, v);
  ASSERT_EQ(0, BsGetOneBit(&bs, &v));
  EXPECT_EQ(1u, v);
}

TEST(BitReaderTest, ConsecutiveCodesCrossEveryRefillPosition) {
  // Codes of up to 17 leading zeros, longer than the cache's shortest fill.
  std::string text;
  std::vector<uint32_t> values;
  // Values stay below 262000, so value + 1 is under 2^18 and has at most 17 bits after its leading
  // 1. Code lengths vary from 1 to 35 bits, which moves the starting position in the cache.
  for (uint32_t v = 0; v < 400; ++v) values.push_back(v * v * 977 % 262000);
  for (uint32_t v : values) text += Ue(v);
  const std::vector<uint8_t> data = Bits(text + "1");
  SBitStringAux bs;
  ASSERT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(data.size() * 8)));
  for (uint32_t v : values) {
    uint32_t got = 0;
    ASSERT_EQ(0, BsGetUe(&bs, &got));
    ASSERT_EQ(v, got);
  }
  // The closing 1 bit is not part of text and must still be unread.
  EXPECT_EQ(static_cast<int32_t>(text.size()), BsGetConsumedBits(&bs));
}

TEST(BitReaderTest, ThirtyTwoZerosAreNoExpGolombCode) {
  const std::vector<uint8_t> data = {0, 0, 0, 0, 0x80};
  SBitStringAux bs;
  ASSERT_EQ(0, DecInitBits(&bs, data.data(), 40));
  uint32_t v = 0;
  // Refused before any bit is consumed, so BsGetSe below meets the same 32 zeros.
  EXPECT_EQ(ERR_INFO_NO_PREFIX_CODE, BsGetUe(&bs, &v));
  int32_t s = 0;
  EXPECT_EQ(ERR_INFO_NO_PREFIX_CODE, BsGetSe(&bs, &s));
}

TEST(BitReaderTest, TrailingBitsOfAnRbspsLastByte) {
  // 0x0c is 00001100 and has 2 zeros below its lowest set bit; 0x00 has no set bit and gives 0 by
  // definition of the function.
  const struct {
    uint8_t last;
    int32_t bits;
  } kCases[] = {{0x80, 7}, {0x01, 0}, {0x00, 0}, {0x0c, 2}, {0x40, 6}, {0xff, 0}};
  for (const auto& c : kCases) EXPECT_EQ(c.bits, BsGetTrailingBits(c.last)) << int(c.last);
}

}  // namespace
}  // namespace wels
