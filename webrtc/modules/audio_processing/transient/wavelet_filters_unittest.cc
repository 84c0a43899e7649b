// The committed Daubechies-8 taps against the properties that define them,
// summed in double.

#include "webrtc/modules/audio_processing/transient/wavelet_filters.h"

#include <math.h>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Wide enough for the rounding of the float taps, which the sums below add up.
constexpr double kTolerance = 1e-6;  // single-precision taps
constexpr int kTaps = static_cast<int>(kDaubechies8Taps);

TEST(WaveletFiltersTest, LowPassIsAnOrthonormalScalingFilter) {
  double sum = 0, squares = 0;
  for (float h : kDaubechies8LowPass) {
    sum += h;
    squares += static_cast<double>(h) * h;
  }
  EXPECT_NEAR(sqrt(2.0), sum, kTolerance);
  EXPECT_NEAR(1.0, squares, kTolerance);
  // Only even shifts are tested, because the filter output is decimated by two and orthogonality
  // is needed between those positions alone.
  for (int shift = 2; shift < kTaps; shift += 2) {
    double product = 0;
    for (int n = 0; n + shift < kTaps; ++n) {
      product += static_cast<double>(kDaubechies8LowPass[n]) * kDaubechies8LowPass[n + shift];
    }
    EXPECT_NEAR(0.0, product, kTolerance) << "shift " << shift;
  }
}

TEST(WaveletFiltersTest, HighPassIsTheAlternatingFlipWithEightVanishingMoments) {
  for (int n = 0; n < kTaps; ++n) {
    const double flipped = (n % 2 ? 1.0 : -1.0) * kDaubechies8LowPass[kTaps - 1 - n];
    // Exact equality holds because a sign change loses no precision.
    EXPECT_EQ(flipped, kDaubechies8HighPass[n]) << n;
  }
  // A zero k-th moment means the filter cancels polynomials up to degree 7. Dividing by the sum of
  // absolute terms keeps one tolerance usable although n^7 grows to about 1.7e8.
  for (int k = 0; k < 8; ++k) {
    double moment = 0, scale = 0;
    for (int n = 0; n < kTaps; ++n) {
      const double term = pow(n, k) * kDaubechies8HighPass[n];
      moment += term;
      scale += fabs(term);
    }
    EXPECT_NEAR(0.0, moment / scale, kTolerance) << "moment " << k;
  }
}

// Fixes the order of the taps: the low-pass sums, the shifted products and the vanishing moments
// would hold for a reversed filter as well.
TEST(WaveletFiltersTest, EndTapsAreThePublishedOnes) {
  const float low[] = {-0.00011747678f, 0.00067544938f, -0.00039174038f,
                       0.67563074f,     0.31287161f,    0.054415841f};
  const float high[] = {-0.054415841f,  0.31287161f,     -0.67563074f,
                        -0.00039174038f, -0.00067544938f, -0.00011747678f};
  const int index[] = {0, 1, 2, kTaps - 3, kTaps - 2, kTaps - 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(low[i], kDaubechies8LowPass[index[i]], 1e-8) << index[i];
    EXPECT_NEAR(high[i], kDaubechies8HighPass[index[i]], 1e-8) << index[i];
  }
}

}  // namespace
}  // namespace webrtc
