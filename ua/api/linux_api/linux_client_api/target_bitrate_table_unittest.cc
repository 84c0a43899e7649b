#include "ua/api/linux_api/linux_client_api/target_bitrate_table.h"

#include "gtest/gtest.h"

namespace {

TEST(TargetBitrateTableTest, LooksUpInterpolatesAndExtrapolates) {
  struct Case {
    int width, height, fps;
    int lower;
  };
  const Case cases[] = {
      {640, 480, 15, 330},    // a table point
      {0, 0, 0, 330},         // unknown size and rate: 640x480 at 15 fps
      {640, 0, 200, 330},     // zero height, rate out of range
      {640, 480, 25, 550},    // between the 20 and 30 fps columns
      {640, 480, 3, 110},     // below the first column
      {100, 100, 30, 50},     // below the first row
      {160, 120, 10, 20},     // 19200 pixels exactly
      {1280, 720, 60, 4800},  // above 30 fps: along the 5 and 30 fps values
      {1280, 720, 12, 960},   // int(1200 * 0.4 + 800 * 0.6) between columns
      // Between the 640x480 and 403200 rows at an exact column:
      // o = (403200 - 320000) / 96000, int(540 * (1 - o) + 330 * o).
      {640, 500, 15, 358},
      // Between rows and columns: A and B truncated before the row weight.
      {640, 500, 25, 596},
  };
  for (const Case& c : cases) {
    int lower = -1, upper = -1;
    GetTargetBitrateRange(c.width, c.height, c.fps, &lower, &upper);
    EXPECT_EQ(c.lower, lower) << c.width << "x" << c.height << "@" << c.fps;
    EXPECT_EQ(2 * lower, upper) << c.width << "x" << c.height << "@" << c.fps;
  }
}

TEST(TargetBitrateTableTest, AboveTheLastRowExtrapolatesThroughBothEnds) {
  int lower = 0, upper = 0;
  GetTargetBitrateRange(4096, 2160, 30, &lower, &upper);
  // o = (14400 - 8847360) / (14400 - 8294400); int(50 * (1 - o) + 6000 * o).
  EXPECT_EQ(6397, lower);
  EXPECT_EQ(12794, upper);
}

}  // namespace
