#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_codebook.h"

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

TEST(IlbcCodebookTest, GainsDequantiseAgainstTheFlooredPreviousGain) {
  struct Case {
    int16_t index;
    int16_t scale;
    int stage;
    int16_t gain;
  };
  const Case cases[] = {
      {31, 16384, 0, 19661},  // 1.2 of 1.0
      {0, 16384, 0, 614},
      {0, 19661, 1, (19661 * -17203 + 8192) >> 14},
      {15, -19661, 1, (19661 * 19661 + 8192) >> 14},  // the scale's magnitude counts
      {0, 100, 2, (1638 * -16384 + 8192) >> 14},      // below 0.1 the floor 0.1 scales
      {7, 0, 2, (1638 * 16384 + 8192) >> 14},
      {3, 12000, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.gain, WebRtcIlbcfix_GainDequant(c.index, c.scale, c.stage))
        << c.index << " " << c.scale << " " << c.stage;
  }
}

TEST(IlbcCodebookTest, IndicesPastTheCodebookCannotBeBuilt) {
  struct Case {
    size_t mem_length;
    size_t length;
    size_t last_index;
  };
  // Base and filtered sections; 40-sample vectors add 20 augmented ones to each.
  const Case cases[] = {{85, 22, 127}, {85, 23, 125}, {147, 40, 255}};
  int16_t mem[147];
  for (size_t i = 0; i < 147; ++i) mem[i] = static_cast<int16_t>(i * 37 % 200 - 100);
  for (const Case& c : cases) {
    int16_t out[40];
    EXPECT_TRUE(WebRtcIlbcfix_GetCbVec(out, mem, c.last_index, c.mem_length, c.length));
    EXPECT_FALSE(WebRtcIlbcfix_GetCbVec(out, mem, c.last_index + 1, c.mem_length, c.length));
    const int16_t gains[3] = {0, 0, 0};
    const int16_t inside[3] = {0, 1, static_cast<int16_t>(c.last_index)};
    const int16_t past[3] = {0, static_cast<int16_t>(c.last_index + 1), 0};
    EXPECT_TRUE(WebRtcIlbcfix_CbConstruct(out, inside, gains, mem, c.mem_length, c.length));
    EXPECT_FALSE(WebRtcIlbcfix_CbConstruct(out, past, gains, mem, c.mem_length, c.length));
  }
}

TEST(IlbcCodebookTest, VectorsComeFromTheMemoryItsRepetitionsAndItsFilteredForm) {
  int16_t mem[147];
  for (size_t i = 0; i < 147; ++i) mem[i] = static_cast<int16_t>(10 * i);
  int16_t out[40];
  // Index k: the 40 samples ending k before the memory's end.
  ASSERT_TRUE(WebRtcIlbcfix_GetCbVec(out, mem, 5, 147, 40));
  for (size_t n = 0; n < 40; ++n) EXPECT_EQ(mem[102 + n], out[n]);
  // Index 108 + j: lag 20 + j repeated; the five samples before the repetition
  // point ramp from the memory's last five into those one lag earlier.
  ASSERT_TRUE(WebRtcIlbcfix_GetCbVec(out, mem, 108 + 5, 147, 40));
  const size_t lag = 25;
  for (size_t n = 0; n < lag - 5; ++n) EXPECT_EQ(mem[147 - lag + n], out[n]);
  for (size_t m = 0; m < 5; ++m) {
    const double w = 0.2 * m;
    EXPECT_NEAR((1 - w) * mem[142 + m] + w * mem[142 - lag + m], out[lag - 5 + m], 0.5);
  }
  for (size_t n = lag; n < 40; ++n) EXPECT_EQ(mem[147 - lag + n - lag], out[n]);
  // The filtered section: within the memory a ramp through the filter is the
  // ramp scaled by the taps' sum and moved by their centre of mass.
  int32_t tap_sum = 0, moment = 0;
  for (int j = 0; j < 8; ++j) {
    tap_sum += kIlbcCbFilter[j];
    moment += kIlbcCbFilter[j] * (j - 3);
  }
  ASSERT_TRUE(WebRtcIlbcfix_GetCbVec(out, mem, 128 + 10, 147, 40));
  for (size_t n = 0; n < 40; ++n) {
    const double k = 97 + n;
    EXPECT_NEAR((10.0 * k * tap_sum + 10.0 * moment) / 4096, out[n], 0.5) << n;
  }
}

TEST(IlbcCodebookTest, ConstructedVectorIsTheGainedSumOfTheStages) {
  int16_t mem[85];
  for (size_t i = 0; i < 85; ++i) mem[i] = 1000;
  const int16_t index[3] = {0, 10, 20};  // all inside the constant part
  const int16_t gain_index[3] = {31, 15, 7};
  const int32_t g1 = 19661, g2 = (19661 * 19661 + 8192) >> 14, g3 = (g2 * 16384 + 8192) >> 14;
  int16_t out[22];
  ASSERT_TRUE(WebRtcIlbcfix_CbConstruct(out, index, gain_index, mem, 85, 22));
  for (int16_t v : out) EXPECT_EQ(((g1 + g2 + g3) * 1000 + 8192) >> 14, v);
}

}  // namespace
