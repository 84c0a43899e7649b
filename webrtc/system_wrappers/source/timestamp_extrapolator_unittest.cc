#include "webrtc/system_wrappers/include/timestamp_extrapolator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

constexpr int64_t kStartMs = 100000;
constexpr uint32_t kTicksPerFrame = 3000;  // 30 frames per second at 90 kHz.

// Arrival time of frame `i` at 30 frames per second, in whole milliseconds.
int64_t ArrivalMs(int64_t start_ms, int i) {
  return start_ms + (i * 100 + 1) / 3;
}

TEST(TimestampExtrapolatorTest, StartUpUsesTheLastFrame) {
  TimestampExtrapolator extrapolator(kStartMs);
  EXPECT_EQ(-1, extrapolator.ExtrapolateLocalTime(90000));
  extrapolator.Update(kStartMs + 40, 90000);
  EXPECT_EQ(kStartMs + 40, extrapolator.ExtrapolateLocalTime(90000));
  // 4545 ticks are 50.5 ms: rounded half up.
  EXPECT_EQ(kStartMs + 40 + 51, extrapolator.ExtrapolateLocalTime(94545));
  EXPECT_EQ(kStartMs + 40 + 50, extrapolator.ExtrapolateLocalTime(94544));
}

TEST(TimestampExtrapolatorTest, FollowsASteadyStream) {
  TimestampExtrapolator extrapolator(kStartMs);
  const uint32_t first_ts = 12345;
  int i = 0;
  for (; i < 300; ++i)
    extrapolator.Update(ArrivalMs(kStartMs, i), first_ts + i * kTicksPerFrame);
  // The next frame is expected about 33 ms after the last one.
  const int64_t expected = ArrivalMs(kStartMs, i);
  EXPECT_NEAR(expected,
              extrapolator.ExtrapolateLocalTime(first_ts + i * kTicksPerFrame),
              1);
  // And a frame ten seconds later ten seconds later.
  EXPECT_NEAR(expected + 10000,
              extrapolator.ExtrapolateLocalTime(first_ts + i * kTicksPerFrame +
                                                900000),
              2);
}

TEST(TimestampExtrapolatorTest, ResetsAfterTenSecondsWithoutFrames) {
  TimestampExtrapolator extrapolator(kStartMs);
  for (int i = 0; i < 100; ++i)
    extrapolator.Update(ArrivalMs(kStartMs, i), i * kTicksPerFrame);
  // Resume 20 s later with timestamps that jumped: only the new frame counts.
  const int64_t resume_ms = ArrivalMs(kStartMs, 99) + 20000;
  const uint32_t resume_ts = 5000000;
  extrapolator.Update(resume_ms, resume_ts);
  EXPECT_EQ(resume_ms, extrapolator.ExtrapolateLocalTime(resume_ts));
  EXPECT_EQ(resume_ms + 100, extrapolator.ExtrapolateLocalTime(resume_ts + 9000));
}

TEST(TimestampExtrapolatorTest, ReorderedFrameDoesNotMoveTheFit) {
  TimestampExtrapolator reordered(kStartMs);
  TimestampExtrapolator control(kStartMs);
  for (int i = 0; i < 50; ++i) {
    reordered.Update(ArrivalMs(kStartMs, i), i * kTicksPerFrame);
    control.Update(ArrivalMs(kStartMs, i), i * kTicksPerFrame);
  }
  reordered.Update(ArrivalMs(kStartMs, 50), 40 * kTicksPerFrame);
  const uint32_t future = 60 * kTicksPerFrame;
  EXPECT_EQ(control.ExtrapolateLocalTime(future),
            reordered.ExtrapolateLocalTime(future));
}

TEST(TimestampExtrapolatorTest, KeepsCountingAcrossTimestampWrap) {
  TimestampExtrapolator extrapolator(kStartMs);
  const uint32_t first_ts = 0xFFFFFFFFu - 100 * kTicksPerFrame;
  int i = 0;
  for (; i < 200; ++i)  // Wraps at frame 100.
    extrapolator.Update(ArrivalMs(kStartMs, i), first_ts + i * kTicksPerFrame);
  EXPECT_NEAR(ArrivalMs(kStartMs, i),
              extrapolator.ExtrapolateLocalTime(first_ts + i * kTicksPerFrame),
              1);
  // A timestamp from just before the wrap still maps to its past time.
  EXPECT_NEAR(ArrivalMs(kStartMs, 99),
              extrapolator.ExtrapolateLocalTime(first_ts + 99 * kTicksPerFrame),
              1);
}

TEST(TimestampExtrapolatorTest, DelayStepReopensTheOffset) {
  TimestampExtrapolator extrapolator(kStartMs);
  int i = 0;
  for (; i < 300; ++i)
    extrapolator.Update(ArrivalMs(kStartMs, i), i * kTicksPerFrame);
  // Every frame now arrives 300 ms later. The filter alone absorbs the step
  // slowly (the error stays near 100 ms); once the delay detector fires the
  // offset snaps to the new delay.
  const int64_t step_ms = 300;
  int64_t first_error = 0;
  int64_t smallest_late_error = INT64_MAX;
  for (; i < 800; ++i) {
    extrapolator.Update(ArrivalMs(kStartMs, i) + step_ms, i * kTicksPerFrame);
    const int64_t error = std::abs(
        extrapolator.ExtrapolateLocalTime((i + 1) * kTicksPerFrame) -
        (ArrivalMs(kStartMs, i + 1) + step_ms));
    if (i == 300)
      first_error = error;
    if (i >= 600)
      smallest_late_error = std::min(smallest_late_error, error);
  }
  EXPECT_GT(first_error, 250);
  EXPECT_LT(smallest_late_error, 10);
}

}  // namespace
}  // namespace webrtc
