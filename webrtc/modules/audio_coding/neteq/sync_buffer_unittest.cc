/*
 * Checks that a SyncBuffer keeps its length while audio is appended, inserted or replaced, and
 * that its two indexes move with the audio or stop at the ends. Tests that look at contents number
 * the samples first, so that a value read back tells its channel and old position. They then set
 * the indexes by hand, apply an operation and compare. The index cases share one table, with a
 * fresh buffer for each case.
 */
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Each channel holds its index * 1000 + sample index.
void FillNumbered(SyncBuffer* buffer) {
  // Channel 1, sample 99 becomes 1099. Only sample 0 of channel 0 holds 0, so a zero found
  // elsewhere was written by the operation under test.
  for (size_t c = 0; c < buffer->Channels(); ++c)
    for (size_t i = 0; i < buffer->Size(); ++i)
      (*buffer)[c][i] = static_cast<int16_t>(c * 1000 + i);
}

TEST(SyncBufferTest, StartsWithNothingToPlayAndKeepsItsLength) {
  SyncBuffer buffer(2, 100);
  EXPECT_EQ(100u, buffer.Size());
  EXPECT_EQ(100u, buffer.next_index());
  EXPECT_EQ(0u, buffer.FutureLength());
  EXPECT_EQ(0u, buffer.dtmf_index());
  EXPECT_EQ(0u, buffer.end_timestamp());
}

TEST(SyncBufferTest, IndexesFollowPushBackAndInsertedZeros) {
  struct Case {
    const char* name;
    size_t next_index;
    size_t dtmf_index;
    enum { kPushBack, kInsertZeros } operation;
    size_t length;
    size_t position;
    size_t expected_next_index;
    size_t expected_dtmf_index;
  };
  // With a length of 100, appending 20 moves 60 to 40, and appending 30 would take 10 below 0.
  // Twenty zeros at 0 would move 90 to 110, which is cut to 100.
  const Case cases[] = {
      {"push back within the history", 60, 50, Case::kPushBack, 20, 0, 40, 30},
      {"push back past next index clamps at 0", 10, 5, Case::kPushBack, 30, 0, 0, 0},
      {"zeros at 0 move both forward", 60, 50, Case::kInsertZeros, 20, 0, 80, 70},
      {"zeros at 0 cap at size", 90, 95, Case::kInsertZeros, 20, 0, 100, 100},
      {"dtmf index 0 stays 0", 60, 0, Case::kInsertZeros, 20, 0, 80, 0},
      {"zeros behind both indexes leave them", 30, 20, Case::kInsertZeros, 10, 40, 30, 20},
      {"zeros at size change nothing", 60, 50, Case::kInsertZeros, 10, 100, 60, 50},
      {"zeros past size change nothing", 60, 50, Case::kInsertZeros, 10, 300, 60, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncBuffer buffer(2, 100);
    FillNumbered(&buffer);
    buffer.set_next_index(c.next_index);
    buffer.set_dtmf_index(c.dtmf_index);
    if (c.operation == Case::kPushBack) {
      AudioMultiVector new_audio(2, c.length);
      buffer.PushBack(new_audio);
      // The new first sample is the old one at c.length, whose value in channel 0 equals its
      // index.
      EXPECT_EQ(static_cast<int16_t>(c.length), buffer[0][0]);  // The front fell off.
    } else {
      buffer.InsertZerosAtIndex(c.length, c.position);
      // At or past the end nothing is inserted, so there is no zero to look for.
      if (c.position < 100) {
        EXPECT_EQ(0, buffer[1][c.position]);
        // Twenty zeros push out samples 80 to 99 of channel 1, which leaves 1079 last.
        EXPECT_EQ(static_cast<int16_t>(1000 + 99 - c.length), buffer[1][99]);  // Newest dropped.
      }
    }
    EXPECT_EQ(100u, buffer.Size());
    EXPECT_EQ(100u, buffer[1].Size());
    EXPECT_EQ(c.expected_next_index, buffer.next_index());
    EXPECT_EQ(c.expected_dtmf_index, buffer.dtmf_index());
  }
}

TEST(SyncBufferTest, ReplaceAtIndexNeverGrows) {
  SyncBuffer buffer(1, 10);
  FillNumbered(&buffer);
  AudioMultiVector patch(1, 5);  // zeros
  // Only two of the five zeros fit from position 8 on; the other three are dropped.
  buffer.ReplaceAtIndex(patch, 8);
  EXPECT_EQ(10u, buffer.Size());
  EXPECT_EQ(7, buffer[0][7]);
  EXPECT_EQ(0, buffer[0][8]);
  EXPECT_EQ(0, buffer[0][9]);
  // The explicit length limits the patch: only samples 0 and 1 are overwritten.
  buffer.ReplaceAtIndex(patch, 2, 0);
  EXPECT_EQ(0, buffer[0][1]);
  EXPECT_EQ(2, buffer[0][2]);
  EXPECT_EQ(10u, buffer.next_index());  // Untouched.
}

TEST(SyncBufferTest, GetNextAudioInterleavedReadsFromNextIndex) {
  SyncBuffer buffer(2, 100);
  FillNumbered(&buffer);
  buffer.set_next_index(90);
  AudioFrame frame;
  // Starts muted, so the muted() check below shows that the read unmutes the frame.
  frame.Mute();
  buffer.GetNextAudioInterleaved(40, &frame);  // Only 10 are left.
  EXPECT_EQ(10u, frame.samples_per_channel_);
  EXPECT_EQ(2u, frame.num_channels_);
  EXPECT_FALSE(frame.muted());
  EXPECT_EQ(90, frame.data()[0]);
  EXPECT_EQ(1090, frame.data()[1]);
  // In interleaved stereo, channel 0 of the tenth sample pair sits at 9 * 2 = 18.
  EXPECT_EQ(99, frame.data()[18]);
  EXPECT_EQ(100u, buffer.next_index());

  buffer.GetNextAudioInterleaved(40, &frame);
  EXPECT_EQ(0u, frame.samples_per_channel_);
  EXPECT_EQ(2u, frame.num_channels_);
}

TEST(SyncBufferTest, GetNextAudioInterleavedNeverOverfillsTheFrame) {
  SyncBuffer buffer(2, 4000);
  // Makes all 4000 samples per channel unplayed, more than a stereo frame takes.
  buffer.set_next_index(0);
  AudioFrame frame;
  buffer.GetNextAudioInterleaved(4000, &frame);
  EXPECT_EQ(AudioFrame::kMaxDataSizeSamples / 2, frame.samples_per_channel_);
  // Only what was copied counts as played; the rest stays for the next read.
  EXPECT_EQ(AudioFrame::kMaxDataSizeSamples / 2, buffer.next_index());
}

TEST(SyncBufferTest, FlushZerosEverythingAndLeavesNothingToPlay) {
  SyncBuffer buffer(1, 20);
  FillNumbered(&buffer);
  buffer.set_next_index(5);
  buffer.set_dtmf_index(7);
  buffer.set_end_timestamp(0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 = 0x100000010, of which 32 bits keep 0x10.
  buffer.IncreaseEndTimestamp(0x20);  // Wraps.
  EXPECT_EQ(0x10u, buffer.end_timestamp());
  buffer.Flush();
  EXPECT_EQ(20u, buffer.Size());
  EXPECT_EQ(0, buffer[0][19]);
  EXPECT_EQ(20u, buffer.next_index());
  EXPECT_EQ(0u, buffer.dtmf_index());
  EXPECT_EQ(0u, buffer.end_timestamp());
  buffer.set_next_index(500);
  EXPECT_EQ(20u, buffer.next_index());
}

}  // namespace
}  // namespace webrtc
