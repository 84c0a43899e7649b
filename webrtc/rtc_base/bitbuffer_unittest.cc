/*
 * These tests pin down bit order, position and failure behaviour on small arrays whose results can
 * be worked out by hand. RemainingBitCount serves as the probe for position: it is compared after
 * failed calls to show that they did not move. The writer is checked against expected bytes and
 * then by reading its Exp-Golomb output back with a separate reader.
 */
#include "webrtc/rtc_base/bitbuffer.h"

#include <random>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(BitBufferTest, ReadsAcrossByteBoundaries) {
  const uint8_t bytes[] = {0xA5, 0x3C, 0xF0, 0x0F, 0x81};
  BitBuffer buffer(bytes, sizeof(bytes));
  EXPECT_EQ(40u, buffer.RemainingBitCount());
  uint32_t val;
  ASSERT_TRUE(buffer.ReadBits(&val, 3));
  EXPECT_EQ(0x5u, val);  // 101
  // 8 bits at offset 3: the low 5 bits of 0xA5 and the top 3 of 0x3C.
  ASSERT_TRUE(buffer.PeekBits(&val, 8));
  EXPECT_EQ(0x29u, val);  // 00101 001
  uint8_t u8;
  ASSERT_TRUE(buffer.ReadUInt8(&u8));
  EXPECT_EQ(0x29, u8);
  uint16_t u16;
  ASSERT_TRUE(buffer.ReadUInt16(&u16));
  // Starts at bit 11, so it takes the low 5 bits of 0x3C, all of 0xF0 and the top 3 of 0x0F. 3 + 8
  // + 16 = 27 of the 40 bits are then consumed.
  EXPECT_EQ(0xE780u, u16);  // 11100 11110000 000
  EXPECT_EQ(13u, buffer.RemainingBitCount());
  // One bit more than remains; the count checked below shows that neither this nor the null output
  // moved the position.
  EXPECT_FALSE(buffer.ReadBits(&val, 14));
  EXPECT_FALSE(buffer.PeekBits(nullptr, 1));
  EXPECT_EQ(13u, buffer.RemainingBitCount());
  ASSERT_TRUE(buffer.ReadBits(&val, 13));
  // 01111 from 0x0F, then 10000001.
  EXPECT_EQ(0x0F81u, val);
  EXPECT_EQ(0u, buffer.RemainingBitCount());

  BitBuffer whole(bytes, sizeof(bytes));
  ASSERT_TRUE(whole.ConsumeBits(4));
  // The widest read, starting mid-byte, touches five bytes: 4 bits, three whole bytes, 4 bits.
  ASSERT_TRUE(whole.ReadBits(&val, 32));
  EXPECT_EQ(0x53CF00F8u, val);
  EXPECT_FALSE(whole.ReadBits(&val, 33));
}

TEST(BitBufferTest, ConsumeAndSeek) {
  const uint8_t bytes[4] = {};
  BitBuffer buffer(bytes, sizeof(bytes));
  EXPECT_TRUE(buffer.ConsumeBytes(3));
  // One byte is left after the first three, and after the 5 bits below just 3 bits, so the 4-bit
  // request fails as well.
  EXPECT_FALSE(buffer.ConsumeBytes(2));
  EXPECT_TRUE(buffer.ConsumeBits(5));
  EXPECT_FALSE(buffer.ConsumeBits(4));
  size_t byte_offset, bit_offset;
  buffer.GetCurrentOffset(&byte_offset, &bit_offset);
  EXPECT_EQ(3u, byte_offset);
  EXPECT_EQ(5u, bit_offset);

  EXPECT_TRUE(buffer.Seek(4, 0));  // At the end: nothing left.
  EXPECT_EQ(0u, buffer.RemainingBitCount());
  EXPECT_FALSE(buffer.Seek(4, 1));
  EXPECT_FALSE(buffer.Seek(5, 0));
  // Bit offset 8 is refused even though it would name an existing bit; that position is written
  // (2, 0).
  EXPECT_FALSE(buffer.Seek(1, 8));
  EXPECT_TRUE(buffer.Seek(1, 7));
  // Three bytes from byte 1 on make 24 bits, less the 7 skipped.
  EXPECT_EQ(17u, buffer.RemainingBitCount());
}

TEST(BitBufferDeathTest, GetCurrentOffsetNeedsBothOutputs) {
  const uint8_t bytes[1] = {};
  BitBuffer buffer(bytes, sizeof(bytes));
  size_t offset;
  // The second argument is the text expected in the dying process's error output, so it depends on
  // the wording of the check's condition.
  EXPECT_DEATH(buffer.GetCurrentOffset(nullptr, &offset),
               "out_byte_offset != nullptr");
  EXPECT_DEATH(buffer.GetCurrentOffset(&offset, nullptr),
               "out_bit_offset != nullptr");
}

TEST(BitBufferTest, ReadsExponentialGolomb) {
  // Codes are left-aligned in one byte, and the bits after them are padding. 0x20 starts with
  // 00100: two zeros, then 100 is 4, giving 3 unsigned and (3 + 1) / 2 = 2 signed.
  struct Case {
    uint8_t byte;
    uint32_t unsigned_value;
    int32_t signed_value;
  } cases[] = {
      {0x80, 0, 0},   // 1
      {0x40, 1, 1},   // 010
      {0x60, 2, -1},  // 011
      {0x20, 3, 2},   // 00100
      {0x38, 6, -3},  // 00111
  };
  for (const Case& c : cases) {
    uint32_t u;
    // Reading moves the position, so the signed pass gets its own reader on the same byte.
    BitBuffer unsigned_reader(&c.byte, 1);
    ASSERT_TRUE(unsigned_reader.ReadExponentialGolomb(&u));
    EXPECT_EQ(c.unsigned_value, u);
    int32_t s;
    BitBuffer signed_reader(&c.byte, 1);
    ASSERT_TRUE(signed_reader.ReadSignedExponentialGolomb(&s));
    EXPECT_EQ(c.signed_value, s);
  }
}

TEST(BitBufferTest, BadExponentialGolombLeavesPositionUnchanged) {
  // More than 32 leading zeros.
  const uint8_t too_long[] = {0x00, 0x00, 0x00, 0x00, 0x01};
  BitBuffer buffer(too_long, sizeof(too_long));
  // Starting at bit 1 makes the test cover restoring the bit offset as well as the byte offset. 38
  // zeros follow before the 1 bit.
  ASSERT_TRUE(buffer.ConsumeBits(1));
  uint32_t val;
  EXPECT_FALSE(buffer.ReadExponentialGolomb(&val));
  EXPECT_EQ(39u, buffer.RemainingBitCount());

  // Truncated: the zeros promise more bits than remain.
  const uint8_t truncated[] = {0x01};
  BitBuffer short_buffer(truncated, sizeof(truncated));
  // Seven zeros call for an 8-bit value, but one bit is left.
  EXPECT_FALSE(short_buffer.ReadExponentialGolomb(&val));
  EXPECT_EQ(8u, short_buffer.RemainingBitCount());
}

TEST(BitBufferWriterTest, WritesOnlyItsBits) {
  uint8_t bytes[2] = {0xFF, 0xFF};
  BitBufferWriter writer(bytes, sizeof(bytes));
  ASSERT_TRUE(writer.ConsumeBits(6));
  // Three zero bits at offset 6: the last 2 bits of byte 0, the top of 1.
  ASSERT_TRUE(writer.WriteBits(0, 3));
  EXPECT_EQ(0xFC, bytes[0]);
  EXPECT_EQ(0x7F, bytes[1]);
  EXPECT_FALSE(writer.WriteBits(0, 8));  // Only 7 bits remain.
  EXPECT_EQ(0x7F, bytes[1]);
  // Bits remain here; the zero width itself is refused.
  EXPECT_FALSE(writer.WriteBits(1, 0));

  uint8_t wide[9] = {};
  BitBufferWriter wide_writer(wide, sizeof(wide));
  ASSERT_TRUE(wide_writer.WriteBits(1, 4));
  // Offset 4 makes the 64-bit value straddle nine bytes, with half a byte at both ends.
  ASSERT_TRUE(wide_writer.WriteBits(0x0123456789ABCDEFULL, 64));
  // Had this refused write moved the position or stored anything, the final 0xA would not complete
  // the last byte as 0xFA.
  EXPECT_FALSE(wide_writer.WriteUInt8(0xAA));  // 8 bits, 4 left.
  ASSERT_TRUE(wide_writer.WriteBits(0xA, 4));
  const uint8_t expected[] = {0x10, 0x12, 0x34, 0x56, 0x78,
                              0x9A, 0xBC, 0xDE, 0xFA};
  EXPECT_EQ(0, memcmp(expected, wide, sizeof(wide)));
}

TEST(BitBufferWriterTest, ExponentialGolombRoundTrips) {
  const unsigned seed = 99;
  std::mt19937 rng(seed);
  std::vector<uint32_t> values = {0, 1, 2, 3, 254, 255, 256, 65535,
                                  0x7FFFFFFF, 0x80000000, 4294967294u};
  // Shifting by 0 to 31 varies the code lengths. Unshifted, about half of the values would have
  // their top bit set and take 63 bits.
  for (int i = 0; i < 200; ++i)
    values.push_back(static_cast<uint32_t>(rng()) >> (rng() % 32));

  uint8_t bytes[1024] = {};
  BitBufferWriter writer(bytes, sizeof(bytes));
  uint64_t bits_written = 0;
  for (uint32_t value : values) {
    const uint64_t before = writer.RemainingBitCount();
    ASSERT_TRUE(writer.WriteExponentialGolomb(value)) << value;
    // Counts the bits of value + 1 independently of the writer, to predict the code length of 2n -
    // 1.
    size_t significant = 0;
    for (uint64_t v = uint64_t{value} + 1; v; v >>= 1)
      ++significant;
    EXPECT_EQ(2 * significant - 1, before - writer.RemainingBitCount())
        << value;
    bits_written += before - writer.RemainingBitCount();
  }
  EXPECT_FALSE(writer.WriteExponentialGolomb(4294967295u));

  BitBuffer reader(bytes, sizeof(bytes));
  for (uint32_t value : values) {
    uint32_t read;
    ASSERT_TRUE(reader.ReadExponentialGolomb(&read)) << "seed " << seed;
    EXPECT_EQ(value, read) << "seed " << seed;
  }
  // Codes carry no separators, so the reader must end exactly where the writer stopped.
  EXPECT_EQ(sizeof(bytes) * 8 - bits_written, reader.RemainingBitCount());
}

TEST(BitBufferWriterTest, ExponentialGolombCodeLengths) {
  uint8_t bytes[8] = {};
  BitBufferWriter writer(bytes, sizeof(bytes));
  ASSERT_TRUE(writer.WriteExponentialGolomb(0));
  EXPECT_EQ(63u, writer.RemainingBitCount());
  EXPECT_EQ(0x80, bytes[0]);
  // Rewinds the shared position, so the longest code, 63 bits, starts again at the first byte and
  // leaves one of 64 bits.
  ASSERT_TRUE(writer.Seek(0, 0));
  ASSERT_TRUE(writer.WriteExponentialGolomb(4294967294u));
  EXPECT_EQ(1u, writer.RemainingBitCount());
}

}  // namespace
}  // namespace rtc
