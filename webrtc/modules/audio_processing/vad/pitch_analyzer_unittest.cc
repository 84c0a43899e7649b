#include "webrtc/modules/audio_processing/vad/pitch_analyzer.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_processing/vad/band_splitter.h"

namespace webrtc {
namespace {

using Surface = std::vector<double>;
constexpr int kColumns = PitchAnalyzer::kSurfaceColumns;

Surface EmptySurface() { return Surface(PitchAnalyzer::kSurfaceSize, 0.0); }
double* Rows(Surface* s) { return s->data() + PitchAnalyzer::kSurfaceAbove; }

// The lags over voiced and unvoiced material stay in range, and a voiced
// tone's lag is its period at 8 kHz.
TEST(PitchAnalyzerTest, LagsAndGainsStayInRangeAndFollowThePeriod) {
  struct Case {
    const char* name;
    double pitch_hz;  // 0: white noise
    double amplitude;
  };
  const Case cases[] = {{"100 Hz pulse train", 100, 8000}, {"200 Hz pulse train", 200, 8000},
                        {"noise", 0, 3000},               {"quiet noise", 0, 3},
                        {"silence", 0, 0}};
  for (const Case& c : cases) {
    PitchAnalyzer analyzer;
    BandSplitter splitter;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 1);
    double lags[4], gains[4];
    for (int block = 0; block < 40; ++block) {
      float in[480];
      for (int n = 0; n < 480; ++n) {
        const int t = block * 480 + n;
        if (c.pitch_hz > 0) {
          // A glottal-like pulse train: a decaying resonance per period.
          const int period = static_cast<int>(16000 / c.pitch_hz);
          const int phase = t % period;
          in[n] = static_cast<float>(c.amplitude * exp(-phase / 20.0) * sin(phase * 0.35));
        } else {
          in[n] = static_cast<float>(c.amplitude * noise(random));
        }
      }
      double lower[240];
      splitter.Split(in, lower);
      analyzer.Analyze(lower, lags, gains);
      for (int k = 0; k < 4; ++k) {
        ASSERT_GE(lags[k], 20) << c.name;
        ASSERT_LE(lags[k], 140) << c.name;
        ASSERT_GE(gains[k], 0) << c.name;
        ASSERT_LE(gains[k], 0.45) << c.name;
        ASSERT_FALSE(std::isnan(gains[k])) << c.name;
      }
    }
    if (c.pitch_hz > 0) {
      const double period = 8000 / c.pitch_hz;
      EXPECT_NEAR(period, lags[3], 2) << c.name;
      EXPECT_GT(gains[3], 0.2) << c.name;
    }
  }
}

TEST(PitchAnalyzerTest, NoPositiveSurfaceValueGivesTheShortestLags) {
  Surface surface = EmptySurface();
  double* rows = Rows(&surface);
  for (int i = 0; i < PitchAnalyzer::kSurfaceRows * kColumns; ++i) rows[i] = -0.5;
  double lags[4];
  PitchAnalyzer::LagsFromSurface(rows, 0, 0, 0, lags);
  for (double lag : lags) EXPECT_EQ(20, lag);
}

// Without a peak the maximum's position gives the lags, half rate and
// unrefined; a clear peak is refined and doubled.
TEST(PitchAnalyzerTest, LagsComeFromThePeakOrElseTheMaximum) {
  {
    Surface surface = EmptySurface();
    double* rows = Rows(&surface);
    // Flat rows: no position is above all four neighbours.
    for (int m = 0; m < 23; ++m)
      for (int c = 2; c < 67; ++c) rows[m * kColumns + c] = 1.0;
    double lags[4];
    PitchAnalyzer::LagsFromSurface(rows, 1.0, 11, 30, lags);
    EXPECT_EQ(36, lags[0]);  // column 30 + 6, not doubled
    EXPECT_EQ(36, lags[1]);
    EXPECT_EQ(36, lags[2]);  // the middle row: lag2 = lag1
  }
  {
    Surface surface = EmptySurface();
    double* rows = Rows(&surface);
    // One symmetric bump at row 11, column 30 (half-rate lags 36, 36).
    for (int m = 0; m < 23; ++m) {
      for (int c = 2; c < 67; ++c) {
        const double l1 = c + 6, l2 = l1 + 11 - m;
        const double d1 = l1 - 36, d2 = l2 - 36;
        rows[m * kColumns + c] = exp(-(d1 * d1 + d2 * d2) / 8);
      }
    }
    double lags[4];
    PitchAnalyzer::LagsFromSurface(rows, 1.0, 11, 30, lags);
    EXPECT_NEAR(72, lags[0], 0.5);
    EXPECT_NEAR(72, lags[2], 0.5);
  }
}

// A peak in row 1 that moves towards row 0 reads the row above row 0; the
// surface holds zeros there (ASan checks the reads stay inside).
TEST(PitchAnalyzerTest, PeakInRowOneReadsInsideTheSurface) {
  Surface surface = EmptySurface();
  double* rows = Rows(&surface);
  rows[1 * kColumns + 20] = 1.0;
  rows[0 * kColumns + 19] = 0.9;  // the row above, on the (-0.5, +0.5) side
  rows[0 * kColumns + 20] = 0.9;
  double lags[4];
  PitchAnalyzer::LagsFromSurface(rows, 1.0, 1, 20, lags);
  for (double lag : lags) {
    EXPECT_GE(lag, 20);
    EXPECT_LE(lag, 140);
    EXPECT_FALSE(std::isnan(lag));
  }
}

}  // namespace
}  // namespace webrtc
