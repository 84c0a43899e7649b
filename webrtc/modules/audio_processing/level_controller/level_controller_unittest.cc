/*
 * Drives the whole controller with synthetic frames and checks the gain, peak level and saturating
 * gain it exposes, plus its histograms and log line. Most expectations depend on frame counts in
 * the estimators, such as the holds of 100 and 1000 frames, so changing those constants means
 * changing the loops here. Process works in place, so tests that reuse a buffer refill it before
 * each frame.
 */
#include "webrtc/modules/audio_processing/level_controller/level_controller.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// A mono signal of low steady noise with 100 ms tone bursts peaking at
// `peak` every 300 ms (530 Hz, between the classifier's bins, so that each
// burst is highly non-stationary): the bursts keep the gain selector active.
std::vector<float> Bursts(int rate, float peak, double seconds, unsigned seed) {
  // A fixed seed makes the signal the same on every run.
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal(0.f, 5.f);
  std::vector<float> x(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < x.size(); ++i) {
    // At 16000 Hz the period is 4800 samples and the first 1600 of them carry the tone, so the
    // signal starts with a burst.
    const bool on = (i % (rate * 3 / 10)) < static_cast<size_t>(rate / 10);
    x[i] = normal(generator);
    if (on) x[i] += peak * sinf(2.f * static_cast<float>(M_PI) * 530.f * i / rate);
  }
  return x;
}

void ProcessFrame(LevelController* lc, float* samples, size_t n) {
  float* channels[] = {samples};
  lc->Process(channels, 1, n);
}

// -20 dBFS is 32768 · 0.1 = 3276.8, while -99 dBFS would be about 0.37 and is raised to the floor.
TEST(LevelControllerTest, PeakEstimateIsSeededFromTheConfiguredLevel) {
  LevelController lc;
  EXPECT_NEAR(16384.0f, lc.peak_level(), 0.5f);
  lc.ApplyConfig(-20.f);
  EXPECT_NEAR(3276.8f, lc.peak_level(), 0.5f);
  lc.ApplyConfig(-99.f);
  EXPECT_EQ(30.f, lc.peak_level()) << "at least 30";
  lc.Initialize(16000);
  EXPECT_EQ(30.f, lc.peak_level()) << "Initialize keeps the configured level";
}

TEST(LevelControllerTest, QuietPeaksGetAtMostTenfoldGainRampedPerSample) {
  for (int rate : {16000, 48000}) {
    LevelController lc;
    lc.Initialize(rate);
    const size_t n = rate / 100;
    // The seed of 16384 falls by at most 0.5 % a frame, so about 460 frames (4.6 s) pass before it
    // nears 1638, where the desired gain reaches 10. A shorter signal could miss the lower bound
    // on the gain.
    std::vector<float> x = Bursts(rate, 1000.f, 12, 1);
    const std::vector<float> original = x;
    float max_gain = 0;
    for (size_t i = 0; i + n <= x.size(); i += n) {
      ProcessFrame(&lc, &x[i], n);
      max_gain = std::max(max_gain, lc.last_gain());
    }
    EXPECT_LE(max_gain, 10.f) << rate;
    EXPECT_GE(max_gain, 9.5f) << rate;
    // The applied gain, sample by sample, on the burst samples.
    const float step = 0.0001f * 48000 / rate;
    float previous_gain = -1;
    int checked = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      // Near zero the ratio below is dominated by the removed DC. Clearing previous_gain also
      // ensures that only adjacent samples are compared.
      if (fabsf(original[i]) < 200.f) {
        previous_gain = -1;
        continue;
      }
      const float gain = x[i] / original[i];
      if (previous_gain > 0) {
        // The relative slack is needed because DC removal shifts the ratio as well. Only rises are
        // bounded here; falls may be much steeper.
        ASSERT_LE(gain - previous_gain, step + 2e-3f * gain) << rate << " sample " << i;
        ++checked;
      }
      previous_gain = gain;
    }
    EXPECT_GT(checked, 1000) << rate;
  }
}

TEST(LevelControllerTest, SilenceKeepsThePeakAndLetsTheGainDecay) {
  LevelController lc;
  lc.Initialize(48000);
  std::vector<float> x = Bursts(48000, 1000.f, 8, 2);
  // The bursts have to exceed the peak estimate once, since until then it falls on any non-zero
  // frame and the equality below would fail.
  for (size_t i = 0; i + 480 <= x.size(); i += 480) ProcessFrame(&lc, &x[i], 480);
  ASSERT_GT(lc.last_gain(), 2.f);
  const float peak = lc.peak_level();
  std::vector<float> silence(480, 0.f);
  for (int frame = 0; frame < 300; ++frame) {
    std::fill(silence.begin(), silence.end(), 0.f);
    ProcessFrame(&lc, silence.data(), 480);
    EXPECT_EQ(peak, lc.peak_level()) << frame;
  }
  // After a hold of about 100 frames the distance to 1 shrinks by a fifth per frame; even from a
  // gain of 10, 9 · 0.8^41 is already below 0.001.
  EXPECT_LT(lc.last_gain(), 1.001f);
}

TEST(LevelControllerTest, SaturationCutsTheGainForAThousandFrames) {
  LevelController lc;
  lc.Initialize(48000);
  std::vector<float> x = Bursts(48000, 1000.f, 10, 3);
  for (size_t i = 0; i + 480 <= x.size(); i += 480) ProcessFrame(&lc, &x[i], 480);
  ASSERT_GT(lc.last_gain(), 5.f);
  std::vector<float> loud(480);
  // Alternating signs give a zero mean, so DC removal hardly changes the frame, and a gain above 5
  // drives the samples far past the limit.
  for (size_t i = 0; i < 480; ++i) loud[i] = (i % 2 ? 30000.f : -30000.f);
  ProcessFrame(&lc, loud.data(), 480);
  const float cut = lc.max_saturating_gain();
  EXPECT_NEAR(0.95f * lc.last_gain(), cut, 1e-4f);
  std::vector<float> quiet(480);
  // The cut sets the hold counter to 1000. These 999 frames bring it down to 1, and the next one
  // is the first to raise the limit.
  for (int frame = 0; frame < 999; ++frame) {
    std::fill(quiet.begin(), quiet.end(), 1.f);
    ProcessFrame(&lc, quiet.data(), 480);
    ASSERT_EQ(cut, lc.max_saturating_gain()) << frame;
  }
  ProcessFrame(&lc, quiet.data(), 480);
  EXPECT_FLOAT_EQ(1.001f * cut, lc.max_saturating_gain());
}

TEST(LevelControllerTest, ApplyConfigJumpStartsTheGainForAHundredFrames) {
  LevelController lc;
  lc.Initialize(16000);
  std::mt19937 generator(4);
  std::normal_distribution<float> normal(0.f, 20.f);
  std::vector<float> frame(160);
  auto run = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      for (float& s : frame) s = normal(generator);
      ProcessFrame(&lc, frame.data(), 160);
    }
  };
  run(300);  // steady noise: the gain stays at 1
  EXPECT_EQ(1.f, lc.last_gain());
  // The peak becomes 3276.8, which asks for a gain of 5; the noise energy, near 160 · 400 = 64000,
  // allows about sqrt(1600000 / 64000) = 5 too.
  lc.ApplyConfig(-20.f);
  run(50);
  EXPECT_GT(lc.last_gain(), 2.f) << "treated as highly non-stationary";
  // The first 50 frames use up the rest of the hold, and the other 150 let the gain decay.
  run(200);
  EXPECT_LT(lc.last_gain(), 1.01f) << "the hold has run out";
}

TEST(LevelControllerTest, ReportsMetricsEveryThousandFrames) {
  metrics::Enable();
  metrics::Reset();
  kiv_test::CapturingLogSink log;
  LevelController lc;
  lc.Initialize(16000);
  // Ten seconds at 16000 Hz are exactly 1000 frames, so the last one triggers the report.
  std::vector<float> x = Bursts(16000, 1000.f, 10, 5);
  for (size_t f = 0; f < 999; ++f) ProcessFrame(&lc, &x[f * 160], 160);
  EXPECT_EQ(0, log.Count("Level Controller metrics: {"));
  ProcessFrame(&lc, &x[999 * 160], 160);
  EXPECT_EQ(1, log.Count("Level Controller metrics: {"));
  for (const char* name :
       {"WebRTC.Audio.LevelControl.MaxNoisePower", "WebRTC.Audio.LevelControl.AverageNoisePower",
        "WebRTC.Audio.LevelControl.MaxPeakLevel", "WebRTC.Audio.LevelControl.AveragePeakLevel",
        "WebRTC.Audio.LevelControl.MaxGain", "WebRTC.Audio.LevelControl.AverageGain"}) {
    EXPECT_EQ(1, metrics::NumSamples(name)) << name;
  }
  EXPECT_EQ(1, log.Count("Max gain: "));
  EXPECT_EQ(1, log.Count(" dBFS, Last frame peak level: "));
}

TEST(LevelControllerTest, RemovesTheDcOfEveryChannel) {
  LevelController lc;
  lc.Initialize(48000);
  // Four channels exceed the two reserved by the constructor, so this also covers the growth of
  // the DC state.
  const float offsets[] = {100.f, -200.f, 300.f, -400.f};
  std::vector<std::vector<float>> frames(4, std::vector<float>(480));
  for (int frame = 0; frame < 3000; ++frame) {
    float* channels[4];
    for (int c = 0; c < 4; ++c) {
      std::fill(frames[c].begin(), frames[c].end(), offsets[c]);
      channels[c] = frames[c].data();
    }
    lc.Process(channels, 4, 480);
  }
  // At 48 kHz the remaining offset shrinks by 1 % a frame, which leaves next to nothing after 3000
  // frames.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(0.f, frames[c][0], 2.f) << c;
}

}  // namespace
}  // namespace webrtc
