#include "webrtc/rtc_base/log_summary.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace rtc {
namespace {

// A flood of events over 2.5 intervals: a line at once, then one an
// interval, each with what it passed over; the total counts every event.
TEST(LogSummaryTest, LogsTheFirstAtOnceThenOneAnIntervalWithWhatWasPassedOver) {
  ScopedFakeClock clock;
  clock.AdvanceTimeMillis(5000);
  LogSummary summary(1000);
  std::vector<std::pair<int64_t, uint64_t>> lines;  // (ms, passed over)
  for (int ms = 0; ms < 2500; ms += 10) {
    uint64_t passed_over = 99;
    if (summary.Due(&passed_over)) lines.push_back({ms, passed_over});
    clock.AdvanceTimeMillis(10);
  }
  EXPECT_EQ((std::vector<std::pair<int64_t, uint64_t>>{{0, 0}, {1000, 99}, {2000, 99}}), lines);
  EXPECT_EQ(250u, summary.total());
}

}  // namespace
}  // namespace rtc
