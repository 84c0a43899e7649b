/*
 * Checks that the muted flag, not the array, decides what a reader sees, and that copying,
 * resetting and oversized updates leave header and flag as they should be.
 */
#include "webrtc/api/audio/audio_frame.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(AudioFrameTest, StartsMutedWithInitialHeaderAndReadsAsZeros) {
  AudioFrame frame;
  EXPECT_TRUE(frame.muted());
  EXPECT_EQ(-1, frame.id_);
  EXPECT_EQ(-1, frame.elapsed_time_ms_);
  EXPECT_EQ(-1, frame.ntp_time_ms_);
  EXPECT_EQ(-1, frame.capture_time_ms_);
  EXPECT_EQ(AudioFrame::kUndefined, frame.speech_type_);
  EXPECT_EQ(AudioFrame::kVadUnknown, frame.vad_activity_);
  EXPECT_EQ(0u, frame.ssrc_);
  EXPECT_FALSE(frame.voiced_);
  // The constructor does not fill the array, so these zeros come from the shared buffer.
  for (size_t i = 0; i < AudioFrame::kMaxDataSizeSamples; ++i) ASSERT_EQ(0, frame.data()[i]);
}

TEST(AudioFrameTest, WritingAMutedFrameZeroFillsAndUnmutesIt) {
  AudioFrame frame;
  // Leaves a non-zero sample behind, which the later mutable_data() call has to wipe.
  frame.mutable_data()[5] = 1234;
  frame.Mute();
  EXPECT_EQ(0, frame.data()[5]);  // muted: reads as silence whatever the array holds
  int16_t* samples = frame.mutable_data();
  EXPECT_FALSE(frame.muted());
  EXPECT_EQ(0, samples[5]);
}

// Each header field gets a value other than its initial one, so a field that CopyFrom left out
// would show.
TEST(AudioFrameTest, CopyCarriesEveryFieldAndTheSamples) {
  AudioFrame source;
  const int16_t samples[4] = {1, -2, 3, -4};
  source.UpdateFrame(77, samples, 2, 16000, AudioFrame::kCNG, AudioFrame::kVadPassive, 2);
  source.id_ = 5;
  source.elapsed_time_ms_ = 10;
  source.ntp_time_ms_ = 20;
  source.tag_ = 9;
  source.capture_time_ms_ = 30;
  source.ssrc_ = 0x11223344;
  source.voiced_ = true;

  AudioFrame copy;
  copy.CopyFrom(source);
  EXPECT_EQ(5, copy.id_);
  EXPECT_EQ(77u, copy.timestamp_);
  EXPECT_EQ(10, copy.elapsed_time_ms_);
  EXPECT_EQ(20, copy.ntp_time_ms_);
  EXPECT_EQ(2u, copy.samples_per_channel_);
  EXPECT_EQ(16000, copy.sample_rate_hz_);
  EXPECT_EQ(2u, copy.num_channels_);
  EXPECT_EQ(AudioFrame::kCNG, copy.speech_type_);
  EXPECT_EQ(AudioFrame::kVadPassive, copy.vad_activity_);
  EXPECT_EQ(9, copy.tag_);
  EXPECT_EQ(30, copy.capture_time_ms_);
  EXPECT_EQ(0x11223344u, copy.ssrc_);
  EXPECT_TRUE(copy.voiced_);
  EXPECT_FALSE(copy.muted());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(samples[i], copy.data()[i]);

  // Reset is tried on a filled frame, where every value checked below has to change.
  copy.Reset();
  EXPECT_TRUE(copy.muted());
  EXPECT_EQ(0u, copy.ssrc_);
  EXPECT_EQ(0u, copy.samples_per_channel_);
  EXPECT_EQ(-1, copy.id_);
}

TEST(AudioFrameTest, UpdateWithMoreThanTheFrameHoldsMutesInsteadOfOverrunning) {
  AudioFrame frame;
  // Really holds the 7680 samples announced below, so the source is never read past its end;
  // static keeps it off the stack.
  static int16_t large[2 * AudioFrame::kMaxDataSizeSamples] = {1};
  // 3840 samples per channel would fit alone; times 2 channels they are twice the capacity.
  frame.UpdateFrame(0, large, AudioFrame::kMaxDataSizeSamples, 48000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadActive, 2);
  EXPECT_TRUE(frame.muted());
}

}  // namespace
}  // namespace webrtc
