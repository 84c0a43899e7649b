/*
 * Exercises the AudioFrameOps functions on small frames whose results can be worked out by hand:
 * mixing, channel conversion, remixing, fades and scaling. SetFrame loads interleaved samples into
 * a frame and Samples copies them back out, so an expectation can compare a whole vector at once.
 * The tests share no state. Inside a test some calls run one after another on the same frame, and
 * there the result of one step is the input of the next.
 */
#include "webrtc/audio/utility/audio_frame_operations.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// The length of samples should be a multiple of channels: four values with two channels become two
// samples per channel.
void SetFrame(AudioFrame* frame, const std::vector<int16_t>& samples, size_t channels) {
  frame->UpdateFrame(0, samples.data(), samples.size() / channels, 16000,
                     AudioFrame::kNormalSpeech, AudioFrame::kVadActive, channels);
}

// The length comes from the frame's own counts, so a wrong sample or channel count after an
// operation shows up as a vector of the wrong size.
std::vector<int16_t> Samples(const AudioFrame& frame) {
  return std::vector<int16_t>(frame.data(),
                              frame.data() + frame.samples_per_channel_ * frame.num_channels_);
}

TEST(AudioFrameOpsTest, MixSaturatesAndCopiesIntoAMutedResult) {
  struct Case {
    int16_t into;
    int16_t add;
    int16_t expected;
  } cases[] = {{30000, 10000, 32767}, {-30000, -10000, -32768}, {100, -50, 50}};
  for (const Case& c : cases) {
    AudioFrame result;
    AudioFrame add;
    SetFrame(&result, {c.into, c.into}, 1);
    SetFrame(&add, {c.add, c.add}, 1);
    // The sums 40000 and -40000 do not fit int16_t and must stop at its limits instead of
    // wrapping, while 100 - 50 stays exact.
    AudioFrameOps::MixFrameInto(add, &result);
    EXPECT_EQ(c.expected, result.data()[0]) << c.into << " + " << c.add;
  }

  AudioFrame empty;
  // Only the channel count is set and no data is written, so the frame is still muted and mixing
  // has to take over the length as well as the samples.
  empty.num_channels_ = 1;
  AudioFrame add;
  SetFrame(&add, {7, 8, 9}, 1);
  AudioFrameOps::MixFrameInto(add, &empty);
  EXPECT_EQ(3u, empty.samples_per_channel_);
  EXPECT_EQ((std::vector<int16_t>{7, 8, 9}), Samples(empty));

  AudioFrame self;
  SetFrame(&self, {20000, -3}, 1);
  // Source and destination are one object, so each sample is doubled: 20000 + 20000 clamps to
  // 32767 and -3 - 3 gives -6.
  AudioFrameOps::MixFrameInto(self, &self);
  EXPECT_EQ((std::vector<int16_t>{32767, -6}), Samples(self));
}

TEST(AudioFrameOpsTest, MixingAMutedFrameChangesOnlyActivityAndSpeechType) {
  AudioFrame result;
  SetFrame(&result, {5, 6}, 1);
  result.vad_activity_ = AudioFrame::kVadPassive;
  AudioFrame muted;
  muted.samples_per_channel_ = 2;
  muted.num_channels_ = 1;
  muted.vad_activity_ = AudioFrame::kVadUnknown;
  muted.speech_type_ = AudioFrame::kCNG;
  AudioFrameOps::MixFrameInto(muted, &result);
  EXPECT_EQ(AudioFrame::kVadUnknown, result.vad_activity_);
  // SetFrame marked the result as normal speech and the other frame says kCNG; differing types
  // merge to kUndefined.
  EXPECT_EQ(AudioFrame::kUndefined, result.speech_type_);
  EXPECT_EQ((std::vector<int16_t>{5, 6}), Samples(result));
}

TEST(AudioFrameOpsTest, ChannelConversions) {
  AudioFrame frame;
  SetFrame(&frame, {-3, -4, 10, 20}, 2);
  ASSERT_EQ(0, AudioFrameOps::FrameStereoToMono(&frame));
  EXPECT_EQ((std::vector<int16_t>{-4, 15}), Samples(frame));  // >> 1 rounds toward minus infinity
  // The frame is mono by now, so a second down-mix is refused.
  EXPECT_EQ(-1, AudioFrameOps::FrameStereoToMono(&frame));

  ASSERT_EQ(0, AudioFrameOps::FrameMonoToStereo(&frame));
  EXPECT_EQ((std::vector<int16_t>{-4, -4, 15, 15}), Samples(frame));
  EXPECT_EQ(-1, AudioFrameOps::FrameMonoToStereo(&frame));

  struct Case {
    size_t samples_per_channel;
    int expected;
  } cases[] = {{1920, -1}, {960, 0}};
  // Doubling 1920 samples per channel is refused, while 960 gives 1920 interleaved values. A
  // refused frame must still report one channel.
  for (const Case& c : cases) {
    AudioFrame mono;
    SetFrame(&mono, std::vector<int16_t>(c.samples_per_channel, 3), 1);
    EXPECT_EQ(c.expected, AudioFrameOps::FrameMonoToStereo(&mono)) << c.samples_per_channel;
    if (c.expected == 0) {
      EXPECT_EQ(2u, mono.num_channels_);
      EXPECT_EQ(std::vector<int16_t>(1920, 3), Samples(mono));
    } else {
      EXPECT_EQ(1u, mono.num_channels_);
    }
  }

  AudioFrame swap;
  SetFrame(&swap, {1, 2, 3, 4}, 2);
  AudioFrameOps::SwapStereoChannels(&swap);
  EXPECT_EQ((std::vector<int16_t>{2, 1, 4, 3}), Samples(swap));
}

TEST(AudioFrameOpsTest, RemixInterleavedAudioTable) {
  const int16_t source[8] = {1, 2, 3, 4, -5, -6, -7, -8};
  struct Case {
    size_t from;
    size_t to;
    std::vector<int16_t> expected;
  } cases[] = {
      {2, 1, {1, 3, -6, -8}},
      {4, 2, {1, 3, -6, -8}},
      {4, 1, {2, -7}},
      {2, 2, {99, 99, 99, 99}},  // writes nothing
  };
  for (const Case& c : cases) {
    // Filling with 99 makes an element that the remix leaves alone stand out.
    std::vector<int16_t> destination(c.expected.size(), 99);
    // For 4 to 1 the group sums are 10 and -26, and a shift by two gives 2 and -7.
    AudioFrameOps::RemixInterleavedAudio(source, c.from, 8 / c.from, c.to, destination.data());
    EXPECT_EQ(c.expected, destination) << c.from << " -> " << c.to;
  }
}

TEST(AudioFrameOpsTest, FadeMuteScalesTheLast128SamplesOfEachChannelDownToZero) {
  AudioFrame frame;
  SetFrame(&frame, std::vector<int16_t>(960, 1000), 2);
  AudioFrameOps::FadeMute(&frame, false, true);
  const std::vector<int16_t> samples = Samples(frame);
  // 960 values over two channels are 480 per channel, so the ramp begins at index 352 and
  // everything before it keeps its value.
  for (size_t i = 0; i < 480 - 128; ++i) {
    ASSERT_EQ(1000, samples[2 * i]);
    ASSERT_EQ(1000, samples[2 * i + 1]);
  }
  // The first faded sample already loses one step: 1000 x 127/128 is 992.19, cut to 992.
  EXPECT_EQ(static_cast<int16_t>(1000 * (1.0f - 1.0f / 128)), samples[2 * (480 - 128)]);
  EXPECT_EQ(0, samples[2 * 479]);
  EXPECT_EQ(0, samples[2 * 479 + 1]);

  AudioFrame fade_in;
  SetFrame(&fade_in, std::vector<int16_t>(480, 1000), 1);
  AudioFrameOps::FadeMute(&fade_in, true, false);
  EXPECT_EQ(7, fade_in.data()[0]);  // 1000 x 1/128, truncated
  EXPECT_EQ(1000, fade_in.data()[127]);

  AudioFrame stays_muted;
  SetFrame(&stays_muted, {1, 2}, 1);
  // Muted before and after needs no ramp; the frame ends up muted although samples were loaded.
  AudioFrameOps::FadeMute(&stays_muted, true, true);
  EXPECT_TRUE(stays_muted.muted());
}

TEST(AudioFrameOpsTest, ScaleAndHalve) {
  struct Case {
    float scale;
    int16_t sample;
    int16_t expected;
  } cases[] = {{2.0f, 20000, 32767}, {0.5f, -3, -1}, {2.0f, -20000, -32768}, {1.5f, 3, 4}};
  // Scaling truncates toward zero, so 0.5 x -3 = -1.5 becomes -1 and 1.5 x 3 = 4.5 becomes 4.
  for (const Case& c : cases) {
    AudioFrame frame;
    SetFrame(&frame, {c.sample}, 1);
    EXPECT_EQ(0, AudioFrameOps::ScaleFrameWithSaturation(c.scale, &frame));
    EXPECT_EQ(c.expected, frame.data()[0]) << c.scale << " x " << c.sample;
  }
  AudioFrame frame;
  SetFrame(&frame, {-3, 5}, 1);
  // Halving shifts instead, so here -3 becomes -2 and 5 becomes 2.
  AudioFrameOps::HalveFrame(&frame);
  EXPECT_EQ((std::vector<int16_t>{-2, 2}), Samples(frame));
  AudioFrame muted;
  muted.num_channels_ = 1;
  muted.samples_per_channel_ = 1;
  AudioFrameOps::HalveFrame(&muted);
  EXPECT_TRUE(muted.muted());
}

}  // namespace
}  // namespace webrtc
