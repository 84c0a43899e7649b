#include "codec/encoder/t0_promotion.h"

#include <gtest/gtest.h>

#include <vector>

namespace wels {
namespace {

// One zero bit into a closed RBSP: the following bits move one place on and
// the trailing bits are made again, growing the unit when they must.
TEST(T0Promotion, ZeroBitInsertion) {
  struct Case {
    std::vector<uint8_t> rbsp;
    int32_t bit;
    std::vector<uint8_t> expected;
  } cases[] = {
      {{0xAB, 0x80}, 8, {0xAB, 0x40}},  // at the end of the data, on a byte boundary
      {{0xAB, 0x80}, 0, {0x55, 0xC0}},
      {{0xFF}, 3, {0xEF, 0x80}},        // the stop bit moves into a new byte
      {{0x12, 0x34, 0x80}, 12, {0x12, 0x32, 0x40}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = c.rbsp;
    buffer.resize(c.rbsp.size() + 1, 0);
    int32_t bytes = static_cast<int32_t>(c.rbsp.size());
    InsertZeroBitInRbsp(buffer.data(), &bytes, c.bit);
    EXPECT_EQ(c.expected, std::vector<uint8_t>(buffer.begin(), buffer.begin() + bytes)) << c.bit;
  }
}

// Under CABAC the bit takes the place of an alignment one, or the header
// grows by a byte of seven of them; the slice data's bytes stay as they are.
TEST(T0Promotion, ZeroBitInsertionBeforeCabacData) {
  struct Case {
    std::vector<uint8_t> rbsp;
    int32_t bit;
    int32_t header_bits;
    std::vector<uint8_t> expected;
  } cases[] = {
      {{0xAB, 0x3F, 0xC5, 0x80}, 4, 12, {0xA5, 0x9F, 0xC5, 0x80}},
      {{0xAB, 0xC5, 0x80}, 0, 8, {0x55, 0xFF, 0xC5, 0x80}},
      {{0xAB, 0xC5, 0x80}, 8, 8, {0xAB, 0x7F, 0xC5, 0x80}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = c.rbsp;
    buffer.resize(c.rbsp.size() + 1, 0);
    int32_t bytes = static_cast<int32_t>(c.rbsp.size());
    InsertZeroBitInCabacHeader(buffer.data(), &bytes, c.bit, c.header_bits);
    EXPECT_EQ(c.expected, std::vector<uint8_t>(buffer.begin(), buffer.begin() + bytes)) << c.bit;
  }
}

}  // namespace
}  // namespace wels
