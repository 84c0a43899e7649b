// Acceleration and pre-emptive expansion: input limits, the speech and
// correlation criteria, fast mode, and whole pitch periods removed or added
// on a harmonic tone at every rate.
#include <cmath>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/neteq/accelerate.h"
#include "webrtc/modules/audio_coding/neteq/preemptive_expand.h"

namespace webrtc {
namespace {

// Exposes the decision for inputs the analysis cannot be steered to.
class AccelerateDecision : public Accelerate {
 public:
  using Accelerate::Accelerate;
  using Accelerate::CheckCriteriaAndStretch;
};

// A 200 Hz tone with harmonics 2 and 3: period fs / 200.
std::vector<int16_t> Harmonic(int fs, double f0, double amplitude, size_t length,
                              size_t channels = 1) {
  // The length is per channel, and the channels carry identical samples. The period is fs / f0,
  // for example 50 samples for 160 Hz at 8 kHz.
  std::vector<int16_t> x(length * channels);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / fs;
    // The weights add up to 1, so a sample never exceeds the amplitude. The mean square is (0.36 +
    // 0.09 + 0.01) / 2 = 0.23 times the amplitude squared.
    const double v = amplitude * (0.6 * std::sin(2 * M_PI * f0 * t) +
                                  0.3 * std::sin(2 * M_PI * 2 * f0 * t + 0.5) +
                                  0.1 * std::sin(2 * M_PI * 3 * f0 * t + 1.0));
    for (size_t c = 0; c < channels; ++c)
      x[i * channels + c] = static_cast<int16_t>(std::lround(v));
  }
  return x;
}

// Copies one channel into a plain vector so that whole signals can be compared with EXPECT_EQ.
std::vector<int16_t> Samples(const AudioMultiVector& v, size_t channel = 0) {
  std::vector<int16_t> out(v.Size());
  v[channel].CopyTo(v.Size(), 0, out.data());
  return out;
}

TEST(AccelerateTest, TooShortInputPassesUnchanged) {
  BackgroundNoise bgn(1);
  Accelerate accelerate(16000, 1, bgn);
  const std::vector<int16_t> input = Harmonic(16000, 200, 8000, 477);
  AudioMultiVector out(1);
  // An arbitrary marker: the error path must leave the caller's value alone, unlike kNoStretch,
  // which writes 0.
  size_t change = 12345;
  EXPECT_EQ(TimeStretch::kError, accelerate.Process(input.data(), 477, false, &out, &change));
  EXPECT_EQ(12345u, change);
  EXPECT_EQ(input, Samples(out));
  // 480 is accepted.
  const std::vector<int16_t> full = Harmonic(16000, 200, 8000, 480);
  AudioMultiVector out2(1);
  EXPECT_NE(TimeStretch::kError, accelerate.Process(full.data(), 480, false, &out2, &change));
}

TEST(AccelerateTest, SilenceIsShortenedAsLowEnergy) {
  for (int fs : {8000, 16000, 32000, 48000}) {
    SCOPED_TRACE(fs);
    // Without a noise estimate the threshold is the fallback, and zero energy cannot exceed it, so
    // silence takes the passive path.
    BackgroundNoise bgn(1);
    Accelerate accelerate(fs, 1, bgn);
    const size_t n = static_cast<size_t>(fs * 30 / 1000);
    const std::vector<int16_t> silence(n, 0);
    AudioMultiVector out(1);
    size_t change = 0;
    EXPECT_EQ(TimeStretch::kSuccessLowEnergy,
              accelerate.Process(silence.data(), n, false, &out, &change));
    // All correlations 0: the peak at the smallest lag, 10 at 4 kHz.
    EXPECT_EQ(20u * (fs / 8000), change);
    EXPECT_EQ(n - change, out.Size());
  }
}

TEST(AccelerateTest, SpeechThresholdIsTheNoiseEstimateOrSeventyFiveThousand) {
  // A tone of mean square 2e6 (amplitude² · 0.23): above 8 · 75000 but below 8 · the learnt
  // noise energy (~360000), so it is speech only without an estimate.
  const std::vector<int16_t> tone = Harmonic(8000, 200, 2949, 240);
  // No estimate yet, so the limit is 600000 and the tone's 2e6 counts as speech.
  BackgroundNoise fresh(1);
  Accelerate a1(8000, 1, fresh);
  AudioMultiVector out1(1);
  size_t change = 0;
  EXPECT_EQ(TimeStretch::kSuccess, a1.Process(tone.data(), tone.size(), false, &out1, &change));

  BackgroundNoise learnt(1);
  // A fixed seed keeps the noise, and so the learnt energy, the same from run to run.
  std::mt19937 rng(1);
  std::normal_distribution<double> dist(0, 600);
  std::vector<int16_t> noise(256);
  for (auto& v : noise)
    v = static_cast<int16_t>(std::lround(dist(rng)));
  AudioMultiVector noise_vector(1);
  noise_vector.PushBackInterleaved(noise.data(), noise.size());
  PostDecodeVad vad;
  learnt.Update(noise_vector, vad);
  // Without a learnt estimate the second half would use the fallback again and repeat the first.
  ASSERT_TRUE(learnt.initialized());
  // Eight times 300000 is 2.4e6, still above the tone's 2e6, so passing this check guarantees that
  // the tone falls below the speech limit.
  ASSERT_GT(learnt.Energy(0), 300000);
  Accelerate a2(8000, 1, learnt);
  AudioMultiVector out2(1);
  EXPECT_EQ(TimeStretch::kSuccessLowEnergy,
            a2.Process(tone.data(), tone.size(), false, &out2, &change));
}

TEST(AccelerateTest, FastModeRemovesTheLargestMultipleWithinFifteenMilliseconds) {
  // 160 Hz at 8 kHz: period 50; fast mode removes 100.
  BackgroundNoise bgn(1);
  Accelerate accelerate(8000, 1, bgn);
  const std::vector<int16_t> tone = Harmonic(8000, 160, 8000, 240);
  AudioMultiVector out(1);
  size_t change = 0;
  // 15 ms is 120 samples at 8 kHz, and two periods of 50 are the most that fit.
  EXPECT_EQ(TimeStretch::kSuccess, accelerate.Process(tone.data(), 240, true, &out, &change));
  EXPECT_EQ(100u, change);
  EXPECT_EQ(140u, out.Size());
  // Without fast mode one period.
  AudioMultiVector out2(1);
  EXPECT_EQ(TimeStretch::kSuccess, accelerate.Process(tone.data(), 240, false, &out2, &change));
  EXPECT_EQ(50u, change);
  // A 239-sample input has room for 119 after the first 120: one period.
  AudioMultiVector out3(1);
  const std::vector<int16_t> shorter = Harmonic(8000, 160, 8000, 239);
  EXPECT_EQ(TimeStretch::kSuccess, accelerate.Process(shorter.data(), 239, true, &out3, &change));
  // Two periods, 100 samples, still fit in the 119 that remain.
  EXPECT_EQ(100u, change);
}

TEST(AccelerateTest, CorrelationMustExceedTheThreshold) {
  BackgroundNoise bgn(1);
  // Calls the decision directly, since correlations exactly on either side of a threshold are hard
  // to produce from audio.
  AccelerateDecision accelerate(8000, 1, bgn);
  const std::vector<int16_t> input = Harmonic(8000, 160, 8000, 240);
  struct Case {
    int16_t correlation;
    bool active;
    bool fast;
    TimeStretch::ReturnCodes expected;
  };
  // Correlations are in Q14 and must be strictly greater than the threshold: 0.9 * 16384 =
  // 14745.6, taken as 14746, in normal mode and 0.5 * 16384 = 8192 in fast mode. The last case has
  // correlation 0 but is passive, so it is shortened without meeting a threshold.
  const Case cases[] = {
      {14746, true, false, TimeStretch::kNoStretch},
      {14747, true, false, TimeStretch::kSuccess},
      {8192, true, true, TimeStretch::kNoStretch},
      {8193, true, true, TimeStretch::kSuccess},
      {-1, true, false, TimeStretch::kNoStretch},  // A saturated quotient.
      {0, false, false, TimeStretch::kSuccessLowEnergy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.correlation);
    AudioMultiVector out(1);
    // Set anew for each case because fast mode may raise it from 50 to 100.
    size_t peak = 50;
    EXPECT_EQ(c.expected, accelerate.CheckCriteriaAndStretch(input.data(), 240, &peak,
                                                            c.correlation, c.active, c.fast,
                                                            &out));
    // Uses the lag as the call left it: 190 samples remain after removing one period and 140 after
    // two.
    EXPECT_EQ(c.expected == TimeStretch::kNoStretch ? 240u : 240u - peak, out.Size());
  }
}

TEST(AccelerateTest, AZeroRootDoesNotStretchSpeech) {
  // Loud first 15 ms, silent after: the second vector has no energy, the
  // root is 0 and the saturated quotient reads -1.
  BackgroundNoise bgn(1);
  Accelerate accelerate(8000, 1, bgn);
  std::vector<int16_t> input = Harmonic(8000, 160, 8000, 240);
  // The first half alone carries enough energy for the signal to count as speech, so the
  // correlation test decides and the low-energy path is not taken.
  std::fill(input.begin() + 120, input.end(), 0);
  AudioMultiVector out(1);
  // Starts nonzero to show that declining to stretch writes 0.
  size_t change = 7;
  EXPECT_EQ(TimeStretch::kNoStretch, accelerate.Process(input.data(), 240, false, &out, &change));
  EXPECT_EQ(0u, change);
  EXPECT_EQ(input, Samples(out));
}

TEST(PreemptiveExpandTest, LimitsAndCriteria) {
  BackgroundNoise bgn(1);
  // The last argument is the overlap, 10 samples, which limits how far old data may reach into the
  // input.
  PreemptiveExpand expand(16000, 1, bgn, 10);
  const std::vector<int16_t> tone = Harmonic(16000, 200, 8000, 480);
  size_t change = 99;
  {
    AudioMultiVector out(1);
    // At 16 kHz 30 ms is 480 samples; 477 is refused, yet the input still reaches the output.
    EXPECT_EQ(TimeStretch::kError, expand.Process(tone.data(), 477, 0, &out, &change));
    EXPECT_EQ(477u, out.Size());
    AudioMultiVector out2(1);
    // Old data reaching into the last overlap: nothing new to stretch.
    EXPECT_EQ(TimeStretch::kError, expand.Process(tone.data(), 480, 470, &out2, &change));
    // Neither failed call has touched the value.
    EXPECT_EQ(99u, change);
  }
  {
    // Active speech with up to 15 ms of old data is stretched ...
    AudioMultiVector out(1);
    // 240 samples are exactly 15 ms at 16 kHz, the largest amount of old data accepted for speech;
    // the next call goes one over.
    EXPECT_EQ(TimeStretch::kSuccess, expand.Process(tone.data(), 480, 240, &out, &change));
    EXPECT_EQ(480u + change, out.Size());
    // ... but not with more.
    AudioMultiVector out2(1);
    EXPECT_EQ(TimeStretch::kNoStretch, expand.Process(tone.data(), 480, 241, &out2, &change));
    EXPECT_EQ(tone, Samples(out2));
  }
  {
    // Passive audio always, the period capped by the new data.
    const std::vector<int16_t> silence(480, 0);
    AudioMultiVector out(1);
    EXPECT_EQ(TimeStretch::kSuccessLowEnergy,
              expand.Process(silence.data(), 480, 400, &out, &change));
    // Silence gives the smallest lag, 20 * 2 = 40 samples at 16 kHz. The 80 new samples are more
    // than that, so the lag is not cut.
    EXPECT_EQ(40u, change);
    EXPECT_EQ(520u, out.Size());
  }
}

// Covers both directions at four rates, in mono and stereo, with lengths checked against the
// tone's known period.
TEST(TimeStretchTest, HarmonicToneChangesByWholePitchPeriods) {
  for (int fs : {8000, 16000, 32000, 48000}) {
    for (size_t channels : {1u, 2u}) {
      SCOPED_TRACE(::testing::Message() << fs << " Hz, " << channels << " channels");
      const size_t period = static_cast<size_t>(fs / 200);
      const size_t n = static_cast<size_t>(fs * 30 / 1000);
      const std::vector<int16_t> tone = Harmonic(fs, 200, 10000, n, channels);
      BackgroundNoise bgn(channels);
      Accelerate accelerate(fs, channels, bgn);
      AudioMultiVector shorter(channels);
      size_t removed = 0;
      ASSERT_EQ(TimeStretch::kSuccess,
                accelerate.Process(tone.data(), tone.size(), false, &shorter, &removed));
      // At 4 kHz the period is 20 samples, so lags 20 and 40 both lie in the search range and a
      // result of one or two periods is valid. The remainder may be off by one sample either way:
      // at 16 kHz, with period 80, 79, 80 and 161 pass. The lower bound rules out a change of
      // zero.
      const size_t r = removed % period;
      EXPECT_TRUE(removed >= period - 1 && (r <= 1 || r >= period - 1)) << removed;
      EXPECT_EQ(n - removed, shorter.Size());

      // The overlap is 5 samples per 8 kHz of rate, from 5 at 8 kHz to 30 at 48 kHz.
      PreemptiveExpand preemptive(fs, channels, bgn, static_cast<size_t>(fs / 1600));
      AudioMultiVector longer(channels);
      size_t added = 0;
      ASSERT_EQ(TimeStretch::kSuccess,
                preemptive.Process(tone.data(), tone.size(), 0, &longer, &added));
      const size_t a = added % period;
      EXPECT_TRUE(added >= period - 1 && (a <= 1 || a >= period - 1)) << added;
      EXPECT_EQ(n + added, longer.Size());
      // The inputs are identical and the lag is shared, so the channels must stay
      // sample-for-sample equal.
      if (channels == 2)
        EXPECT_EQ(Samples(longer, 0), Samples(longer, 1));
    }
  }
}

}  // namespace
}  // namespace webrtc
