#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_lsf.h"

#include <math.h>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

TEST(IlbcLsfTest, EvenlySpacedLsfsGiveTheFlatFilter) {
  // A(z) = 1 has P(z) = 1 + z^-11 and Q(z) = 1 - z^-11: LSFs k pi / 11.
  int16_t lsf[10];
  for (int k = 0; k < 10; ++k) lsf[k] = static_cast<int16_t>(lround((k + 1) * M_PI / 11 * 8192));
  int16_t lpc[kIlbcLpcLength];
  WebRtcIlbcfix_Lsf2Lpc(lpc, lsf);
  EXPECT_EQ(4096, lpc[0]);
  for (size_t k = 1; k < kIlbcLpcLength; ++k) EXPECT_NEAR(0, lpc[k], 8) << k;
}

TEST(IlbcLsfTest, FilterOfTheMeanLsfsHasItsPolesAtTheLsfs) {
  // The LPC polynomial of a set evaluated on the unit circle: between two
  // neighbouring LSFs (a pole region) |A| is small compared with its mean.
  int16_t lpc[kIlbcLpcLength];
  WebRtcIlbcfix_Lsf2Lpc(lpc, kIlbcLsfMean);
  auto magnitude = [&](double w) {
    double re = 0, im = 0;
    for (size_t k = 0; k < kIlbcLpcLength; ++k) {
      re += lpc[k] / 4096.0 * cos(w * k);
      im -= lpc[k] / 4096.0 * sin(w * k);
    }
    return sqrt(re * re + im * im);
  };
  // |A(e^jw)|^2 = (|P|^2 + |Q|^2) / 4 and |P|, |Q| vanish at alternate LSFs,
  // so at every LSF |A| equals |the other polynomial| / 2: recompute it there
  // from the coefficients' symmetric and antisymmetric parts.
  for (int k = 0; k < 10; ++k) {
    const double w = kIlbcLsfMean[k] / 8192.0;
    double p_re = 0, p_im = 0, q_re = 0, q_im = 0;
    for (size_t n = 0; n <= 11; ++n) {
      const double a = n < kIlbcLpcLength ? lpc[n] / 4096.0 : 0;
      const double b = 11 - n < kIlbcLpcLength ? lpc[11 - n] / 4096.0 : 0;
      p_re += (a + b) * cos(w * n);
      p_im -= (a + b) * sin(w * n);
      q_re += (a - b) * cos(w * n);
      q_im -= (a - b) * sin(w * n);
    }
    const double root = k % 2 == 0 ? hypot(p_re, p_im) : hypot(q_re, q_im);
    EXPECT_LT(root, 0.02 * magnitude(w) + 0.01) << "LSF " << k;
  }
}

TEST(IlbcLsfTest, StabilityPassSeparatesAndLimitsNeighbours) {
  struct Case {
    int16_t in[10];
    int16_t out[10];
  };
  const Case cases[] = {
      // Well separated: unchanged.
      {{1000, 3000, 5000, 7000, 9000, 11000, 13000, 15000, 17000, 19000},
       {1000, 3000, 5000, 7000, 9000, 11000, 13000, 15000, 17000, 19000}},
      // A gap of 318 or less widens by 160 on each side; out of order, the
      // upper value moves 160 above the lower, and the second pass widens that.
      {{1000, 1300, 5000, 4000, 9000, 11000, 13000, 15000, 17000, 19000},
       {840, 1460, 4840, 5320, 9000, 11000, 13000, 15000, 17000, 19000}},
      // The lowest and highest limits hold for all but the tenth value.
      {{10, 3000, 5000, 7000, 9000, 11000, 13000, 15000, 26000, 26100},
       {82, 3000, 5000, 7000, 9000, 11000, 13000, 15000, 25723, 26260}},
  };
  for (const Case& c : cases) {
    int16_t lsf[10];
    memcpy(lsf, c.in, sizeof(lsf));
    WebRtcIlbcfix_LsfCheck(lsf, 1);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(c.out[k], lsf[k]) << k;
  }
}

}  // namespace
