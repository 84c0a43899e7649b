/*
 * Feeds AudioChainStatsImpl with timestamps, times and delays, mostly on a simulated clock, and
 * checks the summaries and log lines that come out. An uplink delay is the gap between the time
 * given to RecordEncodedFrame and the time given to AudioUplinkDelayMS for the same timestamp,
 * while downlink delays are passed in ready-made. In both directions the first call starts a
 * period and a call more than a second later closes it, so the tests move the clock before they
 * read figures.
 */
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 777;

struct Uplink {
  int32_t min = 0, average = 0, max = 0;
  uint32_t ssrc = 0;
};

Uplink Summary(const AudioChainStatsImpl& stats) {
  // GetUplinkSummary fills min, average, max, but GetDownlinkSummary fills max, min, average; all
  // are int32_t pointers, so a swapped order still compiles.
  Uplink u;
  stats.GetUplinkSummary(&u.min, &u.average, &u.max, &u.ssrc);
  return u;
}

class AudioChainStatsTest : public ::testing::Test {
 protected:
  AudioChainStatsTest() : clock_(1000000000), stats_(&clock_) {}
  int64_t Now() const { return clock_.TimeInMilliseconds(); }
  // One uplink call a second (the first only notes the time).
  void Tick(uint32_t ts = 0xFFFFFFFF) {
    // 1001 ms puts the next call past the one-second period. No test records the default
    // timestamp, so the call closes the period without adding a sample.
    clock_.AdvanceTimeMilliseconds(1001);
    stats_.AudioUplinkDelayMS(ts, Now(), kSsrc);
  }
  SimulatedClock clock_;
  AudioChainStatsImpl stats_;
};

TEST_F(AudioChainStatsTest, UplinkSummaryOfRecordedFramesOnly) {
  stats_.AudioUplinkDelayMS(1, Now(), kSsrc);  // Notes the time only.
  EXPECT_EQ(-1, Summary(stats_).average) << "nothing summed yet";
  stats_.RecordEncodedFrame(100, static_cast<uint32_t>(Now()));
  stats_.RecordEncodedFrame(200, static_cast<uint32_t>(Now()));
  // The clock stands still here, so the offsets are the delays: 30 and 50 average to 40, and
  // timestamp 300 must change nothing.
  stats_.AudioUplinkDelayMS(100, Now() + 30, kSsrc);
  stats_.AudioUplinkDelayMS(200, Now() + 50, kSsrc);
  stats_.AudioUplinkDelayMS(300, Now() + 70, kSsrc);  // Never recorded.
  Tick();
  Uplink u = Summary(stats_);
  EXPECT_EQ(30, u.min);
  EXPECT_EQ(50, u.max);
  EXPECT_EQ(40, u.average);
  EXPECT_EQ(kSsrc, u.ssrc);
  Tick();
  u = Summary(stats_);
  // An empty second reads as min -1 and average 0, whereas before the first summary it is the
  // average that is -1.
  EXPECT_EQ(-1, u.min) << "a second without samples";
  EXPECT_EQ(0, u.max);
  EXPECT_EQ(0, u.average);
}

TEST_F(AudioChainStatsTest, RebaseTimestampMovesTheKey) {
  stats_.AudioUplinkDelayMS(1, Now(), kSsrc);
  stats_.RecordEncodedFrame(100, static_cast<uint32_t>(Now()));
  stats_.RebaseTimestamp(0xFFFFFF00u, 0x200);  // Not pending: nothing moves.
  // The second argument is the pending timestamp and the first is added to it: 0xFFFFFFF0 + 0x64
  // wraps to 0x54.
  stats_.RebaseTimestamp(0xFFFFFFF0u, 100);    // 32-bit sum: key 0x54.
  stats_.AudioUplinkDelayMS(100, Now() + 10, kSsrc);
  stats_.AudioUplinkDelayMS(0x54, Now() + 20, kSsrc);
  Tick();
  EXPECT_EQ(20, Summary(stats_).min);
  EXPECT_EQ(20, Summary(stats_).max);
}

TEST_F(AudioChainStatsTest, FirstLogFiveSecondsAfterTheFirstSummaryThenStaleFramesGo) {
  kiv_test::CapturingLogSink log;
  stats_.AudioUplinkDelayMS(1, Now(), kSsrc);
  const int64_t first_summary = Now() + 1001;
  for (uint32_t ts = 10; ts < 13; ++ts) stats_.RecordEncodedFrame(ts, 0);  // Never sent.
  for (int i = 0; i < 3; ++i) stats_.CountEmptyFrame();
  int64_t first_log = -1;
  // The first tick makes the summary, so the sixth, 5 x 1001 = 5005 ms after it, is the earliest
  // that can pass the 5000 ms check below.
  for (int i = 0; i < 8 && first_log < 0; ++i) {
    Tick();
    if (log.Contains("AudioUplinkDelayMS: ssrc=[777], min=-1, max=0, avg=0, CountedFrames=0"))
      first_log = Now();
  }
  ASSERT_GT(first_log, 0);
  EXPECT_GE(first_log - first_summary, 5000);
  EXPECT_TRUE(log.Contains(", CountedFrames=0, empty_frames=3"));
  EXPECT_EQ(1, log.Count("AudioUplinkDelayMS: clear remain useless frames=3"));
  // Two left pending are kept at a log, a third makes them stale.
  stats_.RecordEncodedFrame(50, 0);
  stats_.RecordEncodedFrame(51, 0);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(2, log.Count("AudioUplinkDelayMS: ssrc="));
  EXPECT_EQ(1, log.Count("clear remain useless frames"));
  stats_.RecordEncodedFrame(52, 0);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(2, log.Count("AudioUplinkDelayMS: clear remain useless frames=3"));
  stats_.AudioUplinkDelayMS(50, Now(), kSsrc);
  Tick();
  EXPECT_EQ(-1, Summary(stats_).min) << "the cleared frame adds nothing";
}

TEST_F(AudioChainStatsTest, ResetUplinkStartsOver) {
  stats_.AudioUplinkDelayMS(1, Now(), kSsrc);
  stats_.RecordEncodedFrame(5, static_cast<uint32_t>(Now()));
  stats_.AudioUplinkDelayMS(5, Now() + 9, kSsrc);
  Tick();
  ASSERT_EQ(9, Summary(stats_).min);
  stats_.ResetUplink();
  Uplink u = Summary(stats_);
  EXPECT_EQ(0, u.min);
  EXPECT_EQ(0, u.max);
  EXPECT_EQ(-1, u.average);
  EXPECT_EQ(0u, u.ssrc);
  Tick();
  EXPECT_EQ(-1, Summary(stats_).average) << "the first call after a reset only notes the time";
}

TEST_F(AudioChainStatsTest, DownlinkPerSsrcAndRestartAfterTheLastIsRemoved) {
  kiv_test::CapturingLogSink log;
  int32_t max = 0, min = 0, avg = 0;
  EXPECT_FALSE(stats_.GetDownlinkSummary(1, &max, &min, &avg));
  stats_.AudioDownlinkDelayMS(5, 1);  // Notes the time.
  clock_.AdvanceTimeMilliseconds(10);
  stats_.AudioDownlinkDelayMS(20, 1);
  stats_.AudioDownlinkDelayMS(40, 2);
  clock_.AdvanceTimeMilliseconds(1000);
  // This call comes 1010 ms after the first and closes the period for both SSRCs, its own 60
  // included. SSRC 1 has 5 and 20, and 25 / 2 is cut to 12.
  stats_.AudioDownlinkDelayMS(60, 2);
  ASSERT_TRUE(stats_.GetDownlinkSummary(1, &max, &min, &avg));
  EXPECT_EQ(20, max);
  EXPECT_EQ(5, min);
  EXPECT_EQ(12, avg);
  ASSERT_TRUE(stats_.GetDownlinkSummary(2, &max, &min, &avg));
  EXPECT_EQ(60, max);
  EXPECT_EQ(40, min);
  EXPECT_EQ(50, avg);
  for (int i = 0; i < 7; ++i) {
    clock_.AdvanceTimeMilliseconds(1001);
    stats_.AudioDownlinkDelayMS(7, 2);
  }
  EXPECT_TRUE(log.Contains("AudioDownlinkDelayMS: ssrc=[2], min=7, max=7, avg=7, CountedFrames=1"));
  EXPECT_TRUE(log.Contains("AudioDownlinkDelayMS: ssrc=[1], min=-1, max=0, avg=0, CountedFrames=0") ||
              log.Contains("AudioDownlinkDelayMS: ssrc=[1], min=5, max=20, avg=12, CountedFrames=0"));

  stats_.RemoveDownlink(1);
  EXPECT_FALSE(stats_.GetDownlinkSummary(1, &max, &min, &avg));
  stats_.RemoveDownlink(2);
  clock_.AdvanceTimeMilliseconds(1001);
  // Removing the last SSRC ended the period, so 99 is not summed yet although over a second has
  // passed since the previous call.
  stats_.AudioDownlinkDelayMS(99, 3);  // Notes the time again.
  ASSERT_TRUE(stats_.GetDownlinkSummary(3, &max, &min, &avg));
  EXPECT_EQ(0, max) << "nothing reported yet";
  EXPECT_EQ(-1, min);
}

// Encoder, sender and statistics threads at once; the empty-frame counter
// needs no lock (run under TSan).
TEST(AudioChainStatsThreadTest, WritersAndReadersRunTogether) {
  AudioChainStatsImpl stats(Clock::GetRealTimeClock());
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (uint32_t ts = 0; ts < 20000; ++ts) {
      stats.RecordEncodedFrame(ts, 1);
      stats.CountEmptyFrame();
    }
  });
  threads.emplace_back([&] {
    for (uint32_t ts = 0; ts < 20000; ++ts) {
      stats.CountEmptyFrame();
      stats.AudioUplinkDelayMS(ts, 3, kSsrc);
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 20000; ++i) {
      Uplink u = Summary(stats);
      // A matched frame gives 3 - 1 = 2 ms, so a min of 2 read beside the max of 0 of an empty
      // period would fail here: the figures must come out as one set.
      ASSERT_LE(u.min, u.max + 1);
      stats.AudioDownlinkDelayMS(i % 50, kSsrc);
    }
  });
  for (std::thread& t : threads) t.join();
  int32_t max = 0, min = 0, avg = 0;
  EXPECT_TRUE(stats.GetDownlinkSummary(kSsrc, &max, &min, &avg));
}

}  // namespace
}  // namespace webrtc
