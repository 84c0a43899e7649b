#include "webrtc/modules/audio_mixer/frame_combiner.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

// Records the frames it is given and answers `result`, changing nothing.
class RecordingLimiter : public MixLimiter {
 public:
  // The samples are copied during the call because the combiner doubles the frame after the
  // limiter returns; a kept pointer would show the doubled values.
  int ProcessStream(AudioFrame* frame) override {
    ++calls;
    seen_muted = frame->muted();
    seen.assign(frame->data(), frame->data() + frame->samples_per_channel_ * frame->num_channels_);
    return result;
  }
  int calls = 0;
  bool seen_muted = false;
  std::vector<int16_t> seen;
  int result = 0;
};

// Makes a 10 ms frame with one value in every interleaved sample: 16000 Hz mono gives 160 samples,
// 8000 Hz mono 80.
void Fill(AudioFrame* frame, int16_t value, size_t channels = 1, int rate = 16000) {
  std::vector<int16_t> samples(static_cast<size_t>(rate / 100) * channels, value);
  frame->UpdateFrame(0, samples.data(), rate / 100, rate, AudioFrame::kNormalSpeech,
                     AudioFrame::kVadActive, channels);
}

struct CombinerWithLimiter {
  // The combiner owns the limiter; the raw pointer only lets a test look inside and is valid as
  // long as the combiner lives. limiter must stay declared before combiner, since members are
  // initialised in declaration order and the second initialiser reads the first.
  CombinerWithLimiter()
      : limiter(new RecordingLimiter()), combiner(std::unique_ptr<MixLimiter>(limiter)) {}
  RecordingLimiter* limiter;
  FrameCombiner combiner;
};

TEST(FrameCombinerTest, SumsSaturateWithAndWithoutTheLimiter) {
  struct Case {
    std::vector<int16_t> values;
    // Each row gives the plain saturated sum, the half-level sample shown to the limiter and the
    // doubled result. For 30000 + 30000 these are 32767, 60000 / 2 = 30000, and 60000 cut to
    // 32767.
    int16_t without_limiter;
    int16_t halved_for_limiter;
    int16_t with_limiter;
  } cases[] = {
      {{30000, 30000}, 32767, 30000, 32767},
      {{-32768, -32768}, -32768, -32768, -32768},
      {{-32768, -32768, -1}, -32768, -32768, -32768},  // -65537 / 2 truncates to -32768.
      {{-32768, -32768, -2}, -32768, -32768, -32768},
      {{32767, 32767, 1}, 32767, 32767, 32767},
      {{1001, 2000}, 3001, 1500, 3000},  // The halved sum loses its odd bit.
      {{-3, 0}, -3, -1, -2},
  };
  for (const Case& c : cases) {
    FrameCombiner plain(nullptr);
    CombinerWithLimiter limited;
    std::vector<std::unique_ptr<AudioFrame>> frames;
    std::vector<AudioFrame*> list;
    for (int16_t value : c.values) {
      frames.emplace_back(new AudioFrame());
      Fill(frames.back().get(), value);
      list.push_back(frames.back().get());
    }
    AudioFrame out;
    plain.Combine(list, 1, 16000, list.size(), &out);
    EXPECT_EQ(c.without_limiter, out.data()[0]) << ::testing::PrintToString(c.values);
    // Sample 159 is the last of the 160 that 16000 / 100 asks for, so the whole frame must have
    // been written.
    EXPECT_EQ(c.without_limiter, out.data()[159]);

    // The same frames can be mixed twice because they are already mono and the remix has nothing
    // to change.
    limited.combiner.Combine(list, 1, 16000, list.size(), &out);
    // A fatal check, because seen would be empty and seen[0] out of bounds if the limiter had not
    // been called.
    ASSERT_EQ(1, limited.limiter->calls);
    EXPECT_EQ(c.halved_for_limiter, limited.limiter->seen[0]) << ::testing::PrintToString(c.values);
    EXPECT_EQ(c.with_limiter, out.data()[0]) << ::testing::PrintToString(c.values);
  }
}

TEST(FrameCombinerTest, EmptyListGivesAMutedFrameTheLimiterStillSees) {
  CombinerWithLimiter limited;
  AudioFrame out;
  // The output starts with other samples, rate, channel count and times, so leftovers from an
  // earlier mix would show up in the checks below.
  Fill(&out, 1234, 1, 8000);
  out.elapsed_time_ms_ = 77;
  out.timestamp_ = 99;
  limited.combiner.Combine({}, 2, 48000, 0, &out);
  EXPECT_TRUE(out.muted());
  EXPECT_EQ(480u, out.samples_per_channel_);
  EXPECT_EQ(2u, out.num_channels_);
  EXPECT_EQ(48000, out.sample_rate_hz_);
  EXPECT_EQ(-1, out.elapsed_time_ms_);
  EXPECT_EQ(0u, out.timestamp_);
  EXPECT_EQ(-1, out.id_);
  EXPECT_EQ(1, limited.limiter->calls);
  EXPECT_TRUE(limited.limiter->seen_muted);
}

TEST(FrameCombinerTest, OneFrameKeepsItsTimesAndIsHalvedLimitedAndDoubled) {
  CombinerWithLimiter limited;
  AudioFrame in, out;
  Fill(&in, 20001);
  in.timestamp_ = 4321;
  in.elapsed_time_ms_ = 55;
  limited.combiner.Combine({&in}, 1, 16000, 1, &out);
  EXPECT_EQ(4321u, out.timestamp_);
  EXPECT_EQ(55, out.elapsed_time_ms_);
  // 20001 / 2 truncates to 10000 and doubling gives 20000, so even a lone frame loses its odd bit
  // when a limiter is present.
  EXPECT_EQ(10000, limited.limiter->seen[0]);
  EXPECT_EQ(20000, out.data()[0]);

  // A muted input gives an unmuted frame of zeros with the input's times.
  FrameCombiner plain(nullptr);
  in.Mute();
  plain.Combine({&in}, 1, 16000, 1, &out);
  EXPECT_FALSE(out.muted());
  EXPECT_EQ(0, out.data()[0]);
  EXPECT_EQ(4321u, out.timestamp_);
}

TEST(FrameCombinerTest, RemixesEveryFrameToTheOutputChannels) {
  FrameCombiner plain(nullptr);
  AudioFrame mono, stereo, out;
  Fill(&mono, 100);
  std::vector<int16_t> pairs;
  for (int i = 0; i < 160; ++i) {
    pairs.push_back(1000);
    pairs.push_back(3001);
  }
  stereo.UpdateFrame(0, pairs.data(), 160, 16000, AudioFrame::kNormalSpeech, AudioFrame::kVadActive,
                     2);
  plain.Combine({&mono, &stereo}, 2, 16000, 2, &out);
  EXPECT_EQ(2u, mono.num_channels_) << "the listed frames change in place";
  EXPECT_EQ(1100, out.data()[0]);
  EXPECT_EQ(3101, out.data()[1]);

  // The first mix left mono with two channels, so it is filled again to be a one-channel input
  // here.
  Fill(&mono, 100);
  stereo.UpdateFrame(0, pairs.data(), 160, 16000, AudioFrame::kNormalSpeech, AudioFrame::kVadActive,
                     2);
  plain.Combine({&mono, &stereo}, 1, 16000, 2, &out);
  EXPECT_EQ(1u, out.num_channels_);
  // (1000 + 3001) / 2 truncates to 2000, and the mono frame adds its 100.
  EXPECT_EQ(100 + 2000, out.data()[0]) << "stereo averaged into mono";
}

TEST(FrameCombinerTest, MutedFramesAddNothingAndLimiterErrorsAreLogged) {
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  CombinerWithLimiter limited;
  limited.limiter->result = -9;
  AudioFrame a, b, out;
  Fill(&a, 1000);
  Fill(&b, 20000);
  b.Mute();
  limited.combiner.Combine({&a, &b}, 1, 16000, 2, &out);
  // The error is logged but does not stop the mix: 1000 is halved to 500 and doubled back, and the
  // muted 20000 adds nothing.
  EXPECT_EQ(1000, out.data()[5]);
  EXPECT_TRUE(log.Contains("CombineMultipleFrames: Error from AudioProcessing: -9"));
}

}  // namespace
}  // namespace webrtc
