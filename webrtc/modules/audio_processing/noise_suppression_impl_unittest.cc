/*
 * Exercises the noise suppressor through its public calls: level mapping, extended mode, core
 * lifetime and the noise estimate. RunFrames passes whole signals through analysis and processing
 * frame by frame, and its output is compared with a directly driven core or with silence. Other
 * tests look at the cores through channel_core or count log lines. Cores exist only once the
 * suppressor is enabled and has been initialized with a channel count, so the tests do both before
 * they expect any.
 */
#include "webrtc/modules/audio_processing/noise_suppression_impl.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/gaussian_noise.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"

namespace webrtc {
namespace {

using kiv_test::GaussianNoise;

// Runs 10 ms frames of mono (or per-channel) 16 kHz audio through the
// submodule: analysis, then processing.
std::vector<std::vector<float>> RunFrames(NoiseSuppressionImpl* ns,
                                          const std::vector<std::vector<float>>& channels) {
  const size_t n = 160;
  AudioBuffer audio(n, channels.size(), n, channels.size(), n);
  std::vector<std::vector<float>> out(channels.size(), std::vector<float>(channels[0].size()));
  for (size_t start = 0; start + n <= channels[0].size(); start += n) {
    for (size_t c = 0; c < channels.size(); ++c) {
      std::copy_n(&channels[c][start], n, audio.channels_f()[c]);
    }
    // Analysis comes first because processing overwrites the buffer, and the noise has to be
    // measured on the untouched input.
    ns->AnalyzeCaptureAudio(&audio);
    ns->ProcessCaptureAudio(&audio);
    for (size_t c = 0; c < channels.size(); ++c) {
      std::copy_n(audio.channels_const_f()[c], n, &out[c][start]);
    }
  }
  return out;
}

TEST(NoiseSuppressionImplTest, LevelMapsToAPolicy) {
  rtc::CriticalSection lock;
  NoiseSuppressionImpl ns(&lock);
  // Builds nothing yet, as the channel count is still 0; the core comes from Initialize.
  ns.Enable(true);
  ns.Initialize(1, 16000);
  struct Case {
    int level, policy;
  };
  // Covers the valid range and both sides outside it: 7 and -3 fall back to policy 1, yet Level()
  // still returns them as given.
  for (const Case& c : {Case{7, 1}, Case{4, 4}, Case{0, 0}, Case{-3, 1}, Case{3, 3}}) {
    EXPECT_EQ(0, ns.SetLevel(c.level));
    EXPECT_EQ(c.level, ns.Level());
    EXPECT_EQ(c.policy, ns.channel_core(0)->policy) << c.level;
  }
  // New cores take the stored level.
  ns.SetLevel(2);
  ns.Initialize(2, 32000);
  EXPECT_EQ(2, ns.channel_core(1)->policy);
}

TEST(NoiseSuppressionImplTest, ExtendedModeReturnsTheCoresBlocksOneFrameLate) {
  rtc::CriticalSection lock;
  NoiseSuppressionImpl ns(&lock);
  ns.Enable(true);
  ns.SetExtended(true);
  ns.Initialize(1, 16000);
  const std::vector<float> input = GaussianNoise(160 * 40, 1500.f, 1);
  const std::vector<float> out = RunFrames(&ns, {input})[0];

  // The same core fed 20 ms blocks directly.
  AnsCore* reference = NsCreate();
  NsInit(reference, 16000);
  // Policy 1 matches the suppressor's default level, which it applies to each new core.
  NsSetPolicy(reference, 1);
  // The extra 160 samples make room for the one-frame shift: the block read at i is expected at i
  // + 160, so the last one ends beyond the compared range.
  std::vector<float> expected(input.size() + 160, 0.f);
  for (size_t i = 0; i + 320 <= input.size(); i += 320) {
    NsAnalyze(reference, &input[i]);
    const float* in[] = {&input[i]};
    float* block[] = {&expected[i + 160]};
    NsProcess(reference, in, 1, block);
  }
  NsFree(reference);
  for (size_t i = 0; i < 160; ++i) ASSERT_EQ(0.f, out[i]) << "the first frame is zeros";
  // Exact equality is meant: the same core code on the same blocks must give identical floats.
  for (size_t i = 160; i < input.size(); ++i) ASSERT_EQ(expected[i], out[i]) << i;
}

TEST(NoiseSuppressionImplTest, ExtendedModeKeepsStereoChannelsApart) {
  rtc::CriticalSection lock;
  NoiseSuppressionImpl ns(&lock);
  ns.Enable(true);
  ns.SetExtended(true);
  ns.Initialize(2, 16000);
  const std::vector<float> silent(160 * 30, 0.f);
  const std::vector<std::vector<float>> out = RunFrames(&ns, {silent, GaussianNoise(160 * 30, 3000.f, 2)});
  // Any sample of channel 1 that slipped into channel 0's block would show up here as a non-zero
  // value.
  for (float s : out[0]) ASSERT_EQ(0.f, s);
  double energy = 0;
  for (float s : out[1]) energy += s * s;
  // Makes sure that the noisy channel did produce output, so the silence above is not just a
  // suppressor returning zeros everywhere.
  EXPECT_GT(energy, 0.0);
}

TEST(NoiseSuppressionImplTest, EnableBuildsCoresOnceAndLogsTheirLife) {
  kiv_test::CapturingLogSink log;
  {
    // Declared before the suppressor and so destroyed after it, because the suppressor's
    // destructor takes this lock.
    rtc::CriticalSection lock;
    NoiseSuppressionImpl ns(&lock);
    ns.SetExtended(true);
    ns.Initialize(2, 16000);
    EXPECT_EQ(nullptr, ns.channel_core(0)) << "disabled: no cores";
    EXPECT_EQ(0.f, ns.SpeechProbability());
    ns.Enable(true);
    // The second call must not rebuild; otherwise the counts below would be four instead of two.
    ns.Enable(true);
    EXPECT_TRUE(ns.is_enabled());
    EXPECT_EQ(2, log.CountExact("[audio][ans_core]:NS_CREATE."));
    EXPECT_EQ(2, log.CountExact("[audio][ans_core]:NS_INIT."));
    // One line per core, all from the rebuild in Enable: the earlier SetExtended and Initialize
    // calls had no cores to loop over.
    EXPECT_EQ(2, log.CountExact("WebRtcNs_set_extended, enabled_extended = 1"));
    EXPECT_FLOAT_EQ(0.5f, ns.SpeechProbability());
    // Set by hand so that the check after the scope can see the destructor clear it.
    KivGlobalConfig::intelligent_denoise_ready_ = true;
  }
  EXPECT_EQ(2, log.CountExact("[audio][ans_core]:NS_FREE."));
  EXPECT_FALSE(KivGlobalConfig::intelligent_denoise_ready_);
}

TEST(NoiseSuppressionImplTest, NoiseEstimateHasAllBinsAtEveryRate) {
  for (int rate : {8000, 16000}) {
    rtc::CriticalSection lock;
    NoiseSuppressionImpl ns(&lock);
    ns.Enable(true);
    ns.SetExtended(true);
    EXPECT_EQ(257u, ns.NoiseEstimate().size()) << "no cores";
    ns.Initialize(1, rate);
    const size_t n = rate / 100;
    AudioBuffer audio(n, 1, n, 1, n);
    const std::vector<float> noise = GaussianNoise(n * 40, 1000.f, 3);
    for (size_t start = 0; start < noise.size(); start += n) {
      std::copy_n(&noise[start], n, audio.channels_f()[0]);
      // Analysis alone has to fill the estimate; the 40 frames make 20 blocks in extended mode.
      ns.AnalyzeCaptureAudio(&audio);
    }
    const std::vector<float> estimate = ns.NoiseEstimate();
    ASSERT_EQ(257u, estimate.size());
    // At 8 kHz the core fills 129 bins, and the remaining 128 keep the zeros the result vector
    // started with.
    const size_t bins = rate == 8000 ? 129 : 257;
    for (size_t k = 0; k < bins; ++k) EXPECT_GT(estimate[k], 0.f) << rate << " " << k;
    for (size_t k = bins; k < 257; ++k) EXPECT_EQ(0.f, estimate[k]) << rate << " " << k;
  }
}

}  // namespace
}  // namespace webrtc
