/*
 * Exercises SendDelayStats on a simulated clock, so each delay is exact. The fixture tests check
 * matching, id wrap-around and the limit on pending packets through the return value of
 * OnSentPacket. The histogram test destroys its own instance and then checks the recorded metric
 * and the captured log lines.
 */
#include "webrtc/video/send_delay_stats.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 1111;
constexpr uint32_t kOtherSsrc = 2222;

class SendDelayStatsTest : public ::testing::Test {
 protected:
  // kOtherSsrc is left out on purpose: it plays the unknown stream.
  SendDelayStatsTest() { stats_.AddSsrcs({kSsrc}); }

  SimulatedClock clock_{8000000};
  SendDelayStats stats_{&clock_};
};

TEST_F(SendDelayStatsTest, SentPacketOfAKnownSsrcIsMatchedOnce) {
  EXPECT_FALSE(stats_.OnSentPacket(-1, clock_.TimeInMilliseconds()));
  stats_.OnSendPacket(10, 0, kSsrc);
  stats_.OnSendPacket(11, 0, kOtherSsrc);  // not a registered SSRC
  clock_.AdvanceTimeMilliseconds(5);
  EXPECT_TRUE(stats_.OnSentPacket(10, clock_.TimeInMilliseconds()));
  // The first report erased the entry, so the same id no longer matches.
  EXPECT_FALSE(stats_.OnSentPacket(10, clock_.TimeInMilliseconds()));
  EXPECT_FALSE(stats_.OnSentPacket(11, clock_.TimeInMilliseconds()));
  // Ids wrap: 65535 and 0 are both held.
  stats_.OnSendPacket(65535, 0, kSsrc);
  stats_.OnSendPacket(0, 0, kSsrc);
  EXPECT_TRUE(stats_.OnSentPacket(0, clock_.TimeInMilliseconds()));
  EXPECT_TRUE(stats_.OnSentPacket(65535, clock_.TimeInMilliseconds()));
}

TEST_F(SendDelayStatsTest, OldPacketsGoBeforeTheSkipDecision) {
  // The last of these 2001 calls finds 2000 entries, which is not above the limit, so it is stored
  // too.
  for (int id = 0; id <= 2000; ++id) stats_.OnSendPacket(static_cast<uint16_t>(id), 0, kSsrc);
  // 2001 pending, none old: the next one is skipped.
  stats_.OnSendPacket(3000, 0, kSsrc);
  EXPECT_FALSE(stats_.OnSentPacket(3000, clock_.TimeInMilliseconds()));
  // 11 s on, the 2001 are old and dropped first: the next one is kept.
  clock_.AdvanceTimeMilliseconds(11000);
  // The pending packets are now exactly 11000 ms old, and an age equal to the limit already counts
  // as old.
  stats_.OnSendPacket(3001, 0, kSsrc);
  EXPECT_FALSE(stats_.OnSentPacket(5, clock_.TimeInMilliseconds()));
  EXPECT_TRUE(stats_.OnSentPacket(3001, clock_.TimeInMilliseconds()));
}

TEST(SendDelayStatsHistogramTest, AverageDelayAfterFiveIntervalsWithItsLines) {
  metrics::Enable();
  metrics::Reset();
  kiv_test::CapturingLogSink log;
  SimulatedClock clock(8000000);
  {
    // The inner scope ends the life of stats before the expectations run, because the histogram
    // and the log lines are written by its destructor.
    SendDelayStats stats(&clock);
    stats.AddSsrcs({kSsrc});
    uint16_t id = 0;
    // Delays of 20 and 40 ms in each 2 s interval: five intervals close.
    for (int interval = 0; interval < 6; ++interval) {
      for (int64_t delay : {20, 40}) {
        stats.OnSendPacket(id, 0, kSsrc);
        clock.AdvanceTimeMilliseconds(delay);
        ASSERT_TRUE(stats.OnSentPacket(id++, clock.TimeInMilliseconds()));
      }
      // The two delays took 20 + 40 = 60 ms, so this fills the round up to 2000 ms.
      clock.AdvanceTimeMilliseconds(2000 - 60);
    }
    stats.OnSendPacket(id, 0, kSsrc);
    clock.AdvanceTimeMilliseconds(11000);
    // Here id is 12. Its packet was sent 11000 ms earlier, so this call drops it and makes the
    // old-packet count 1; packet 13 stays pending and is not counted.
    stats.OnSendPacket(id + 1, 0, kSsrc);  // the pending one is now old
  }
  // Each interval averages (20 + 40) / 2 = 30 ms, and so does the whole run.
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.SendDelayInMs", 30));
  EXPECT_TRUE(log.Contains("WebRTC.Video.SendDelayInMs, periodic_samples:"));
  EXPECT_TRUE(log.Contains("Delay stats: number of old packets 1, skipped packets 0. "
                           "Number of streams 1"));
}

}  // namespace
}  // namespace webrtc
