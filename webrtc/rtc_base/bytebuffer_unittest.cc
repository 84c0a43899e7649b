/*
 * Checks the exact bytes the writer produces, how its capacity grows, and how the reader behaves
 * at the end of its data. Failed reads are followed by checks on the output or the remaining
 * length, and then by a successful read from the same position. The last test feeds the writer's
 * output to a reader.
 */
#include "webrtc/rtc_base/bytebuffer.h"

#include <string>

#include "gtest/gtest.h"

namespace rtc {
namespace {

std::string Written(const ByteBufferWriter& writer) {
  // The explicit length keeps zero bytes, at which a C string would end.
  return std::string(writer.Data(), writer.Length());
}

TEST(ByteBufferWriterTest, WritesInNetworkAndHostOrder) {
  ByteBufferWriter network;
  network.WriteUInt8(0xAB);
  network.WriteUInt16(0x1234);
  network.WriteUInt32(0x01020304);
  network.WriteUInt64(0x1122334455667788ULL);
  network.WriteString("xy");
  network.WriteBytes("\0z", 2);
  // The length is given because the data holds a zero byte: 1 + 2 + 4 + 8 + 2 + 2 = 19.
  EXPECT_EQ(std::string("\xAB\x12\x34\x01\x02\x03\x04"
                        "\x11\x22\x33\x44\x55\x66\x77\x88xy\0z",
                        19),
            Written(network));

  ByteBufferWriter host(nullptr, 0, ByteBuffer::ORDER_HOST);
  host.WriteUInt16(0x1234);
  host.WriteUInt32(0x01020304);
  EXPECT_EQ("\x34\x12\x04\x03\x02\x01", Written(host));
}

TEST(ByteBufferWriterTest, GrowsByHalfOrToFit) {
  ByteBufferWriter writer;
  EXPECT_EQ(4096u, writer.Capacity());
  // One byte beyond the default room, so growth by half, 4096 * 3 / 2 = 6144, exceeds the need and
  // wins.
  const std::string block(4097, 'a');
  writer.WriteString(block);
  EXPECT_EQ(6144u, writer.Capacity());
  EXPECT_EQ(block, Written(writer));

  ByteBufferWriter prefilled("abc", 3);
  EXPECT_EQ("abc", Written(prefilled));
  prefilled.WriteString(std::string(10, 'd'));  // 3 + 10 beyond 3 * 1.5.
  EXPECT_EQ(13u, prefilled.Capacity());
  EXPECT_EQ("abcdddddddddd", Written(prefilled));

  ByteBufferWriter room_only(nullptr, 8);
  EXPECT_EQ(0u, room_only.Length());
  EXPECT_EQ(8u, room_only.Capacity());
}

TEST(ByteBufferReaderTest, ReadsWithBoundsChecks) {
  const char bytes[] = {'\x12', '\x34', '\x56'};
  ByteBufferReader reader(bytes, sizeof(bytes));
  uint32_t u32 = 7;
  EXPECT_FALSE(reader.ReadUInt32(&u32));
  // The sentinel 7 shows that a failed read leaves its output alone.
  EXPECT_EQ(7u, u32);
  EXPECT_EQ(3u, reader.Length());
  uint16_t u16 = 0;
  EXPECT_TRUE(reader.ReadUInt16(&u16));
  EXPECT_EQ(0x1234, u16);
  uint8_t u8 = 0;
  // Must not consume the last byte, which the next read expects.
  EXPECT_FALSE(reader.ReadUInt8(nullptr));
  EXPECT_TRUE(reader.ReadUInt8(&u8));
  EXPECT_EQ(0x56, u8);
  EXPECT_FALSE(reader.ReadUInt8(&u8));
  EXPECT_EQ(0u, reader.Length());
}

TEST(ByteBufferReaderTest, RoundTripsWriterOutput) {
  ByteBufferWriter writer;
  writer.WriteUInt64(0xFEDCBA9876543210ULL);
  writer.WriteUInt32(0xDEADBEEF);
  writer.WriteString("payload");
  ByteBufferReader reader(writer.Data(), writer.Length());
  uint64_t u64 = 0;
  uint32_t u32 = 0;
  EXPECT_TRUE(reader.ReadUInt64(&u64));
  EXPECT_EQ(0xFEDCBA9876543210ULL, u64);
  EXPECT_TRUE(reader.ReadUInt32(&u32));
  EXPECT_EQ(0xDEADBEEF, u32);
  std::string text = ">";
  // "payload" has 7 characters; a refused read appends nothing, as the text checked below shows.
  EXPECT_FALSE(reader.ReadString(&text, 8));
  EXPECT_FALSE(reader.ReadString(nullptr, 1));
  EXPECT_TRUE(reader.ReadString(&text, 3));
  EXPECT_EQ(">pay", text);
  char rest[4];
  // Four bytes, "load", are left. The refusal comes before any copy, so `rest` is not overrun.
  EXPECT_FALSE(reader.ReadBytes(rest, 5));
  EXPECT_TRUE(reader.ReadBytes(rest, 2));
  EXPECT_EQ("lo", std::string(rest, 2));
  EXPECT_FALSE(reader.Consume(3));
  EXPECT_TRUE(reader.Consume(2));
  EXPECT_EQ(0u, reader.Length());
  // A request for nothing succeeds even at the end.
  EXPECT_TRUE(reader.Consume(0));
}

}  // namespace
}  // namespace rtc
