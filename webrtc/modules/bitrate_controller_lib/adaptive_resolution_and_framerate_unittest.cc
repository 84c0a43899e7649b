/*
 * Checks the ladder lookups at and just past their thresholds, then the up and down switching
 * rules with hand-picked clock values, and last the life cycle of the process-wide object. The
 * switching tests carry the current size from one call to the next, so the order of their calls
 * matters.
 */
#include "webrtc/modules/bitrate_controller_lib/adaptive_resolution_and_framerate.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

using Table = AdaptiveResolutionAndFramerate::Table;

TEST(AdaptiveResolutionAndFramerateTest, StepIsTheFirstWhoseThresholdTimesFrameRateCoversTheBitrate) {
  struct Case {
    Table table;
    int bitrate_bps;
    int fps;
    int pixels;
  };
  // The pairs one bps apart pin the inclusive comparison: 60,000 is exactly 15 x 4,000 and stays
  // on the first step, 60,001 moves to the second. Past 15 x 100,000 (standard) or 15 x 50,000
  // (compact) the last step is taken.
  const Case cases[] = {
      {Table::kStandard, 600000, 15, 486400},   // Above 15 x 36,000, not above 15 x 50,000.
      {Table::kCompact, 600000, 15, 1228800},   // Exactly 15 x 40,000.
      {Table::kStandard, 60000, 15, 20480},     {Table::kStandard, 60001, 15, 76800},
      {Table::kCompact, 75000, 15, 20480},      {Table::kStandard, 1500000, 15, 2337280},
      {Table::kStandard, 1500001, 15, 2764800}, {Table::kCompact, 750001, 15, 2764800},
      {Table::kStandard, 0, 15, 20480},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.pixels, AdaptiveResolutionAndFramerate::ResolutionForBitrate(c.table, c.bitrate_bps, c.fps))
        << c.bitrate_bps << " " << static_cast<int>(c.table);
}

TEST(AdaptiveResolutionAndFramerateTest, BitrateNeededIsTheThresholdOfTheStepBelow) {
  struct Case {
    int pixels;
    int standard;
    int compact;
  };
  // 20,480 still fits the first step while 20,481 needs the second. 8,294,400 is larger than the
  // whole ladder and gets the last step's values.
  const Case cases[] = {{100, 2000, 1000},         {20480, 2000, 1000},       {20481, 4000, 5000},
                        {486400, 36000, 18000},    {2337280, 94000, 47000},   {2337281, 100000, 50000},
                        {8294400, 100000, 50000}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.standard, AdaptiveResolutionAndFramerate::GetMinBitrateForResolution(c.pixels))
        << c.pixels;
    EXPECT_EQ(c.compact, AdaptiveResolutionAndFramerate::GetMinBitrateForResolutionCompact(c.pixels))
        << c.pixels;
  }
}

TEST(AdaptiveResolutionAndFramerateTest, UpSwitchWaitsMoreThanFourSecondsAfterTheLast) {
  AdaptiveResolutionAndFramerate ladder;
  const int64_t last_switch_ms = 10000;
  int current = 307200;
  // 14,000 - 10,000 is exactly the 4000 ms interval, which is still too soon; a refusal leaves the
  // current size alone.
  EXPECT_EQ(-1, ladder.GetUpResolution(600000, 14000, &current, last_switch_ms));
  EXPECT_EQ(307200, current);
  EXPECT_EQ(486400, ladder.GetUpResolution(600000, 14001, &current, last_switch_ms));
  EXPECT_EQ(486400, current);
  // Not larger: refused whatever the time.
  EXPECT_EQ(-1, ladder.GetUpResolution(600000, 30000, &current, last_switch_ms));
  // The same bitrate reaches a higher step in the compact table, so this call can still go up from
  // 486,400.
  EXPECT_EQ(1228800, ladder.GetUpResolutionCompact(600000, 30000, &current, last_switch_ms));
}

TEST(AdaptiveResolutionAndFramerateTest, DownSwitchStopsAtTheLowestResolutionAndRecordsTheTime) {
  AdaptiveResolutionAndFramerate ladder;
  int current = 1228800;
  int64_t last_switch_ms = 0;
  // At 10 fps, 400,000 bps is above 10 x 36,000: 486,400 pixels.
  EXPECT_EQ(486400, ladder.GetDownResolution(400000, 5000, &current, &last_switch_ms));
  EXPECT_EQ(5000, last_switch_ms);
  // The target now equals the current size, so nothing switches and the stored time must not move.
  EXPECT_EQ(-1, ladder.GetDownResolution(400000, 6000, &current, &last_switch_ms));
  EXPECT_EQ(5000, last_switch_ms);

  ladder.SetLowestResolution(76800);
  // 1,000 bps alone would select 20,480 pixels; the floor raises that to 76,800.
  EXPECT_EQ(76800, ladder.GetDownResolution(1000, 7000, &current, &last_switch_ms));
  EXPECT_EQ(-1, ladder.GetDownResolution(1000, 8000, &current, &last_switch_ms));
  EXPECT_EQ(7000, last_switch_ms);
}

TEST(AdaptiveResolutionAndFramerateTest, ProcessWideObjectIsCreatedOnFirstUse) {
  // Drops any object left by earlier code in the process, so the next call has to create one.
  DestroyAdaptiveResolutionAndFramerate();
  AdaptiveResolutionAndFramerate* ladder = GetAdaptiveResolutionAndFramerate();
  ASSERT_NE(nullptr, ladder);
  EXPECT_EQ(ladder, GetAdaptiveResolutionAndFramerate());
  ladder->SetNormalUpFrameRate(30);
  EXPECT_EQ(949760, ladder->GetResolutionForBitrate(2000000));  // 30 x 72,000 covers it.
  EXPECT_EQ(0, InitAdaptiveResolutionAndFramerate());
  DestroyAdaptiveResolutionAndFramerate();
  // The default of 15 instead of 30 shows that a new object was built.
  EXPECT_EQ(15, GetAdaptiveResolutionAndFramerate()->normal_up_frame_rate());
  DestroyAdaptiveResolutionAndFramerate();
}

}  // namespace
}  // namespace webrtc
