#include "ua/provider/modules/ring_buffer.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace {

std::vector<uint8_t> Block(size_t length, uint8_t value) { return std::vector<uint8_t>(length, value); }

// 64 writes of the largest size fit; the 65th is refused whole and counted,
// and one line reports every 52nd refusal.
TEST(RingBufferTest, HoldsSixtyFourWritesAndCountsTheBytesItRefuses) {
  kiv_test::CapturingLogSink log;
  RingBuffer fifo;
  const std::vector<uint8_t> frame = Block(960, 7);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(0, fifo.WriteBuffer(frame.data(), 960)) << i;
  EXPECT_EQ(61440, fifo.Length());
  for (int refusal = 1; refusal <= 52; ++refusal) {
    EXPECT_EQ(-1, fifo.WriteBuffer(frame.data(), 960));
    EXPECT_EQ(refusal == 52 ? 1 : 0, log.Count("WriteBuffer::reset buffer, len_ = 61440, len = 960, max_ = 61440"))
        << refusal;
  }
  EXPECT_EQ(61440, fifo.Length()) << "what it held stays";
  EXPECT_EQ(52 * 960, fifo.RefusedBytes());
}

// Reads deliver zeros until more than half the capacity gathered, then
// stream; an emptied FIFO gives zeros and resumes at once.
TEST(RingBufferTest, WaitsForHalfItsCapacityOnceThenStreams) {
  RingBuffer fifo;
  std::vector<uint8_t> out(960, 0xff);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(0, fifo.WriteBuffer(Block(960, 1).data(), 960));
  EXPECT_EQ(960, fifo.ReadBuffer(out.data(), 960));
  EXPECT_EQ(out, Block(960, 0)) << "30720 bytes is not more than half of 61440";
  EXPECT_EQ(30720, fifo.Length());
  ASSERT_EQ(0, fifo.WriteBuffer(Block(960, 2).data(), 960));
  EXPECT_EQ(960, fifo.ReadBuffer(out.data(), 960));
  EXPECT_EQ(out, Block(960, 1));
  while (fifo.Length() > 0) fifo.ReadBuffer(out.data(), 960);
  EXPECT_EQ(960, fifo.ReadBuffer(out.data(), 960));
  EXPECT_EQ(out, Block(960, 0)) << "empty";
  ASSERT_EQ(0, fifo.WriteBuffer(Block(960, 3).data(), 960));
  EXPECT_EQ(960, fifo.ReadBuffer(out.data(), 960));
  EXPECT_EQ(out, Block(960, 3)) << "no second wait";
}

TEST(RingBufferTest, DelayedReadStartsPastTheDelayAndShortReadsCopyWhatIsHeld) {
  RingBuffer fifo;
  std::vector<uint8_t> out(960, 0xff);
  ASSERT_EQ(0, fifo.WriteBuffer(Block(960, 1).data(), 960));
  ASSERT_EQ(0, fifo.WriteBuffer(Block(960, 2).data(), 960));
  EXPECT_EQ(960, fifo.ReadBufferWithDelay(out.data(), 960, 1920));
  EXPECT_EQ(out, Block(960, 0)) << "1920 held is not more than the delay";
  ASSERT_EQ(0, fifo.WriteBuffer(Block(500, 3).data(), 500));
  EXPECT_EQ(960, fifo.ReadBufferWithDelay(out.data(), 960, 1920));
  EXPECT_EQ(out, Block(960, 1));
  EXPECT_EQ(960, fifo.ReadBufferWithDelay(out.data(), 960, 1920));
  std::fill(out.begin(), out.end(), 0xee);
  EXPECT_EQ(500, fifo.ReadBufferWithDelay(out.data(), 960, 1920));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 500), Block(500, 3));
  EXPECT_EQ(0xee, out[500]) << "the rest of the destination is not written";
}

// KeepNewest drops the oldest bytes in whole 4-byte groups and keeps the
// rest in order; with no more held than asked it changes nothing.
TEST(RingBufferTest, KeepNewestDropsTheOldestInWholeGroups) {
  struct Case {
    int32_t held, keep, expected_length;
  };
  for (const Case& c : {Case{960, 320, 320}, Case{960, 322, 324}, Case{320, 960, 320},
                        Case{320, 320, 320}, Case{320, 0, 0}}) {
    SCOPED_TRACE(c.keep);
    RingBuffer fifo;
    std::vector<uint8_t> bytes(c.held);
    for (int32_t i = 0; i < c.held; ++i) bytes[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(0, fifo.WriteBuffer(bytes.data(), c.held));
    fifo.KeepNewest(c.keep);
    ASSERT_EQ(c.expected_length, fifo.Length());
    std::vector<uint8_t> out(c.expected_length);
    if (c.expected_length > 0) {
      // Past the start wait: a delay of 0 streams what is held.
      EXPECT_EQ(c.expected_length, fifo.ReadBufferWithDelay(out.data(), c.expected_length, 0));
      EXPECT_EQ(std::vector<uint8_t>(bytes.end() - c.expected_length, bytes.end()), out);
    }
  }
}

// A larger write grows the storage and keeps the held bytes in order, also
// when they had wrapped towards the end.
TEST(RingBufferTest, GrowingAndCompactingKeepTheOrder) {
  RingBuffer fifo;
  std::vector<uint8_t> out(100);
  std::vector<uint8_t> expected;
  uint8_t next = 0;
  auto write = [&](size_t length) {
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes) b = next++;
    ASSERT_EQ(0, fifo.WriteBuffer(bytes.data(), static_cast<int32_t>(length)));
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  };
  for (int i = 0; i < 40; ++i) write(10);  // capacity 640, threshold 320
  std::vector<uint8_t> got;
  for (int i = 0; i < 3; ++i) {
    const int n = fifo.ReadBuffer(out.data(), 100);
    got.insert(got.end(), out.begin(), out.begin() + n);
  }
  for (int i = 0; i < 30; ++i) write(10);  // compacts to the front
  write(20);                               // grows to 1280
  while (fifo.Length() > 0) {
    const int n = fifo.ReadBuffer(out.data(), 100);
    got.insert(got.end(), out.begin(), out.begin() + n);
  }
  EXPECT_EQ(expected, got);
  EXPECT_EQ(-1, fifo.WriteBuffer(out.data(), -1));
  EXPECT_EQ(-1, fifo.WriteBuffer(out.data(), INT32_MAX / 32)) << "64-fold beyond 32 bits";
}

}  // namespace
