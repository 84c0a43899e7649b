#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_dsp.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

// The high-pass filters pass speech frequencies at their scale (the input
// filter halves, the output filter doubles) and hold DC far below them (the
// output filter's Q12 taps leave a DC gain of 2/11).
TEST(IlbcDspTest, HighPassFiltersKeepSpeechBandsAndStopDc) {
  struct Case {
    const int16_t* zero;
    const int16_t* pole;
    int shift;
    double gain;
  };
  const Case cases[] = {{kIlbcHpInZero, kIlbcHpInPole, 13, 0.5},
                        {kIlbcHpOutZero, kIlbcHpOutPole, 11, 2.0}};
  for (const Case& c : cases) {
    for (double hz : {0.0, 300.0, 1000.0, 3000.0}) {
      std::vector<int16_t> x(8000);
      for (size_t n = 0; n < x.size(); ++n) {
        x[n] = static_cast<int16_t>(hz == 0 ? 4000 : lround(4000 * sin(2 * M_PI * hz * n / 8000)));
      }
      int16_t mem_x[2] = {}, mem_y[4] = {};
      WebRtcIlbcfix_HpFilter(x.data(), x.size(), c.zero, c.pole, mem_x, mem_y, c.shift);
      const double rms = kiv_test::Rms(x.data() + 4000, 4000);
      if (hz == 0) {
        EXPECT_LT(rms, 0.2 * 4000) << "shift " << c.shift;
      } else {
        const double expected = c.gain * 4000 / sqrt(2.0);
        EXPECT_NEAR(expected, rms, 0.08 * expected) << hz << " Hz shift " << c.shift;
      }
    }
  }
}

}  // namespace
