#include "webrtc/pc/firstpackettracker.h"

#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace cricket {
namespace {

// A peer making up an SSRC a packet fills the tracker once: past its bound
// no first packet is reported (one line says so), known SSRCs stay known.
TEST(FirstPacketTrackerTest, ReportsTheFirstPacketsOfABoundedNumberOfSsrcs) {
  std::unique_ptr<rtc::Thread> owner = rtc::Thread::Create();
  owner->Start();
  FirstPacketTracker tracker(owner.get());
  kiv_test::CapturingLogSink log;
  size_t reported = 0;
  for (uint32_t ssrc = 1000; ssrc < 1000 + 10 * FirstPacketTracker::kMaxSsrcs; ++ssrc) {
    if (!tracker.IsFirstPacket(ssrc)) continue;
    tracker.Record(ssrc);
    ++reported;
  }
  EXPECT_EQ(FirstPacketTracker::kMaxSsrcs, reported);
  EXPECT_FALSE(tracker.IsFirstPacket(1000));
  EXPECT_EQ(1, log.CountExact("First packets of 64 SSRCs reported; no more are (SSRC=1064)"));
  // A cleared SSRC makes room again.
  tracker.Clear(1000);
  EXPECT_TRUE(tracker.IsFirstPacket(1000));
  EXPECT_EQ(1, log.Count("First packets of"));
}

}  // namespace
}  // namespace cricket
