/*
 * Checks four filters by hand-computed responses, mostly impulses and small integers whose float
 * sums are exact. The block filters are also fed in uneven pieces, since their output must not
 * depend on how the input is split. The time-based filter runs on a fake clock, so elapsed time is
 * exact and no test waits.
 */
#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_audio/filters/exp_smoothing_filter.h"
#include "webrtc/common_audio/filters/fir_filter.h"
#include "webrtc/common_audio/filters/smoothing_filter.h"
#include "webrtc/common_audio/filters/sparse_fir_filter.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

TEST(FirFilterTest, PadsToFourLanesAndMatchesAPlainLoop) {
  const float kCoefficients[] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(FirFilter::Create(nullptr, 5, 10));
  EXPECT_FALSE(FirFilter::Create(kCoefficients, 0, 10));
  EXPECT_FALSE(FirFilter::Create(kCoefficients, 5, 0));
  std::unique_ptr<FirFilter> filter = FirFilter::Create(kCoefficients, 5, 16);
  ASSERT_TRUE(filter);
  // Five coefficients round up to 8, the next multiple of 4.
  ASSERT_EQ(8u, filter->coefficients_length());
  const std::vector<float> stored(filter->coefficients(), filter->coefficients() + 8);
  EXPECT_EQ(std::vector<float>({0, 0, 0, 5, 4, 3, 2, 1}), stored);

  float impulse[16] = {1};
  float out[16];
  filter->Filter(impulse, 16, out);
  // The impulse brings the coefficients back in their given order, so neither the reversal nor the
  // padding shows as delay.
  EXPECT_EQ(std::vector<float>({1, 2, 3, 4, 5, 0, 0, 0}), std::vector<float>(out, out + 8));

  // Small integers keep every sum exact, so the lanes equal a plain loop bit
  // for bit, also across calls of different lengths.
  std::unique_ptr<FirFilter> fresh = FirFilter::Create(kCoefficients, 5, 16);
  std::vector<float> input(40);
  // Gives whole numbers from -6 to 6.
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = static_cast<float>(static_cast<int>(i * 7 % 13) - 6);
  std::vector<float> filtered(40);
  fresh->Filter(&input[0], 16, &filtered[0]);
  // The calls take 16 + 9 + 15 = 40 samples; the first outputs of the later calls need history
  // kept from the earlier ones.
  fresh->Filter(&input[16], 9, &filtered[16]);
  fresh->Filter(&input[25], 15, &filtered[25]);
  for (size_t i = 0; i < input.size(); ++i) {
    float expected = 0;
    // Samples before the first count as zero, so the sum stops at k = i.
    for (size_t k = 0; k < 5 && k <= i; ++k)
      expected += kCoefficients[k] * input[i - k];
    EXPECT_EQ(expected, filtered[i]) << i;
  }
}

TEST(SparseFirFilterTest, ImpulseResponseAndStateAcrossCalls) {
  const float kCoefficients[] = {1, 2};
  // Sparsity 3 and offset 1 put the coefficients at delays 1 and 1 + 3 = 4, which is why four past
  // samples are kept.
  SparseFIRFilter filter(kCoefficients, 2, 3, 1);
  EXPECT_EQ(4u, filter.state_length());
  float impulse[8] = {1};
  float out[8];
  // Two samples are fewer than the four of state, so part of the old state must survive this call.
  filter.Filter(impulse, 2, out);
  filter.Filter(impulse + 2, 6, out + 2);
  EXPECT_EQ(std::vector<float>({0, 1, 0, 0, 2, 0, 0, 0}), std::vector<float>(out, out + 8));

  // One sample at a time gives the same response.
  SparseFIRFilter single(kCoefficients, 2, 3, 1);
  for (int i = 0; i < 8; ++i)
    single.Filter(impulse + i, 1, out + i);
  EXPECT_EQ(std::vector<float>({0, 1, 0, 0, 2, 0, 0, 0}), std::vector<float>(out, out + 8));
}

TEST(SparseFirFilterDeathTest, RefusesEmptyFilters) {
  const float kCoefficient = 1;
  EXPECT_DEATH(SparseFIRFilter(&kCoefficient, 0, 1, 0), "num_nonzero_coeffs >= 1");
  EXPECT_DEATH(SparseFIRFilter(&kCoefficient, 1, 0, 0), "sparsity >= 1");
}

TEST(ExpSmoothingFilterTest, WeighsByAlphaToTheExponent) {
  ExpSmoothingFilter filter(0.9999f);
  EXPECT_EQ(ExpSmoothingFilter::kValueUndefined, filter.filtered());
  EXPECT_FLOAT_EQ(0.1f, filter.Apply(1, 0.1f));
  // One step with exponent 1000 decays as 1000 steps would: 0.1 * 0.9999^1000 is about 0.0905.
  EXPECT_NEAR(0.1 * pow(0.9999, 1000), filter.Apply(1000, 0), 1e-5);
  EXPECT_NEAR(0.0905, filter.filtered(), 5e-5);
  filter.Reset(0.5f);
  EXPECT_EQ(ExpSmoothingFilter::kValueUndefined, filter.filtered());
  EXPECT_EQ(4.0f, filter.Apply(1, 4));
  // 0.5 * 4 + 0.5 * 2 = 3.
  EXPECT_EQ(3.0f, filter.Apply(1, 2));

  ExpSmoothingFilter capped(0.5f, 3.0f);
  // The cap holds for the very first sample too.
  EXPECT_EQ(3.0f, capped.Apply(1, 10));
}

TEST(SmoothingFilterTest, WarmsUpThenFollowsItsTimeConstant) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  SmoothingFilter filter(5000);
  EXPECT_FALSE(filter.GetAverage());
  // The time constant cannot be changed before the warm-up is over.
  EXPECT_FALSE(filter.SetTimeConstantMs(1000));
  filter.AddSample(1.0f);
  EXPECT_EQ(1.0f, *filter.GetAverage());
  filter.AddSample(0.0f);
  clock.AdvanceTimeMillis(1);
  // The warm-up's first millisecond keeps only 1/e of the old state, where a
  // fixed 5000 ms constant would keep nearly all of it.
  EXPECT_NEAR(expf(-1), *filter.GetAverage(), 1e-3);
  clock.AdvanceTimeMillis(999);
  EXPECT_NEAR(0.0f, *filter.GetAverage(), 1e-6);
  EXPECT_FALSE(filter.SetTimeConstantMs(1000));
  // 1 + 999 + 4000 = 5000 ms have now passed since the first sample, the whole init time, so the
  // change below is accepted.
  clock.AdvanceTimeMillis(4000);
  filter.GetAverage();
  EXPECT_TRUE(filter.SetTimeConstantMs(1000));
  filter.AddSample(1.0f);
  const float before = *filter.GetAverage();
  clock.AdvanceTimeMillis(1000);
  // After one time constant the old average keeps a weight of 1/e and the sample 1.0 gets the
  // rest.
  EXPECT_NEAR(before * expf(-1) + (1 - expf(-1)), *filter.GetAverage(), 1e-5);
}

TEST(SmoothingFilterTest, ZeroInitTimeGivesTheLastSample) {
  rtc::ScopedFakeClock clock;
  SmoothingFilter filter(0);
  filter.AddSample(3.0f);
  clock.AdvanceTimeMillis(10);
  filter.AddSample(-2.0f);
  clock.AdvanceTimeMillis(10);
  // With no init time nothing of the earlier 3.0 remains.
  EXPECT_EQ(-2.0f, *filter.GetAverage());
}

}  // namespace
}  // namespace webrtc
