#include "webrtc/video/call_stats.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

class RecordingRttObserver : public CallStatsObserver {
 public:
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override {
    updates.emplace_back(avg_rtt_ms, max_rtt_ms);
  }
  std::vector<std::pair<int64_t, int64_t>> updates;
};

class CallRttStatsTest : public ::testing::Test {
 protected:
  // One second on, then the once-a-second processing.
  void NextSecond() {
    clock_.AdvanceTimeMilliseconds(1000);
    EXPECT_LE(stats_.TimeUntilNextProcess(), 0);
    stats_.Process();
  }

  SimulatedClock clock_{5000000};
  CallRttStats stats_{&clock_};
  RecordingRttObserver observer_;
};

TEST_F(CallRttStatsTest, AveragesAndSmoothsOncePerSecond) {
  stats_.RegisterObserver(&observer_);
  stats_.RegisterObserver(&observer_);  // held once
  EXPECT_EQ(1000, stats_.TimeUntilNextProcess());
  EXPECT_LT(stats_.RtcpRttSource()->LastProcessedRtt(), 0);

  stats_.RtcpRttSource()->OnRttUpdate(100);
  stats_.RtcpRttSource()->OnRttUpdate(200);
  stats_.Process();  // not due yet
  EXPECT_TRUE(observer_.updates.empty());
  NextSecond();
  ASSERT_EQ(1u, observer_.updates.size());
  EXPECT_EQ((std::pair<int64_t, int64_t>(150, 200)), observer_.updates[0]);
  EXPECT_EQ(150, stats_.RtcpRttSource()->LastProcessedRtt());

  // The first two are now 2.6 s old and gone; from an average of 150 and a
  // current mean of 300: 150 * 0.7 + 300 * 0.3 = 195.
  clock_.AdvanceTimeMilliseconds(600);
  stats_.RtcpRttSource()->OnRttUpdate(300);
  NextSecond();
  ASSERT_EQ(2u, observer_.updates.size());
  EXPECT_EQ((std::pair<int64_t, int64_t>(195, 300)), observer_.updates[1]);
}

// The new average is previous x 0.7 + current mean x 0.3 in float,
// truncated.
TEST(CallRttStatsSmoothingTest, WeighsThePreviousAverageAndTruncates) {
  struct Case {
    int64_t previous;
    int64_t current;
    int64_t expected;
  } cases[] = {{100, 200, 130}, {101, 200, 130}, {7, 3, 5}, {200, 100, 170}};
  for (const Case& c : cases) {
    SimulatedClock clock(5000000);
    CallRttStats stats(&clock);
    RecordingRttObserver observer;
    stats.RegisterObserver(&observer);
    stats.RtcpRttSource()->OnRttUpdate(c.previous);
    clock.AdvanceTimeMilliseconds(1000);
    stats.Process();
    // 600 ms on, the next report; a second later the first is 1600 ms old.
    clock.AdvanceTimeMilliseconds(600);
    stats.RtcpRttSource()->OnRttUpdate(c.current);
    clock.AdvanceTimeMilliseconds(1000);
    stats.Process();
    ASSERT_EQ(2u, observer.updates.size());
    EXPECT_EQ(c.previous, observer.updates[0].first);
    EXPECT_EQ(c.expected, observer.updates[1].first) << c.previous << " then " << c.current;
  }
}

TEST_F(CallRttStatsTest, ReportsOlderThanOneAndAHalfSecondsAreDropped) {
  stats_.RegisterObserver(&observer_);
  stats_.RtcpRttSource()->OnRttUpdate(400);
  clock_.AdvanceTimeMilliseconds(500);
  stats_.RtcpRttSource()->OnRttUpdate(100);
  NextSecond();  // 400 is 1500 ms old: kept
  ASSERT_EQ(1u, observer_.updates.size());
  EXPECT_EQ(400, observer_.updates[0].second);
  clock_.AdvanceTimeMilliseconds(1);
  stats_.RtcpRttSource()->OnRttUpdate(100);
  NextSecond();  // 400 is 2501 ms old, the first 100 is 2001: only the last 100
  ASSERT_EQ(2u, observer_.updates.size());
  EXPECT_EQ(100, observer_.updates[1].second);
  // No report for 1.5 s: no observer call, no average.
  NextSecond();
  NextSecond();
  EXPECT_EQ(2u, observer_.updates.size());
  EXPECT_LT(stats_.RtcpRttSource()->LastProcessedRtt(), 0);

  stats_.DeregisterObserver(&observer_);
  stats_.RtcpRttSource()->OnRttUpdate(100);
  NextSecond();
  EXPECT_EQ(2u, observer_.updates.size());
}

TEST(CallRttStatsHistogramTest, OnlyCallsOfTenSecondsReportTheAverage) {
  metrics::Enable();
  for (int64_t run_ms : {9000, 11000}) {
    metrics::Reset();
    SimulatedClock clock(1000000);
    {
      CallRttStats stats(&clock);
      stats.RtcpRttSource()->OnRttUpdate(50);
      for (int64_t t = 0; t < run_ms; t += 1000) {
        clock.AdvanceTimeMilliseconds(1000);
        stats.RtcpRttSource()->OnRttUpdate(50);
        stats.Process();
      }
    }
    const int expected = run_ms > 10000 ? 1 : 0;
    EXPECT_EQ(expected, metrics::NumSamples("WebRTC.Video.AverageRoundTripTimeInMilliseconds"))
        << run_ms;
    if (expected) {
      EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.AverageRoundTripTimeInMilliseconds", 50));
    }
  }
}

}  // namespace
}  // namespace webrtc
