// The shared fixed-point routines: small fixtures whose integers follow from
// the routines' formulas, and the sub-sample peak fit on sampled parabolas.
#include "webrtc/modules/audio_coding/neteq/dsp_helper.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_audio/signal_processing_library.h"

namespace webrtc {
namespace {

TEST(DspHelperTest, RampSignalStepsTheGainInQ20) {
  // Gain 0.5 rising by 1024 (Q14) per sample: 1000 -> 500, 563, 625.
  int16_t signal[3] = {1000, 1000, 1000};
  EXPECT_EQ(11264, DspHelper::RampSignal(signal, 3, 8192, 65536));
  EXPECT_EQ((std::vector<int16_t>{500, 563, 625}), std::vector<int16_t>(signal, signal + 3));

  int16_t full[4] = {-7, 32767, -32768, 5};
  EXPECT_EQ(16384, DspHelper::RampSignal(full, 4, 16384, 100));
  EXPECT_EQ((std::vector<int16_t>{-7, 32767, -32768, 5}), std::vector<int16_t>(full, full + 4));

  int16_t falling[4] = {10000, 10000, 10000, 10000};
  EXPECT_EQ(0, DspHelper::RampSignal(falling, 4, 16384, -(1 << 20)));
  EXPECT_EQ(10000, falling[0]);
  EXPECT_EQ(0, falling[1]);
  EXPECT_EQ(0, falling[3]);
}

TEST(DspHelperTest, UnmuteSignalReadsTheFactorUnsignedAndStoresTheLast) {
  const int16_t input[3] = {1000, 1000, 1000};
  int16_t output[3];
  int16_t factor = 8192;
  DspHelper::UnmuteSignal(input, 3, &factor, 65536, output);
  EXPECT_EQ((std::vector<int16_t>{500, 563, 625}), std::vector<int16_t>(output, output + 3));
  EXPECT_EQ(11264, factor);
  // -16384 is read as 49152 (3.0) and clamped to 1.0 after the first sample.
  factor = -16384;
  DspHelper::UnmuteSignal(input, 2, &factor, 0, output);
  EXPECT_EQ(3000, output[0]);
  EXPECT_EQ(1000, output[1]);
  EXPECT_EQ(16384, factor);
}

TEST(DspHelperTest, MuteSignalFallsWithoutLowerBound) {
  // Slope 1 << 19 halves the gain each sample; the third sample is at 0 and
  // the fourth turns negative.
  int16_t signal[4] = {1000, 1000, 1000, 1000};
  DspHelper::MuteSignal(signal, 1 << 19, 4);
  EXPECT_EQ((std::vector<int16_t>{1000, 500, 0, -500}), std::vector<int16_t>(signal, signal + 4));
}

TEST(DspHelperTest, CrossFadeMovesFromTheFirstInputToTheSecond) {
  const int16_t a[3] = {1000, 1000, 1000};
  const int16_t b[3] = {-1000, -1000, -1000};
  int16_t out[3];
  int16_t mix = 16384;
  DspHelper::CrossFade(a, b, 3, &mix, 8192, out);
  EXPECT_EQ((std::vector<int16_t>{1000, 0, -1000}), std::vector<int16_t>(out, out + 3));
  EXPECT_EQ(-8192, mix);
  mix = 1234;
  DspHelper::CrossFade(a, b, 0, &mix, 100, out);
  EXPECT_EQ(1234, mix);
}

TEST(DspHelperTest, OverlapWindowsSumToOneAndFollowTheOverlapLength) {
  for (int fs_hz : {8000, 16000, 32000, 48000}) {
    SCOPED_TRACE(fs_hz);
    const DspHelper::OverlapWindows w = DspHelper::WindowsForRate(fs_hz);
    const int overlap = fs_hz / 1600;
    // The unmuting window steps 32768 / (overlap + 1), rounded.
    EXPECT_EQ(static_cast<int>(std::lround(32768.0 / (overlap + 1))), w.unmuting);
    EXPECT_EQ(w.unmuting, w.unmuting_increment);
    EXPECT_EQ(-w.unmuting, w.muting_increment);
    EXPECT_EQ(32768, w.muting + w.unmuting);
    // A constant blends into itself unchanged; old 0 into new 30000 rises.
    std::vector<int16_t> old(overlap, 20000);
    std::vector<int16_t> fresh(overlap, 20000);
    DspHelper::OverlapAdd(old.data(), fresh.data(), overlap, fs_hz);
    for (int16_t v : old)
      EXPECT_EQ(20000, v);
    std::vector<int16_t> zeros(overlap, 0);
    std::vector<int16_t> loud(overlap, 30000);
    DspHelper::OverlapAdd(zeros.data(), loud.data(), overlap, fs_hz);
    for (int i = 1; i < overlap; ++i)
      EXPECT_GT(zeros[i], zeros[i - 1]);
    EXPECT_EQ((30000 * w.unmuting + 16384) >> 15, zeros[0]);
  }
  EXPECT_EQ(DspHelper::WindowsForRate(48000).muting, DspHelper::WindowsForRate(44100).muting);
}

TEST(DspHelperTest, ParabolicFitLandsWithinOneSampleOfTheTruePeak) {
  for (int fs_mult : {1, 2, 4, 6}) {
    for (double offset = -0.49; offset <= 0.49; offset += 0.07) {
      SCOPED_TRACE(::testing::Message() << "fs_mult " << fs_mult << " offset " << offset);
      const size_t k = 10;
      const double peak = k + offset;
      int16_t points[3];
      for (int j = 0; j < 3; ++j) {
        const double x = static_cast<double>(k - 1 + j) - peak;
        points[j] = static_cast<int16_t>(std::lround(20000.0 - 6000.0 * x * x));
      }
      size_t index = k;
      int16_t value = 0;
      DspHelper::ParabolicFit(points, fs_mult, &index, &value);
      EXPECT_NEAR(peak * 2 * fs_mult, static_cast<double>(index), 1.0);
      // The table approximates the parabola: its value is within 2 % of the top.
      EXPECT_NEAR(20000, value, 400);
    }
  }
}

TEST(DspHelperTest, ParabolicFitOfASymmetricTripleKeepsTheMiddle) {
  const int16_t points[3] = {100, 300, 100};
  for (int fs_mult : {1, 2, 4, 6}) {
    size_t index = 7;
    int16_t value = 0;
    DspHelper::ParabolicFit(points, fs_mult, &index, &value);
    EXPECT_EQ(7u * 2 * fs_mult, index);
    EXPECT_EQ(300, value);
  }
}

TEST(DspHelperTest, PeakDetectionZeroesAroundAllButTheLastPeak) {
  // Three symmetric peaks at 3, 10 and 16: fits keep their grid positions.
  std::vector<int16_t> data(20, 1);
  data[2] = 50, data[3] = 100, data[4] = 50;
  data[9] = 40, data[10] = 90, data[11] = 40;
  data[15] = 30, data[16] = 80, data[17] = 30;
  size_t index[3];
  int16_t value[3];
  EXPECT_EQ(0, DspHelper::PeakDetection(data.data(), data.size(), 3, 2, index, value));
  EXPECT_EQ((std::vector<size_t>{12, 40, 64}), std::vector<size_t>(index, index + 3));
  EXPECT_EQ((std::vector<int16_t>{100, 90, 80}), std::vector<int16_t>(value, value + 3));
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(0, data[i]) << i;
  for (int i = 8; i <= 12; ++i)
    EXPECT_EQ(0, data[i]) << i;
  EXPECT_EQ(1, data[0]);
  EXPECT_EQ(1, data[6]);
  EXPECT_EQ(80, data[16]);
  EXPECT_EQ(30, data[15]);
}

TEST(DspHelperTest, PeakDetectionAtTheEdges) {
  // At index 0: the value itself, index 0, no fit.
  std::vector<int16_t> first = {500, 100, 90, 80, 0};
  size_t index;
  int16_t value;
  DspHelper::PeakDetection(first.data(), 4, 1, 4, &index, &value);
  EXPECT_EQ(0u, index);
  EXPECT_EQ(500, value);
  // A single peak at the last index reads the guard sample after the data:
  // a guard at least as large gives the midpoint between the two.
  std::vector<int16_t> last = {1, 2, 3, 400, 600};
  DspHelper::PeakDetection(last.data(), 4, 1, 1, &index, &value);
  EXPECT_EQ(7u, index);
  EXPECT_EQ(500, value);
  // A smaller guard fits a parabola through the last three.
  std::vector<int16_t> fit = {1, 2, 300, 400, 300};
  DspHelper::PeakDetection(fit.data(), 4, 1, 1, &index, &value);
  EXPECT_EQ(6u, index);
  EXPECT_EQ(400, value);
}

TEST(DspHelperTest, PeakAtTheLastIndexReadsOnlyTheOneGuardSample) {
  // Heap arrays of exactly length + 1 so that AddressSanitizer sees any read
  // beyond the guard.
  for (size_t length : {51u, 50u}) {
    std::unique_ptr<int16_t[]> data(new int16_t[length + 1]());
    data[length - 1] = 1000;
    size_t index;
    int16_t value;
    DspHelper::PeakDetection(data.get(), length, 1, 6, &index, &value);
    EXPECT_NEAR(static_cast<double>((length - 1) * 12), static_cast<double>(index), 6.0);
  }
}

TEST(DspHelperTest, MinDistortionPrefersTheSmallerOfEqualLags) {
  // Period 4: lags 4 and 8 both give distortion 0.
  std::vector<int16_t> signal(40);
  for (size_t i = 0; i < signal.size(); ++i)
    signal[i] = static_cast<int16_t>((i % 4) * 100);
  int32_t distortion = -1;
  EXPECT_EQ(4u, DspHelper::MinDistortion(&signal[20], 3, 9, 10, &distortion));
  EXPECT_EQ(0, distortion);
  // Lag 3 alone: the differences are 100, 100, 100, 300 in turn.
  EXPECT_EQ(3u, DspHelper::MinDistortion(&signal[20], 3, 3, 10, &distortion));
  EXPECT_EQ(300 * 2 + 100 * 8, distortion);
  EXPECT_EQ(0u, DspHelper::MinDistortion(&signal[20], 5, 4, 10, &distortion));
  EXPECT_EQ(INT32_MAX, distortion);
}

TEST(DspHelperTest, DownsampleTo4kHzByRate) {
  SigProcInit();
  struct Case {
    int rate;
    int factor;
    int taps;
  };
  for (const Case& c : {Case{8000, 2, 3}, Case{16000, 4, 5}, Case{32000, 8, 7},
                        Case{48000, 12, 7}}) {
    SCOPED_TRACE(c.rate);
    // A constant comes out as the constant times the filter's Q12 gain.
    std::vector<int16_t> input(c.factor * 20 + c.taps, 1000);
    std::vector<int16_t> out(20, -1);
    ASSERT_EQ(0, DspHelper::DownsampleTo4kHz(input.data(), input.size(), 20, c.rate, true,
                                             out.data()));
    const int16_t* filter = c.rate == 8000    ? DspHelper::kDownsample8kHzTbl
                            : c.rate == 16000 ? DspHelper::kDownsample16kHzTbl
                            : c.rate == 32000 ? DspHelper::kDownsample32kHzTbl
                                              : DspHelper::kDownsample48kHzTbl;
    int sum = 0;
    for (int t = 0; t < c.taps; ++t)
      sum += filter[t];
    for (int16_t v : out)
      EXPECT_EQ((1000 * sum + 2048) >> 12, v);
  }
  std::vector<int16_t> input(100, 1000);
  std::vector<int16_t> out(4, 7);
  EXPECT_EQ(-1, DspHelper::DownsampleTo4kHz(input.data(), input.size(), 4, 44100, false,
                                            out.data()));
  EXPECT_EQ(std::vector<int16_t>(4, 7), out);
}

TEST(DspHelperTest, CrossCorrelationScalesOnlyWhenNeeded) {
  SigProcInit();
  std::vector<int16_t> zeros(40, 0);
  std::vector<int32_t> correlation(5, 99);
  EXPECT_EQ(0, DspHelper::CrossCorrelationWithAutoShift(zeros.data(), &zeros[10], 20, 5, -1,
                                                        correlation.data()));
  EXPECT_EQ(std::vector<int32_t>(5, 0), correlation);

  // Full-scale 60-sample sequences: max1·max2 / (INT32_MAX / 60) = 30 gives
  // shift 31 - NormW32(30) = 5.
  std::vector<int16_t> loud(70, 32767);
  EXPECT_EQ(5, DspHelper::CrossCorrelationWithAutoShift(loud.data(), loud.data(), 60, 3, 1,
                                                        correlation.data()));
  EXPECT_EQ(60 * ((32767 * 32767) >> 5), correlation[0]);
  // Small values need no shift: lag i correlates with the sequence i later.
  std::vector<int16_t> ramp = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(0, DspHelper::CrossCorrelationWithAutoShift(ramp.data(), ramp.data(), 3, 2, 1,
                                                        correlation.data()));
  EXPECT_EQ(1 * 1 + 2 * 2 + 3 * 3, correlation[0]);
  EXPECT_EQ(1 * 2 + 2 * 3 + 3 * 4, correlation[1]);
}

}  // namespace
}  // namespace webrtc
