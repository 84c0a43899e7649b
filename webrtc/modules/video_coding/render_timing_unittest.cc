// The frame delay calculator, the jitter estimator, the decode-time filter
// and the render timing: the four numbers that decide when a frame is shown.

#include "webrtc/modules/video_coding/render_timing.h"

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/modules/video_coding/decode_time_filter.h"
#include "webrtc/modules/video_coding/frame_delay_calculator.h"
#include "webrtc/modules/video_coding/frame_jitter_estimator.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

TEST(FrameDelayCalculatorTest, DelayIsArrivalSpacingMinusTimestampSpacing) {
  struct Step {
    uint32_t timestamp;
    int64_t wall_clock_ms;
    bool result;
    int64_t delay_ms;
  };
  const Step kSteps[] = {
      {0xFFFFF000u, 1000, true, 0},   // First frame.
      {0xFFFFFBB8u, 1040, true, 7},   // 3000 ticks (33 ms) 40 ms later.
      {0xFFFFF100u, 1050, false, 0},  // Older: nothing remembered.
      {0x00000100u, 1060, true, 5},   // Over the wrap: 1352 ticks, 15 ms.
      {0x00000C00u, 1100, true, 9},   // 2816 ticks, 31 ms.
  };
  VCMFrameDelayCalculator calculator;
  for (const Step& step : kSteps) {
    int64_t delay_ms = -1;
    EXPECT_EQ(step.result, calculator.CalcFrameDelay(step.timestamp, &delay_ms, step.wall_clock_ms))
        << step.timestamp;
    EXPECT_EQ(step.delay_ms, delay_ms) << step.timestamp;
  }
}

TEST(FrameDelayCalculatorTest, ForwardWrapOf512TicksIsSixMs) {
  VCMFrameDelayCalculator calculator;
  int64_t delay_ms = 0;
  calculator.CalcFrameDelay(0xFFFFFF00u, &delay_ms, 5000);
  EXPECT_TRUE(calculator.CalcFrameDelay(0x00000100u, &delay_ms, 5006));
  EXPECT_EQ(0, delay_ms);
}

// Frames of 1,000,000 bytes every `interval_us` with no delay: the estimate
// is the slope (1/64000 ms per byte) times (maximum - average) plus the
// noise threshold of 1 and the 10 ms of the operating system.
int EstimateAfter(int frames, int64_t interval_us, int64_t stream_jitter_delay_ms = 0) {
  SimulatedClock clock(1000000);
  VCMFrameJitterEstimator estimator(&clock);
  estimator.SetStreamJitterDelay(stream_jitter_delay_ms);
  for (int i = 0; i < frames; ++i) {
    estimator.AddFrameDelay(0, 1000000, false);
    clock.AdvanceTimeMicroseconds(interval_us);
  }
  return estimator.JitterEstimateMs(1.0);
}

TEST(FrameJitterEstimatorTest, StartUpAverageReplacesTheAverageAtTheSixthFrame) {
  // Five frames: the average is still 500 bytes, (1e6 - 500) / 64000 = 15.6.
  EXPECT_EQ(27, EstimateAfter(5, 33333));
  // The sixth: the average is the five frames' mean, the slope term is 0.
  EXPECT_EQ(11, EstimateAfter(6, 33333));
}

TEST(FrameJitterEstimatorTest, LowFrameRatesShrinkTheEstimate) {
  struct Case {
    int64_t interval_us;
    int64_t stream_jitter_delay_ms;
    int expected;
  };
  const Case kCases[] = {
      {33333, 0, 27},   // 30 fps.
      {133333, 0, 13},  // 7.5 fps: half of 26.6.
      {250000, 0, 0},   // 4 fps.
      {250000, 40, 40}, // Only the stream jitter delay.
      {33333, 40, 67},
      {33333, 10000, 27},  // Out of range: ignored.
  };
  for (const Case& c : kCases)
    EXPECT_EQ(c.expected, EstimateAfter(5, c.interval_us, c.stream_jitter_delay_ms)) << c.interval_us;
  kiv_test::ScopedFieldTrials trials("WebRTC-ReducedJitterDelay/Disabled/");
  EXPECT_EQ(27, EstimateAfter(5, 250000));
}

// Arrival times a hostile sender can cause: the estimate stays a number of
// 0 .. 10000 + 10 ms (run under UndefinedBehaviorSanitizer in that build).
TEST(FrameJitterEstimatorTest, ExtremeDelaysKeepTheEstimateInRange) {
  SimulatedClock clock(0);
  VCMFrameJitterEstimator estimator(&clock);
  const int64_t delays[] = {INT64_MAX, INT64_MIN, 0, INT64_MAX / 3, -1};
  for (int round = 0; round < 50; ++round) {
    for (int64_t delay : delays) {
      estimator.AddFrameDelay(delay, 1 + round * 7919 % 100000, round % 2 == 0);
      clock.AdvanceTimeMilliseconds(33);
      const int estimate = estimator.JitterEstimateMs(1.0);
      EXPECT_GE(estimate, 0);
      EXPECT_LE(estimate, 10011);
    }
  }
}

TEST(DecodeTimeFilterTest, NinetyFifthPercentileOfTheLastTenSeconds) {
  VCMDecodeTimeFilter filter;
  int64_t now_ms = 0;
  for (int i = 0; i < 5; ++i) filter.AddTiming(100, now_ms += 10);
  EXPECT_EQ(0, filter.RequiredDecodeTime());  // The first five are ignored.
  for (int value = 1; value <= 20; ++value) filter.AddTiming(value, now_ms += 10);
  EXPECT_EQ(19, filter.RequiredDecodeTime());  // Rank floor(0.95 x 19) = 18.
  // Values 1 .. 19 came more than 10 s before this one: 20 and 30 are left.
  filter.AddTiming(30, now_ms + 10000 - 5);
  EXPECT_EQ(20, filter.RequiredDecodeTime());
}

class RenderTimingTest : public ::testing::Test {
 protected:
  SimulatedClock clock_{100000000};
  VCMRenderTiming timing_{&clock_};
};

TEST_F(RenderTimingTest, TargetDelayIsJitterPlusDecodePlusRenderAtLeastTheMinimum) {
  const int64_t now = clock_.TimeInMilliseconds();
  for (int i = 0; i < 6; ++i) timing_.RecordDecodeTime(0, 7, now, now + 100);
  timing_.SetJitterDelayMs(30);
  EXPECT_EQ(30 + 7 + 10, timing_.TargetDelay());
  timing_.SetMinPlayoutDelay(80);
  EXPECT_EQ(80, timing_.TargetDelay());
  TimingFigures figures;
  ASSERT_TRUE(timing_.GetTimingFigures(&figures));
  EXPECT_EQ(7, figures.decode_ms);
  EXPECT_EQ(7, figures.max_decode_ms);
  EXPECT_EQ(30, figures.current_delay_ms);  // The first jitter delay became the current one.
  EXPECT_EQ(80, figures.target_delay_ms);
  EXPECT_EQ(30, figures.jitter_buffer_ms);
  EXPECT_EQ(80, figures.min_playout_delay_ms);
  EXPECT_EQ(10, figures.render_delay_ms);
}

// A steady stream's timing reuses its memory once the decode-time window
// has seen ten seconds: the decoding thread allocates nothing per frame.
TEST_F(RenderTimingTest, ASteadyStreamAllocatesNothing) {
  uint32_t timestamp = 0;
  auto frame = [&](int i) {
    clock_.AdvanceTimeMilliseconds(33);
    timestamp += 3000;
    const int64_t now = clock_.TimeInMilliseconds();
    timing_.OnIncomingTimestamp(timestamp, now);
    timing_.SetJitterDelayMs(20 + i % 3);
    const int64_t render_ms = timing_.EstimateRenderTime(timestamp, now);
    timing_.WaitTimeUntilDecode(render_ms, now);
    timing_.AdvanceCurrentDelay(render_ms, now);
    timing_.RecordDecodeTime(timestamp, 3 + i % 7, now, render_ms);
  };
  for (int i = 0; i < 600; ++i) frame(i);

  kiv_test::ScopedAllocationCounter allocations;
  for (int i = 600; i < 2400; ++i) frame(i);
  EXPECT_EQ(0, allocations.count());
  TimingFigures figures;
  ASSERT_TRUE(timing_.GetTimingFigures(&figures));
  EXPECT_EQ(9, figures.max_decode_ms);  // Decode times 3 .. 9 ms.
}

TEST_F(RenderTimingTest, NoFiguresBeforeTheFirstDecodedFrame) {
  TimingFigures figures;
  EXPECT_FALSE(timing_.GetTimingFigures(&figures));
}

TEST_F(RenderTimingTest, RenderTimeFollowsTheTimestampPlusTheCurrentDelay) {
  const int64_t now = clock_.TimeInMilliseconds();
  for (int i = 0; i < 3; ++i) timing_.OnIncomingTimestamp(90000 + 3000 * i, now + 33 * i);
  timing_.SetJitterDelayMs(50);
  const int64_t render = timing_.EstimateRenderTime(90000 + 3000 * 3, now + 100);
  EXPECT_NEAR(now + 100 + 50, render, 2);
  EXPECT_EQ(render - now - 10, timing_.WaitTimeUntilDecode(render, now));
  EXPECT_EQ(0, timing_.WaitTimeUntilDecode(render, render));
  timing_.SetMinPlayoutDelay(0);
  timing_.SetMaxPlayoutDelay(0);
  EXPECT_EQ(now + 100, timing_.EstimateRenderTime(90000 + 3000 * 3, now + 100));
}

TEST_F(RenderTimingTest, PlayoutLimitsBoundTheCurrentDelayAndASlaveSharesTheTimestamps) {
  const int64_t now = clock_.TimeInMilliseconds();
  for (int i = 0; i < 3; ++i) timing_.OnIncomingTimestamp(90000 + 3000 * i, now + 33 * i);
  VCMRenderTiming slave(&clock_, &timing_);
  const int64_t local = slave.EstimateRenderTime(90000 + 3000 * 3, now);  // No delay yet.
  EXPECT_NEAR(now + 100, local, 2);
  struct Case {
    int jitter_ms, min_ms, max_ms, expected_delay_ms;
  };
  for (const Case& c : {Case{50, 80, 200, 80}, Case{50, 0, 30, 30}, Case{50, 20, 100, 50}}) {
    VCMRenderTiming limited(&clock_, &timing_);
    limited.SetJitterDelayMs(c.jitter_ms);
    limited.SetMinPlayoutDelay(c.min_ms);
    limited.SetMaxPlayoutDelay(c.max_ms);
    EXPECT_EQ(local + c.expected_delay_ms, limited.EstimateRenderTime(90000 + 3000 * 3, now));
  }
}

TEST_F(RenderTimingTest, LateFramesRaiseTheCurrentDelayUpToTheTarget) {
  timing_.SetJitterDelayMs(20);
  timing_.SetJitterDelayMs(40);  // Current stays 20; target 50.
  const int64_t now = clock_.TimeInMilliseconds();
  timing_.AdvanceCurrentDelay(now + 10 + 5, now);  // Due in 5 ms: not late.
  TimingFigures figures;
  timing_.GetTimingFigures(&figures);
  EXPECT_EQ(20, figures.current_delay_ms);
  timing_.AdvanceCurrentDelay(now + 10 - 12, now);  // 12 ms late.
  timing_.GetTimingFigures(&figures);
  EXPECT_EQ(32, figures.current_delay_ms);
  timing_.AdvanceCurrentDelay(now - 1000, now);
  timing_.GetTimingFigures(&figures);
  EXPECT_EQ(50, figures.current_delay_ms);
}

TEST(RenderTimingHistogramTest, ReportedOnlyAfterTenSecondsOfDecoding) {
  metrics::Enable();
  for (int64_t seconds : {9, 10}) {
    metrics::Reset();
    SimulatedClock clock(1000000);
    {
      VCMRenderTiming timing(&clock);
      const int64_t start = clock.TimeInMilliseconds();
      // One frame in four is rendered 20 ms late.
      for (int i = 0; i < 30 * seconds; ++i) {
        const int64_t now = start + i * 1000 / 30;
        timing.RecordDecodeTime(0, 5, now, i % 4 == 0 ? now - 10 : now + 50);
      }
      clock.AdvanceTimeMilliseconds(seconds * 1000);
    }
    const int expected = seconds >= 10 ? 1 : 0;
    EXPECT_EQ(expected, metrics::NumSamples("WebRTC.Video.DecodedFramesPerSecond")) << seconds;
    EXPECT_EQ(expected, metrics::NumEvents("WebRTC.Video.DecodedFramesPerSecond", 30));
    EXPECT_EQ(expected, metrics::NumEvents("WebRTC.Video.DelayedFramesToRenderer", 25));
    EXPECT_EQ(expected, metrics::NumEvents("WebRTC.Video.DelayedFramesToRenderer_AvgDelayInMs", 20));
  }
}

}  // namespace
}  // namespace webrtc
