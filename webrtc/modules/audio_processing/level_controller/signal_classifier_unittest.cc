/*
 * Drives the signal classifier, the down-sampler and the noise spectrum estimator with generated
 * noise and sine tones and checks their results. The classifier tests feed consecutive 10 ms
 * frames to one instance, because a frame's type depends on the frames before it. The other tests
 * call the two parts directly, so their filtering and tracking can be checked without the
 * classification on top.
 */
#include "webrtc/modules/audio_processing/level_controller/signal_classifier.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/gaussian_noise.h"

namespace webrtc {
namespace {

using kiv_test::GaussianNoise;

TEST(SignalClassifierTest, SteadyWhiteNoiseIsStationary) {
  for (int rate : {8000, 16000, 32000, 48000}) {
    SignalClassifier classifier;
    classifier.Initialize(rate);
    const size_t n = rate / 100;
    // Three seconds of noise: 300 frames of n samples, where n runs from 80 at 8 kHz to 480 at 48
    // kHz.
    const std::vector<float> noise = GaussianNoise(n * 300, 1000.f, 1);
    std::vector<int> types;
    for (size_t i = 0; i < noise.size(); i += n) types.push_back(classifier.Analyze(&noise[i], n));
    // Non-stationary until three equal decisions have passed.
    EXPECT_EQ(SignalClassifier::kNonStationary, types[0]) << rate;
    EXPECT_EQ(SignalClassifier::kNonStationary, types[1]) << rate;
    int stationary = 0;
    // The first 200 frames are left out so that the tracked noise spectrum can settle; up to 10 of
    // the last 100 may still differ.
    for (size_t f = 200; f < types.size(); ++f) stationary += types[f] == SignalClassifier::kStationary;
    printf("%d Hz: %d of 100 frames stationary\n", rate, stationary);
    EXPECT_GE(stationary, 90) << rate;
  }
}

// 1030 Hz lies between the bins of the 8 kHz transform: its leakage covers
// the spectrum.
TEST(SignalClassifierTest, ALoudToneOnsetIsHighlyNonStationaryAfterTheHysteresis) {
  const int rate = 16000;
  const size_t n = 160;
  SignalClassifier classifier;
  classifier.Initialize(rate);
  const std::vector<float> quiet = GaussianNoise(n * 300, 3.f, 2);
  for (size_t i = 0; i < quiet.size(); i += n) classifier.Analyze(&quiet[i], n);
  std::vector<int> types;
  std::vector<float> tone(n);
  for (int frame = 0; frame < 6; ++frame) {
    for (size_t i = 0; i < n; ++i) {
      // The index frame * n + i keeps the phase running across frames. A frame holds 10.3 periods,
      // so restarting at zero would add a jump at each boundary.
      tone[i] = 20000.f * sinf(2.f * static_cast<float>(M_PI) * 1030.f * (frame * n + i) / rate);
    }
    types.push_back(classifier.Analyze(tone.data(), n));
  }
  // The new decision has to hold through three frames reported as kNonStationary; the fourth,
  // types[3], is the first to carry it.
  EXPECT_EQ(SignalClassifier::kNonStationary, types[0]);
  EXPECT_EQ(SignalClassifier::kNonStationary, types[1]);
  EXPECT_EQ(SignalClassifier::kNonStationary, types[2]);
  EXPECT_EQ(SignalClassifier::kHighlyNonStationary, types[3]);
  EXPECT_EQ(SignalClassifier::kHighlyNonStationary, types[4]);
}

TEST(DownSamplerTest, EightKilohertzPassesUnfiltered) {
  DownSampler down_sampler;
  down_sampler.Initialize(8000);
  const std::vector<float> input = GaussianNoise(80, 1000.f, 3);
  std::vector<float> output(80);
  down_sampler.DownSample(input.data(), 80, output.data());
  EXPECT_EQ(input, output);
}

TEST(DownSamplerTest, FortyEightKilohertzKeepsTheLowBandAndDropsTheHighOne) {
  struct Case {
    float frequency;
    float low, high;  // bounds of the output amplitude
  };
  // 15 kHz lies far above the 4 kHz limit of the output. Taking every sixth sample without a
  // filter would fold it to 1 kHz at full amplitude.
  for (const Case& c : {Case{300.f, 900.f, 1100.f}, Case{15000.f, 0.f, 30.f}}) {
    DownSampler down_sampler;
    down_sampler.Initialize(48000);
    std::vector<float> input(480), output(80);
    float peak = 0;
    for (int frame = 0; frame < 20; ++frame) {
      for (size_t i = 0; i < 480; ++i) {
        input[i] = 1000.f * sinf(2.f * static_cast<float>(M_PI) * c.frequency * (frame * 480 + i) /
                                 48000.f);
      }
      down_sampler.DownSample(input.data(), 480, output.data());
      // Skips the first ten frames, so the filter's start-up transient does not count towards the
      // peak.
      if (frame < 10) continue;
      for (float s : output) peak = std::max(peak, fabsf(s));
    }
    EXPECT_GE(peak, c.low) << c.frequency;
    EXPECT_LE(peak, c.high) << c.frequency;
  }
}

TEST(NoiseSpectrumEstimatorTest, FirstUpdatesCopyThenTrackSlowly) {
  NoiseSpectrumEstimator estimator;
  std::vector<float> spectrum(65, 5000.f);
  spectrum[3] = 10.f;
  estimator.Update(spectrum.data(), true);
  EXPECT_EQ(5000.f, estimator.noise_spectrum()[0]);
  EXPECT_EQ(100.f, estimator.noise_spectrum()[3]) << "floor";
  std::vector<float> louder(65, 1e6f), quieter(65, 0.f);
  estimator.Update(louder.data(), false);
  // A rise is capped at 1 % per update: 5000 becomes 5050, although a 1 % blend towards 1e6 would
  // give 14950.
  EXPECT_FLOAT_EQ(5050.f, estimator.noise_spectrum()[0]);
  estimator.Update(quieter.data(), false);
  // A fall is limited to 1 % as well, so even a zero input only lowers 5050 to 4999.5.
  EXPECT_FLOAT_EQ(5050.f * 0.99f, estimator.noise_spectrum()[0]);
}

}  // namespace
}  // namespace webrtc
