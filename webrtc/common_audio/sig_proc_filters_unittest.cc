/*
 * Checks the filters and the QMF pair against values worked out by hand, known signal models and
 * band energies. A shared fixture runs SigProcInit before each of its tests, because some
 * functions, such as the autocorrelation, call through the dispatch table. Marked output values
 * show whether a function wrote its results, and long signals run frame by frame to test the state
 * carried between calls. The death test stands outside the fixture.
 */
#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/common_audio/signal_processing_library.h"

namespace webrtc {
namespace {

class SigProcFiltersTest : public ::testing::Test {
 protected:
  void SetUp() override { SigProcInit(); }
};

TEST_F(SigProcFiltersTest, AutoCorrelationOfSilenceAndOfATone) {
  std::vector<int16_t> zeros(160, 0);
  int32_t r[11];
  // The start value -1 can't be a valid shift, so the later 0 proves that scale is written even
  // for silence.
  int scale = -1;
  EXPECT_EQ(11u, SigProcAutoCorrelation(zeros.data(), zeros.size(), 10, r, &scale));
  EXPECT_EQ(0, scale);
  for (int32_t v : r)
    EXPECT_EQ(0, v);

  std::vector<int16_t> loud(160);
  // The period is 16 samples, so 160 samples hold ten full periods. The lag-1 term missing at the
  // end would fall on a zero of the sine, so r[1]/r[0] stays at cos(2π/16), about 0.924, apart
  // from truncation.
  for (size_t i = 0; i < loud.size(); ++i)
    loud[i] = static_cast<int16_t>(30000 * sin(2 * M_PI * i / 16.0));
  EXPECT_EQ(3u, SigProcAutoCorrelation(loud.data(), loud.size(), 2, r, &scale));
  EXPECT_GT(scale, 0);  // 160 squares of 30000 need a shift
  EXPECT_GT(r[0], 0);
  EXPECT_NEAR(cos(2 * M_PI / 16), static_cast<double>(r[1]) / r[0], 0.01);
}

TEST_F(SigProcFiltersTest, LevinsonOfOrderOneIsTheNormalisedCorrelation) {
  struct Case {
    int32_t r0, r1;
  };
  // The pairs cover both signs of r1, an r0 that is already normalised (2^30) and a ratio close to
  // 1. For the first, a[1] is about -2048 and k[0] about -16384.
  const Case cases[] = {{1000000, 500000}, {1 << 30, -(1 << 29)}, {12345, 1234}, {1000, 999}};
  for (const Case& c : cases) {
    const int32_t r[] = {c.r0, c.r1};
    int16_t a[2] = {0, 0};
    int16_t k[1];
    EXPECT_EQ(1, SigProcLevinsonDurbin(r, a, k, 1));
    EXPECT_EQ(4096, a[0]);
    EXPECT_NEAR(-4096.0 * c.r1 / c.r0, a[1], 2) << c.r0 << " " << c.r1;
    EXPECT_NEAR(-32768.0 * c.r1 / c.r0, k[0], 8);
  }
}

TEST_F(SigProcFiltersTest, LevinsonOfAnUnstableCorrelationLeavesThePredictorUntouched) {
  // r1 = r0 then r2 far off: the second reflection coefficient is beyond 1.
  const int32_t r[] = {1000000, 999000, -999000};
  // The predictor is written only after the whole recursion, so these marks must survive the early
  // return. k[1] is stored before that return, which is why it can be checked.
  int16_t a[3] = {11, 22, 33};
  int16_t k[2];
  EXPECT_EQ(0, SigProcLevinsonDurbin(r, a, k, 2));
  EXPECT_EQ(11, a[0]);
  EXPECT_EQ(22, a[1]);
  EXPECT_EQ(33, a[2]);
  EXPECT_GT(abs(k[1]), 32750);
}

TEST_F(SigProcFiltersTest, LevinsonPredictsAnAutoregressiveSignal) {
  // x[n] = 1.5 x[n-1] - 0.7 x[n-2] + noise: a = {1, -1.5, 0.7}.
  std::vector<int16_t> x(4000);
  // A fixed seed makes the noise, and so the estimates, repeatable.
  uint32_t seed = 5;
  double y1 = 0, y2 = 0;
  for (int16_t& s : x) {
    // The model runs in double, and only the stored sample is truncated, so rounding does not feed
    // back into the recursion.
    const double y = 1.5 * y1 - 0.7 * y2 + SigProcRandN(&seed) / 8.0;
    s = static_cast<int16_t>(y);
    y2 = y1;
    y1 = y;
  }
  int32_t r[3];
  int scale;
  SigProcAutoCorrelation(x.data(), x.size(), 2, r, &scale);
  int16_t a[3], k[2];
  ASSERT_EQ(1, SigProcLevinsonDurbin(r, a, k, 2));
  // The predictor holds the prediction-error filter, so its signs are opposite to the model's. The
  // tolerance of 80 is about 0.02 in Q12.
  EXPECT_NEAR(-1.5 * 4096, a[1], 80);
  EXPECT_NEAR(0.7 * 4096, a[2], 80);
}

TEST_F(SigProcFiltersTest, Q12FiltersSaturateAtTheirLimits) {
  struct Case {
    int16_t coefficient;
    int16_t sample;
    int16_t expected;
  };
  // 2^28 = 16384 · 16384, -2^28 = -16384 · 16384: the sums land beyond the
  // int16 range after >> 12.
  const Case cases[] = {{16384, 16384, 32767}, {-16384, 16384, -32768}, {4096, 1000, 1000}};
  for (const Case& c : cases) {
    int16_t in[1] = {c.sample};
    int16_t b[1] = {c.coefficient};
    int16_t out[1];
    SigProcFilterMaQ12(in, out, b, 1, 1);
    EXPECT_EQ(c.expected, out[0]) << "MA " << c.coefficient;
    // With one coefficient the feedback loop is empty and a[0] acts as a plain gain, so the
    // all-pole filter must match the FIR result.
    int16_t history_and_out[2] = {0, 0};
    SigProcFilterArQ12(in, history_and_out + 1, b, 1, 1);
    EXPECT_EQ(c.expected, history_and_out[1]) << "AR " << c.coefficient;
  }
  // A zero-length filter does nothing.
  int16_t untouched[1] = {77};
  const int16_t in[1] = {1};
  // The null coefficients are not read, because the length is tested first.
  SigProcFilterArQ12(in, untouched, nullptr, 0, 1);
  EXPECT_EQ(77, untouched[0]);
}

TEST_F(SigProcFiltersTest, ArQ12ReadsTheHistoryInFrontOfItsOutput) {
  // y[n] = x[n] + 0.5 y[n-1] with y[-1] = 1000 in front of the output.
  const int16_t a[] = {4096, -2048};
  const int16_t in[] = {0, 0, 100};
  int16_t buffer[4] = {1000, 0, 0, 0};
  // The output starts one element into the buffer, so out[-1] is the 1000. Each result halves the
  // one before: 500, 250, then 125 + 100 = 225.
  SigProcFilterArQ12(in, buffer + 1, a, 2, 3);
  EXPECT_EQ(500, buffer[1]);
  EXPECT_EQ(250, buffer[2]);
  EXPECT_EQ(225, buffer[3]);
}

TEST_F(SigProcFiltersTest, FilterArShorterThanItsStateKeepsTheOlderPart) {
  const int16_t a[] = {4096, -2048, 1024, 0, 0};  // order 4, state of 4
  int16_t state[4] = {10, 20, 30, 40};
  int16_t state_low[4] = {1, 2, 3, 4};
  const int16_t x[] = {1000, 2000};
  int16_t out[2], out_low[2];
  // For the first output, 4096000 + 81920 - 30720 is 4147200, and the low parts add 5120 >> 12 =
  // 1. Rounding gives 1013 with a remainder of -2047 in out_low[0].
  EXPECT_EQ(2u, SigProcFilterAr(a, 5, x, 2, state, 4, state_low, 4, out, out_low, 2));
  EXPECT_EQ(30, state[0]);
  EXPECT_EQ(40, state[1]);
  EXPECT_EQ(out[0], state[2]);
  EXPECT_EQ(out[1], state[3]);
  EXPECT_EQ(3, state_low[0]);
  EXPECT_EQ(4, state_low[1]);
  EXPECT_EQ(out_low[0], state_low[2]);
  EXPECT_EQ(out_low[1], state_low[3]);
  // out[0] = x + 0.5·40 - 0.25·30 (+ the low parts' small share).
  EXPECT_NEAR(1000 + 20 - 7.5, out[0], 1);

  // A call at least as long as the state keeps the last outputs.
  const int16_t longer[] = {1, 2, 3, 4, 5, 6};
  int16_t out6[6], out6_low[6];
  SigProcFilterAr(a, 5, longer, 6, state, 4, state_low, 4, out6, out6_low, 6);
  for (int i = 0; i < 4; ++i) {
    // Six outputs and a state of four leave outputs 2 to 5, oldest first.
    EXPECT_EQ(out6[2 + i], state[i]);
    EXPECT_EQ(out6_low[2 + i], state_low[i]);
  }
}

// The QMF pair over 10 ms frames at 32 kHz.
class QmfBank {
 public:
  void Analyse(const int16_t* in, int16_t* low, int16_t* high) {
    // Each call turns 320 samples into 160 per band and continues from the state of the last
    // frame.
    SigProcAnalysisQmf(in, 320, low, high, analysis_a_, analysis_b_);
  }
  void Synthesise(const int16_t* low, const int16_t* high, int16_t* out) {
    SigProcSynthesisQmf(low, high, 160, out, synthesis_a_, synthesis_b_);
  }

 private:
  // The states start at zero and belong to one stream. Analysis and synthesis keep separate pairs,
  // since sharing them would mix the histories of two different filters.
  int32_t analysis_a_[6] = {0};
  int32_t analysis_b_[6] = {0};
  int32_t synthesis_a_[6] = {0};
  int32_t synthesis_b_[6] = {0};
};

TEST_F(SigProcFiltersTest, QmfKeepsSilenceSilentAndPutsAConstantInTheLowBand) {
  int16_t silence[640] = {0};
  int16_t low[320], high[320], out[640];
  int32_t a[6] = {0}, b[6] = {0}, c[6] = {0}, d[6] = {0};
  SigProcAnalysisQmf(silence, 640, low, high, a, b);
  SigProcSynthesisQmf(low, high, 320, out, c, d);
  for (int i = 0; i < 640; ++i)
    ASSERT_EQ(0, out[i]);

  std::vector<int16_t> constant(640, 8000);
  // Each pass overwrites low and high, so only the fourth frame is checked, after the start-up
  // transient from the zero state has died away.
  for (int frame = 0; frame < 4; ++frame)
    SigProcAnalysisQmf(constant.data(), 640, low, high, a, b);
  for (int i = 0; i < 320; ++i) {
    EXPECT_NEAR(8000, low[i], 2) << i;
    EXPECT_NEAR(0, high[i], 2) << i;
  }
}

TEST_F(SigProcFiltersTest, QmfRoundTripOfASweepIsAllPass) {
  const std::vector<int16_t> sweep = kiv_test::SoxSweep(32000, 50, 15500, 12000, 4);
  ASSERT_GE(sweep.size(), 32000u * 4);
  std::vector<int16_t> out(sweep.size());
  QmfBank bank;
  // The division drops a partial last frame, and both energies below are measured over whole
  // frames only.
  const size_t frames = sweep.size() / 320;
  for (size_t f = 0; f < frames; ++f) {
    int16_t low[160], high[160];
    bank.Analyse(&sweep[f * 320], low, high);
    bank.Synthesise(low, high, &out[f * 320]);
  }
  // Third-octave bands from 100 Hz to 12.5 kHz: the same energy in and out.
  const size_t length = frames * 320;
  // Centres step by 2^(1/3) and the edges lie 2^(1/6) to either side, so neighbouring bands meet:
  // 100 Hz ends near 112.2 Hz, where the next begins. Energy is compared instead of samples
  // because an all-pass path changes the phase. A difference of 0.3 dB is about 7 percent in
  // energy.
  for (double centre = 100; centre <= 12500; centre *= pow(2.0, 1.0 / 3)) {
    const double low_hz = centre / pow(2.0, 1.0 / 6);
    const double high_hz = centre * pow(2.0, 1.0 / 6);
    const double in_db = kiv_test::BandEnergyDb(sweep.data(), length, 32000, low_hz, high_hz);
    const double out_db = kiv_test::BandEnergyDb(out.data(), length, 32000, low_hz, high_hz);
    EXPECT_NEAR(in_db, out_db, 0.3) << centre << " Hz";
  }
}

TEST(SigProcFiltersDeathTest, BoundsBeyondTheStackBuffersAreCheckedFailures) {
  // The threadsafe style runs the test again in a new process for each death check, instead of
  // continuing from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<int16_t> in(642, 0), low(321), high(321), out(642);
  int32_t a[6] = {0}, b[6] = {0};
  EXPECT_DEATH(SigProcAnalysisQmf(in.data(), 642, low.data(), high.data(), a, b), "");
  EXPECT_DEATH(SigProcSynthesisQmf(low.data(), high.data(), 321, out.data(), a, b), "");
  // The arrays are large enough for order 21, so the order check alone must end the call.
  std::vector<int32_t> r(22, 1);
  int16_t pa[22], pk[21];
  EXPECT_DEATH(SigProcLevinsonDurbin(r.data(), pa, pk, 21), "");
}

}  // namespace
}  // namespace webrtc
