/*
 * Recomputes the Hanning, sine and pseudo-random tables from their rules and compares them entry
 * by entry with the library's constants, so an edit to a table fails here. Literal values are
 * checked as well, which catches a rule and a table that drift together.
 */
#include <math.h>

#include "gtest/gtest.h"
#include "webrtc/common_audio/signal_processing_library.h"

namespace webrtc {
namespace {

TEST(SigProcTablesTest, HanningTableFollowsItsRule) {
  for (int i = 0; i < 256; ++i) {
    const double s = sin(M_PI * (i + 1) / 512);
    EXPECT_EQ(static_cast<int16_t>(lround(16384 * s * s)), kSigProcHanningTable[i]) << i;
  }
  const int16_t begin[] = {1, 2, 6, 10, 15, 22, 30, 39};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(begin[i], kSigProcHanningTable[i]);
  EXPECT_EQ(16384, kSigProcHanningTable[255]);
}

TEST(SigProcTablesTest, HanningWindowOf256IsTheTableAndOf1IsOne) {
  int16_t window[256];
  SigProcHanningWindow(window, 256);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(kSigProcHanningTable[i], window[i]) << i;
  SigProcHanningWindow(window, 1);
  EXPECT_EQ(16384, window[0]);
  // Longer windows rise monotonically to the top.
  int16_t wide[1024];
  SigProcHanningWindow(wide, 1024);
  for (int i = 1; i < 1024; ++i)
    EXPECT_LE(wide[i - 1], wide[i]);
  EXPECT_EQ(16384, wide[1023]);
}

TEST(SigProcTablesTest, SineTableFollowsItsRule) {
  // The cast truncates toward zero instead of rounding: entry 7 is 32767 * sin(14 * pi / 1024) =
  // 1406.96 and is stored as 1406.
  for (int k = 0; k < 1024; ++k)
    EXPECT_EQ(static_cast<int16_t>(32767 * sin(2 * M_PI * k / 1024)), kSigProcSinTable1024[k]) << k;
  EXPECT_EQ(201, kSigProcSinTable1024[1]);
  EXPECT_EQ(1406, kSigProcSinTable1024[7]);
  EXPECT_EQ(32767, kSigProcSinTable1024[256]);
}

TEST(SigProcTablesTest, RandNTableFollowsItsSeededRule) {
  const int16_t given[] = {9178, -7260, 40, 10189, 4894, -3531, -13779, 14764};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(given[i], kSigProcRandNTable[i]);
  // The seed carries over from draw to draw, so entries 8 to 253 have to be regenerated in exactly
  // this order.
  uint32_t seed = 1146;
  for (int i = 8; i < 254; ++i) {
    int32_t sum = 0;
    for (int j = 0; j < 12; ++j)
      sum += SigProcRandU(&seed);
    // 196602 is twelve times 16383.5, the midpoint of 0 to 32767, which centres the sum on zero;
    // adding 16384 rounds the shift by 15.
    int32_t v = ((sum - 196602) * 7880 + 16384) >> 15;
    v = v < -22760 ? -22760 : (v > 23319 ? 23319 : v);
    EXPECT_EQ(v, kSigProcRandNTable[i]) << i;
  }
  EXPECT_EQ(-22760, kSigProcRandNTable[254]);
  EXPECT_EQ(23319, kSigProcRandNTable[255]);

  double sum = 0, square = 0;
  int16_t low = 0, high = 0;
  for (int16_t v : kSigProcRandNTable) {
    sum += v;
    square += static_cast<double>(v) * v;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  const double mean = sum / 256;
  EXPECT_NEAR(0, mean, 100);
  EXPECT_NEAR(7880, sqrt(square / 256 - mean * mean), 80);
  EXPECT_EQ(-22760, low);
  EXPECT_EQ(23319, high);
}

}  // namespace
}  // namespace webrtc
