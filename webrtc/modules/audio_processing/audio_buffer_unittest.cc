/*
 * Drives the buffer through whole frames, in by one input method and out by the matching output
 * method, and checks samples at points where the expected value can be worked out by hand. Most
 * tests keep all rates equal, so that no resampler blurs the numbers; only the 44.1 kHz cases
 * convert. Several tests run a second frame or a second read on the same buffer to show which
 * state is dropped and which is kept.
 */
#include "webrtc/modules/audio_processing/audio_buffer.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// The 80-sample case shows that a short frame isn't padded: it stays one band of 80.
TEST(AudioBufferTest, BandsFollowTheProcessingFrameCount) {
  struct Case {
    size_t frames;
    size_t bands;
  } cases[] = {{480, 3}, {320, 2}, {160, 1}, {80, 1}};
  for (const Case& c : cases) {
    AudioBuffer buffer(c.frames, 1, c.frames, 1, c.frames);
    EXPECT_EQ(c.bands, buffer.num_bands()) << c.frames;
    EXPECT_EQ(c.frames / c.bands, buffer.num_frames_per_band()) << c.frames;
    // Without a split the band view is the whole channel.
    EXPECT_EQ(buffer.split_bands_const(0)[0] == buffer.channels_const()[0], c.bands == 1);
  }
}

TEST(AudioBufferTest, StereoInputMixesToMono) {
  // The float form takes the mean of the channels.
  AudioBuffer from_float(160, 2, 160, 1, 160);
  // The mean is (0.5 - 0.25) / 2 = 0.125, which is then scaled by 32767 because it is positive.
  std::vector<float> left(160, 0.5f), right(160, -0.25f);
  const float* channels[] = {left.data(), right.data()};
  from_float.CopyFrom(channels, StreamConfig(16000, 2));
  EXPECT_FLOAT_EQ(0.125f * 32767, from_float.channels_const_f()[0][10]);

  // The frame form averages the interleaved pairs, truncating.
  AudioBuffer from_frame(160, 2, 160, 1, 160);
  AudioFrame frame;
  std::vector<int16_t> pairs(320);
  for (size_t i = 0; i < 160; ++i) {
    // Each pair sums to -3, and -3 / 2 truncates to -1; rounding down would give -2.
    pairs[2 * i] = 3;
    pairs[2 * i + 1] = -6;
  }
  frame.UpdateFrame(0, pairs.data(), 160, 16000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadActive, 2);
  from_frame.DeinterleaveFrom(&frame);
  EXPECT_EQ(-1, from_frame.channels_const()[0][0]);
  EXPECT_EQ(AudioFrame::kVadActive, from_frame.activity());

  // Mono processing written back to a stereo frame fills both channels.
  from_frame.channels()[0][0] = 1234;
  // Differs from the activity the frame came with, so the last check proves that the buffer's
  // value is written back.
  from_frame.set_activity(AudioFrame::kVadPassive);
  from_frame.InterleaveTo(&frame, true);
  EXPECT_EQ(1234, frame.data()[0]);
  EXPECT_EQ(1234, frame.data()[1]);
  EXPECT_EQ(AudioFrame::kVadPassive, frame.vad_activity_);
}

TEST(AudioBufferTest, FloatScaleIsSixteenBitInsideAndUnitOutside) {
  struct Case {
    float in;
    // Positive samples scale by 32767 and negative ones by 32768, so both ends of the unit range
    // land exactly on the 16-bit limits and the way back restores the input.
    float inside;
  } cases[] = {{0.5f, 16383.5f}, {-1.0f, -32768.f}, {1.0f, 32767.f}, {-0.5f, -16384.f}};
  for (const Case& c : cases) {
    AudioBuffer buffer(160, 1, 160, 1, 160);
    std::vector<float> in(160, c.in), out(160);
    const float* src[] = {in.data()};
    float* dst[] = {out.data()};
    buffer.CopyFrom(src, StreamConfig(16000, 1));
    EXPECT_FLOAT_EQ(c.inside, buffer.channels_const_f()[0][0]) << c.in;
    buffer.CopyTo(StreamConfig(16000, 1), dst);
    EXPECT_FLOAT_EQ(c.in, out[0]) << c.in;
  }
}

TEST(AudioBufferTest, MonoOutputIsCopiedIntoEveryRequestedChannel) {
  AudioBuffer buffer(160, 1, 160, 1, 160);
  std::vector<float> in(160, 0.25f), left(160), right(160);
  const float* src[] = {in.data()};
  float* dst[] = {left.data(), right.data()};
  buffer.CopyFrom(src, StreamConfig(16000, 1));
  // The buffer has one channel and the stream asks for two, so the right channel can only come
  // from the copy of the left.
  buffer.CopyTo(StreamConfig(16000, 2), dst);
  EXPECT_FLOAT_EQ(0.25f, right[159]);
}

// The audio goes from 441 to 480 samples, while the keyboard data stays the caller's own array, as
// the pointer comparison shows.
TEST(AudioBufferTest, KeyboardChannelIsNeverResampled) {
  AudioBuffer buffer(441, 1, 480, 1, 441);
  std::vector<float> audio(441), keyboard(441, 0.1f);
  const float* src[] = {audio.data(), keyboard.data()};
  buffer.CopyFrom(src, StreamConfig(44100, 1, true));
  EXPECT_EQ(keyboard.data(), buffer.keyboard_data());
  EXPECT_EQ(441u, buffer.num_keyboard_frames());
  // The same source without the keyboard flag must clear the pointer left by the frame before.
  buffer.CopyFrom(src, StreamConfig(44100, 1, false));
  EXPECT_EQ(nullptr, buffer.keyboard_data());
}

TEST(AudioBufferTest, MixedLowBandTruncatesTowardZero) {
  AudioBuffer buffer(320, 2, 320, 2, 320);
  AudioFrame frame;
  std::vector<int16_t> samples(640, 0);
  frame.UpdateFrame(0, samples.data(), 320, 32000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadUnknown, 2);
  buffer.DeinterleaveFrom(&frame);
  buffer.SplitIntoFrequencyBands();
  // Writing the bands after the split sets exact 16-bit values that don't depend on the filter's
  // output.
  buffer.split_bands(0)[0][5] = 3;
  buffer.split_bands(1)[0][5] = -4;
  buffer.split_bands(0)[0][6] = 9;
  buffer.split_bands(1)[0][6] = 1;
  const int16_t* mixed = buffer.mixed_low_pass_data();
  // The sum 3 - 4 = -1 halves to 0, where rounding down would give -1. The next sample, (9 + 1) /
  // 2 = 5, has no remainder.
  EXPECT_EQ(0, mixed[5]);
  EXPECT_EQ(5, mixed[6]);
  // A write view invalidates the mix.
  buffer.split_bands(1)[0][6] = 9;
  // Both channels now hold 9, so the mean is 9; a stale mix would still give 5.
  EXPECT_EQ(9, buffer.mixed_low_pass_data()[6]);
}

TEST(AudioBufferTest, LowPassReferenceHoldsOnlyForTheFrameItWasCopiedIn) {
  AudioBuffer buffer(160, 1, 160, 1, 160);
  AudioFrame frame;
  std::vector<int16_t> samples(160, 77);
  frame.UpdateFrame(0, samples.data(), 160, 16000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadUnknown, 1);
  buffer.DeinterleaveFrom(&frame);
  EXPECT_EQ(nullptr, buffer.low_pass_reference(0));
  buffer.CopyLowPassToReference();
  // At 160 samples the band is the channel itself, so this write would show in the reference if it
  // were not a separate copy.
  buffer.channels()[0][0] = 1;
  ASSERT_NE(nullptr, buffer.low_pass_reference(0));
  EXPECT_EQ(77, buffer.low_pass_reference(0)[0]);
  buffer.DeinterleaveFrom(&frame);
  // The second frame never copies the low band, so the reference is null again even though its
  // storage still exists.
  EXPECT_EQ(nullptr, buffer.low_pass_reference(0));
}

TEST(AudioBufferTest, MutedFrameReadsAsSilenceAndIsUnmutedByAWrite) {
  AudioBuffer buffer(160, 1, 160, 1, 160);
  AudioFrame frame;
  std::vector<int16_t> samples(160, 500);
  frame.UpdateFrame(0, samples.data(), 160, 16000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadUnknown, 1);
  frame.Mute();
  buffer.DeinterleaveFrom(&frame);
  // The frame was filled with 500 before it was muted, so a zero here comes from the mute and not
  // from the samples.
  EXPECT_EQ(0, buffer.channels_const()[0][100]);
  // Without changed data the output must leave the frame muted; the later call with changed data
  // unmutes it.
  buffer.InterleaveTo(&frame, false);
  EXPECT_TRUE(frame.muted());
  buffer.channels()[0][100] = 42;
  buffer.InterleaveTo(&frame, true);
  EXPECT_FALSE(frame.muted());
  EXPECT_EQ(42, frame.data()[100]);
}

TEST(AudioBufferTest, InterleaveWithoutChangedDataWritesOnlyTheActivity) {
  AudioBuffer buffer(160, 1, 160, 1, 160);
  AudioFrame frame;
  std::vector<int16_t> samples(160, 500);
  frame.UpdateFrame(0, samples.data(), 160, 16000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadUnknown, 1);
  buffer.DeinterleaveFrom(&frame);
  // This edit stays inside the buffer: the frame still reads 500 afterwards, while the activity is
  // passed on.
  buffer.channels()[0][0] = -1;
  buffer.set_activity(AudioFrame::kVadActive);
  buffer.InterleaveTo(&frame, false);
  EXPECT_EQ(500, frame.data()[0]);
  EXPECT_EQ(AudioFrame::kVadActive, frame.vad_activity_);
}

TEST(AudioBufferTest, FloatInputAtFortyFourKilohertzIsResampledToFortyEight) {
  AudioBuffer buffer(441, 1, 480, 1, 441);
  std::vector<float> in(441, 0.25f), out(441);
  const float* src[] = {in.data()};
  float* dst[] = {out.data()};
  // The resamplers start with empty history, so a constant input needs some frames before the
  // output settles. The checks look only at the last of the 20 frames.
  for (int i = 0; i < 20; ++i) {
    buffer.CopyFrom(src, StreamConfig(44100, 1));
    EXPECT_EQ(480u, buffer.num_frames());
    buffer.CopyTo(StreamConfig(44100, 1), dst);
  }
  // The settled value is about 8192, so a tolerance of 40 allows roughly half a percent of filter
  // ripple.
  EXPECT_NEAR(0.25f * 32767, buffer.channels_const_f()[0][240], 40);
  EXPECT_NEAR(0.25f, out[200], 0.005);
}

}  // namespace
}  // namespace webrtc
