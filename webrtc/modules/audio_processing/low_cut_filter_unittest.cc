/*
 * Checks the fixed-point low-cut filter against a double-precision model and on constant and
 * full-scale input, and checks when the level estimator resets. Sweeps pass through both Filter
 * and DoubleFilter, and the results are compared by energy per frequency band rather than sample
 * by sample, which leaves room for rounding differences.
 */
#include "webrtc/modules/audio_processing/low_cut_filter.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/modules/audio_processing/level_estimator_impl.h"

namespace webrtc {
namespace {

// One filter object handles all the 10 ms blocks, so its history carries across block borders.
// Samples after the last whole block come back unfiltered.
std::vector<int16_t> Filter(const std::vector<int16_t>& in, int rate) {
  LowCutFilter filter;
  filter.Initialize(1, rate);
  std::vector<int16_t> out = in;
  const size_t block = rate / 100;
  for (size_t i = 0; i + block <= out.size(); i += block) filter.FilterChannel(0, &out[i], block);
  return out;
}

// The same biquad in double: t = b.x + (a1 t1 + a2 t2) / 4096, output t / 4096.
std::vector<int16_t> DoubleFilter(const std::vector<int16_t>& in, int rate) {
  // Repeats the filter's coefficient tables, so both must change together. The third input
  // coefficient equals the first, which is why b0 also multiplies x2.
  const double b0 = rate == 8000 ? 3798 : 4012, b1 = rate == 8000 ? -7596 : -8024;
  const double a1 = rate == 8000 ? 7807 : 8002, a2 = rate == 8000 ? -3733 : -3913;
  double x1 = 0, x2 = 0, t1 = 0, t2 = 0;
  std::vector<int16_t> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const double t = b0 * in[i] + b1 * x1 + b0 * x2 + (a1 * t1 + a2 * t2) / 4096;
    x2 = x1;
    x1 = in[i];
    t2 = t1;
    t1 = t;
    // Limits the value before the cast, since converting a double outside the int16_t range is
    // undefined.
    out[i] = static_cast<int16_t>(fmax(-32768, fmin(32767, round(t / 4096))));
  }
  return out;
}

TEST(LowCutFilterTest, SoxSweepMatchesTheDoubleResponsePerThirdOctave) {
  for (int rate : {8000, 16000}) {
    const std::vector<int16_t> sweep = kiv_test::SoxSweep(rate, 20, rate / 2 - 200, 16000, 4);
    ASSERT_GT(sweep.size(), size_t(rate) * 3);
    const std::vector<int16_t> out = Filter(sweep, rate);
    const std::vector<int16_t> reference = DoubleFilter(sweep, rate);
    // Each band is a third of an octave, 50 to 63 Hz, then 63 to 79 Hz, and so on, stopping 300 Hz
    // short of half the sample rate.
    for (double low = 50; low * pow(2.0, 1.0 / 3) < rate / 2 - 300; low *= pow(2.0, 1.0 / 3)) {
      const double high = low * pow(2.0, 1.0 / 3);
      EXPECT_NEAR(kiv_test::BandEnergyDb(reference.data(), out.size(), rate, low, high),
                  kiv_test::BandEnergyDb(out.data(), out.size(), rate, low, high), 0.5)
          << rate << " Hz rate, band from " << low;
    }
    // Rumble is removed, speech frequencies pass.
    EXPECT_LT(kiv_test::BandEnergyDb(out.data(), out.size(), rate, 20, 40),
              kiv_test::BandEnergyDb(sweep.data(), out.size(), rate, 20, 40) - 10);
  }
}

TEST(LowCutFilterTest, ConstantDecaysToZero) {
  std::vector<int16_t> constant(16000, 1000);
  const std::vector<int16_t> out = Filter(constant, 16000);
  // The first output is 1000 * 4012 / 4096, about 979, because the history is still zero.
  EXPECT_GT(out[0], 900);
  // The input coefficients add up to zero (4012 - 8024 + 4012), so a constant adds nothing once
  // the history holds it. The feedback must then die out completely, without rounding keeping a
  // small offset alive.
  for (size_t i = 8000; i < out.size(); ++i) ASSERT_EQ(0, out[i]) << i;
}

TEST(LowCutFilterTest, FullScaleSquaresSaturateWithoutWrapping) {
  std::vector<int16_t> square(16000);
  // Flips every 40 samples, a 200 Hz square wave that starts at the negative limit.
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 40) % 2 ? 32767 : -32768;
  const std::vector<int16_t> out = Filter(square, 16000);
  int saturated_high = 0, saturated_low = 0;
  for (size_t i = 1; i < out.size(); ++i) {
    // Right after each edge the output overshoots into the limits, in the
    // edge's own direction.
    if (square[i] != square[i - 1]) {
      if (square[i] > 0) {
        ASSERT_GT(out[i], 0) << i;
      } else {
        ASSERT_LT(out[i], 0) << i;
      }
    }
    saturated_high += out[i] == 32767;
    saturated_low += out[i] == -32768;
  }
  EXPECT_GT(saturated_high, 0);
  EXPECT_GT(saturated_low, 0);
}

TEST(LevelEstimatorTest, DisabledAnswersMinusTwelveAndOnlyTheFirstEnableResets) {
  rtc::CriticalSection lock;
  LevelEstimatorImpl estimator(&lock);
  EXPECT_EQ(-12, estimator.RMS());
  AudioBuffer buffer(160, 2, 160, 2, 160);
  AudioFrame frame;
  std::vector<int16_t> loud(320, -32768);
  frame.UpdateFrame(0, loud.data(), 160, 16000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadUnknown, 2);
  buffer.DeinterleaveFrom(&frame);
  estimator.ProcessStream(&buffer);  // disabled: not measured
  estimator.Enable(true);
  // 127 shows that the frame passed in while disabled left no trace.
  EXPECT_EQ(127, estimator.RMS());
  estimator.ProcessStream(&buffer);
  estimator.Enable(true);  // already enabled: keeps the measurement
  // Samples of -32768 are full scale, hence 0; reading also ends the measurement, so the next call
  // answers 127.
  EXPECT_EQ(0, estimator.RMS());
  EXPECT_EQ(127, estimator.RMS());
}

}  // namespace
}  // namespace webrtc
