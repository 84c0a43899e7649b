#include "webrtc/modules/audio_processing/transient/transient_suppressor.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_processing/transient/spectral_restoration.h"

namespace webrtc {
namespace {

std::vector<float> Noise(size_t length, float rms, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal(0.f, rms);
  std::vector<float> samples(length);
  for (float& s : samples) s = normal(generator);
  return samples;
}

// Runs mono chunks through the suppressor; `pressed(chunk)` is the key.
template <typename Pressed>
std::vector<float> RunChunks(TransientSuppressor* ts, const std::vector<float>& input, size_t chunk,
                       Pressed pressed) {
  std::vector<float> out = input;
  for (size_t i = 0; i + chunk <= out.size(); i += chunk) {
    EXPECT_EQ(0, ts->Suppress(&out[i], chunk, 1, nullptr, 0, nullptr, 0, 1.f, pressed(i / chunk)));
  }
  return out;
}

TEST(TransientSuppressorTest, WithoutKeyPressesTheOutputIsTheDelayedInput) {
  struct Case {
    int rate;
    size_t delay;
  };
  for (const Case& c : {Case{8000, 48}, Case{16000, 96}, Case{32000, 192}, Case{48000, 544}}) {
    const size_t chunk = c.rate / 100;
    const std::vector<float> input = Noise(chunk * 20, 1000.f, 1);
    for (bool one_press : {false, true}) {
      TransientSuppressor fresh;
      ASSERT_EQ(0, fresh.Init(c.rate, c.rate, 1));
      // A single press starts detection only: still the delayed input.
      const std::vector<float> out =
          RunChunks(&fresh, input, chunk, [&](size_t k) { return one_press && k == 2; });
      for (size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(i < c.delay ? 0.f : input[i - c.delay], out[i]) << c.rate << " " << i;
      }
    }
  }
}

TEST(TransientSuppressorTest, SustainedTypingSwitchesSuppressionOnAndSilenceOff) {
  kiv_test::CapturingLogSink log;
  TransientSuppressor ts;
  ASSERT_EQ(0, ts.Init(16000, 16000, 1));
  const std::vector<float> input = Noise(160 * 500, 100.f, 2);
  const std::vector<float> out = RunChunks(&ts, input, 160, [](size_t k) { return k == 10 || k == 60; });
  EXPECT_EQ(1, log.CountExact("[ts] Transient suppression is now enabled."));
  EXPECT_EQ(1, log.CountExact("[ts] Transient suppression is now disabled."));
  // Off again 400 chunks after the last press: the delayed input once more.
  for (size_t i = 470 * 160; i < input.size(); ++i) ASSERT_EQ(input[i - 96], out[i]) << i;
}

TEST(TransientSuppressorTest, RefusesBadArgumentsAndLeavesTheDataUntouched) {
  TransientSuppressor ts;
  std::vector<float> data = Noise(320, 1000.f, 3);
  const std::vector<float> original = data;
  EXPECT_EQ(-1, ts.Suppress(data.data(), 160, 1, nullptr, 0, nullptr, 0, 1.f, false))
      << "before Init";
  ASSERT_EQ(0, ts.Init(16000, 16000, 2));
  EXPECT_EQ(-1, ts.Suppress(data.data(), 160, 2, nullptr, 0, nullptr, 0, 1.5f, true));
  EXPECT_EQ(-1, ts.Suppress(data.data(), 160, 2, nullptr, 0, nullptr, 0, -0.1f, true));
  EXPECT_EQ(-1, ts.Suppress(data.data(), 150, 2, nullptr, 0, nullptr, 0, 1.f, true));
  EXPECT_EQ(-1, ts.Suppress(data.data(), 160, 1, nullptr, 0, nullptr, 0, 1.f, true));
  EXPECT_EQ(-1, ts.Suppress(data.data(), 160, 2, data.data(), 80, nullptr, 0, 1.f, true));
  EXPECT_EQ(-1, ts.Suppress(nullptr, 160, 2, nullptr, 0, nullptr, 0, 1.f, true));
  EXPECT_EQ(original, data);

  struct Refused {
    int rate, detection_rate, channels;
  };
  for (const Refused& r : {Refused{44100, 16000, 1}, Refused{16000, 11025, 1},
                           Refused{16000, 16000, 0}}) {
    EXPECT_EQ(-1, ts.Init(r.rate, r.detection_rate, r.channels));
    // The previous set-up still works whole.
    EXPECT_EQ(0, ts.Suppress(data.data(), 160, 2, nullptr, 0, nullptr, 0, 1.f, false));
  }
}

TEST(SpectralRestorationTest, SoftRestorationNeverRaisesABin) {
  std::mt19937 generator(4);
  std::uniform_real_distribution<float> uniform(-1000.f, 1000.f);
  const size_t bins = 129;
  std::vector<float> mean_factor(bins, 5.f);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<float> fft(2 * bins), magnitudes(bins), mean(bins);
    for (size_t i = 0; i < bins; ++i) {
      fft[2 * i] = uniform(generator);
      fft[2 * i + 1] = uniform(generator);
      magnitudes[i] = fabsf(fft[2 * i]) + fabsf(fft[2 * i + 1]);
      mean[i] = fabsf(uniform(generator));
    }
    const std::vector<float> before = magnitudes, fft_before = fft;
    const float detector = (trial % 10) / 9.f;
    SoftRestore(detector, trial % 2 == 0, mean.data(), mean_factor.data(), bins, fft.data(),
                magnitudes.data());
    for (size_t i = 0; i < bins; ++i) {
      EXPECT_LE(magnitudes[i], before[i]) << trial << " " << i;
      EXPECT_NEAR(magnitudes[i], fabsf(fft[2 * i]) + fabsf(fft[2 * i + 1]), 1e-2f);
      if (before[i] <= mean[i]) {
        EXPECT_EQ(fft_before[2 * i], fft[2 * i]);
        EXPECT_EQ(fft_before[2 * i + 1], fft[2 * i + 1]);
      } else {
        EXPECT_GE(magnitudes[i], mean[i] - 1e-3f);
      }
    }
  }
}

}  // namespace
}  // namespace webrtc
