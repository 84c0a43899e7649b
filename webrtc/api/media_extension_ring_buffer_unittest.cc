/*
 * The tests drive the process-wide ring through its public calls and check what stays queued when
 * a write overruns the free room, and that order survives the wrap from the last slot to the
 * first. Both work on the same instance, so the fixture empties it around each test. Log output is
 * captured too, which makes the wording of the ring's messages part of the tested behaviour.
 */
#include "webrtc/api/media_extension_ring_buffer.h"

#include <gtest/gtest.h>
#include <string.h>

#include "test/support/capturing_log_sink.h"

namespace {

MediaExtensionRecord RecordOf(uint8_t first_byte, uint32_t repeat_count) {
  MediaExtensionRecord record = {};
  record.data[0] = first_byte;
  record.length = 1;
  record.repeat_count = repeat_count;
  return record;
}

class MediaExtensionRingBufferTest : public ::testing::Test {
 protected:
  // The instance outlives the fixture, so records left behind would shift the counts of whichever
  // test runs next.
  MediaExtensionRingBufferTest() { ring_->ReadToEnd(); }
  ~MediaExtensionRingBufferTest() override { ring_->ReadToEnd(); }

  MediaExtensionRingBuffer* const ring_ = MediaExtensionRingBuffer::Instance();
};

TEST_F(MediaExtensionRingBufferTest, CopiesBeyondTheFreeRoomAreRefusedAndTheRestStay) {
  // 125 single records leave room for 3 in the ring of 128.
  for (uint8_t i = 0; i < MediaExtensionRingBuffer::kCapacity - 3; ++i) {
    const MediaExtensionRecord record = RecordOf(i, 1);
    ASSERT_EQ(0, ring_->Write(&record));
  }
  kiv_test::CapturingLogSink log;
  // Five copies are asked for and three fit (125 + 3 = 128), hence -3 with three copies kept.
  const MediaExtensionRecord five = RecordOf(0xAB, 5);
  EXPECT_EQ(-3, ring_->Write(&five));
  EXPECT_TRUE(log.Contains("MediaExtension ring buffer full."));
  EXPECT_TRUE(log.Contains("MediaExtension_WriteBuffer write count is 0, ringbuffer full."));

  MediaExtensionRecord read = {};
  for (uint8_t i = 0; i < MediaExtensionRingBuffer::kCapacity - 3; ++i) {
    ASSERT_EQ(1, ring_->Read(&read));
    EXPECT_EQ(i, read.data[0]);
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(1, ring_->Read(&read));
    EXPECT_EQ(0xAB, read.data[0]);
    // Each stored copy carries the full repeat count, not the number of copies still to come.
    EXPECT_EQ(5u, read.repeat_count);
  }
  // The fill pattern shows that reading an empty ring leaves the caller's record as it was.
  memset(&read, 0x77, sizeof(read));
  EXPECT_EQ(0, ring_->Read(&read));
  EXPECT_EQ(0x77, read.data[0]);
}

TEST_F(MediaExtensionRingBufferTest, WrapsInOrderAndDrainsWithACount) {
  const MediaExtensionRecord none = RecordOf(1, 0);
  EXPECT_EQ(-2, ring_->Write(&none));
  EXPECT_EQ(-2, ring_->Write(nullptr));
  int written = 0;
  int read_count = 0;
  MediaExtensionRecord read = {};
  for (; written < 100; ++written) {
    const MediaExtensionRecord record = RecordOf(static_cast<uint8_t>(written), 1);
    ASSERT_EQ(0, ring_->Write(&record));
  }
  // 100 writes less 90 reads leave 10 records, so the next 100 fit (110 of 128), while 200 writes
  // in all must pass the last slot wherever the first one landed.
  for (; read_count < 90; ++read_count) ASSERT_EQ(1, ring_->Read(&read));
  for (; written < 200; ++written) {
    const MediaExtensionRecord record = RecordOf(static_cast<uint8_t>(written), 1);
    ASSERT_EQ(0, ring_->Write(&record));
  }
  // Reads records 90 to 192 in the order written, which leaves 110 - 103 = 7 for the drain to
  // report.
  for (int i = 0; i < 103; ++i, ++read_count) {
    ASSERT_EQ(1, ring_->Read(&read));
    EXPECT_EQ(static_cast<uint8_t>(read_count), read.data[0]);
  }
  kiv_test::CapturingLogSink log;
  ring_->ReadToEnd();
  EXPECT_TRUE(log.Contains("ReadToEnd left element count: 7"));
  EXPECT_EQ(0, ring_->Read(&read));
}

}  // namespace
