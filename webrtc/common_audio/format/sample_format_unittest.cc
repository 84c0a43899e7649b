/*
 * Feeds the converters values on both sides of their rounding and saturation limits, one sample at
 * a time, then checks the float scales and the mono average on small arrays.
 */
#include "webrtc/common_audio/format/sample_format.h"

#include <limits>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(SampleFormatTest, FloatToS16RoundsAndSaturates) {
  struct Case {
    float in;
    int16_t out;
  };
  // -1e-9 becomes about -0.50003 before the cast and truncates to 0. The inputs 0.5 and -0.5 scale
  // to 16383.5 and -16384, yet end at the same magnitude.
  const Case kCases[] = {{1.0f, 32767},     {1.5f, 32767},   {-1.0f, -32768},
                         {-2.0f, -32768},   {0.5f, 16384},   {-1e-9f, 0},
                         {0.0f, 0},         {-0.5f, -16384}, {1e-9f, 0}};
  for (const Case& c : kCases) {
    // Starts at 1 so that the cases expecting 0 fail if nothing is written.
    int16_t out = 1;
    FloatToS16Samples(&c.in, 1, &out);
    EXPECT_EQ(c.out, out) << c.in;
  }
}

TEST(SampleFormatTest, FloatS16ToS16RoundsAndSaturates) {
  struct Case {
    float in;
    int16_t out;
  };
  // 32766.4 + 0.5 = 32766.9 truncates to 32766, while 32766.5 already saturates.
  const Case kCases[] = {{32766.4f, 32766}, {32766.5f, 32767}, {40000.f, 32767},
                         {-32767.6f, -32768}, {-32767.4f, -32767}, {1.5f, 2},
                         {-1.5f, -2},       {0.4f, 0},         {-0.4f, 0}};
  for (const Case& c : kCases) {
    int16_t out = 1;
    FloatS16ToS16Samples(&c.in, 1, &out);
    EXPECT_EQ(c.out, out) << c.in;
  }
}

TEST(SampleFormatTest, FloatScalesUseBothEndsOfTheRange) {
  float samples[] = {1.0f, -1.0f, 0.25f};
  FloatToFloatS16(samples, 3, samples);
  EXPECT_EQ(32767.f, samples[0]);
  EXPECT_EQ(-32768.f, samples[1]);
  EXPECT_EQ(0.25f * 32767, samples[2]);
  FloatS16ToFloat(samples, 3, samples);
  // 1/32767 has no exact float, so positive samples are compared with a tolerance; 1/32768 is a
  // power of two, so -1 must come back exactly.
  EXPECT_FLOAT_EQ(1.0f, samples[0]);
  EXPECT_EQ(-1.0f, samples[1]);
  EXPECT_FLOAT_EQ(0.25f, samples[2]);
}

TEST(SampleFormatTest, DownmixTruncatesTowardZero) {
  // The full-scale frames sum to 65534 and -65536, beyond 16 bits, and must still average to the
  // ends of the range.
  const int16_t stereo[] = {-3, 0, 32767, 32767, 5, 2, -32768, -32768};
  int16_t mono[4];
  DownmixInterleavedToMono(stereo, 4, 2, mono);
  EXPECT_EQ(-1, mono[0]);
  EXPECT_EQ(32767, mono[1]);
  EXPECT_EQ(3, mono[2]);
  EXPECT_EQ(-32768, mono[3]);
  const int16_t three[] = {1, 1, 2};
  DownmixInterleavedToMono(three, 1, 3, mono);
  EXPECT_EQ(1, mono[0]);
}

}  // namespace
}  // namespace webrtc
