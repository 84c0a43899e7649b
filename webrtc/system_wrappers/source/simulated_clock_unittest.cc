/*
 * Advances one clock and checks that its millisecond, microsecond, NTP and timeval readings all
 * agree.
 */
#include "webrtc/system_wrappers/include/simulated_clock.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(SimulatedClockTest, NtpAndMonotonicTimeMoveTogether) {
  SimulatedClock clock(1500000);  // 1.5 s after the epoch.
  EXPECT_EQ(1500, clock.TimeInMilliseconds());
  EXPECT_EQ(2208988801u, clock.CurrentNtpTime().seconds());
  // Half a second is half of 2^32.
  EXPECT_EQ(0x80000000u, clock.CurrentNtpTime().fractions());
  const int64_t ntp_ms = clock.CurrentNtpInMilliseconds();

  clock.AdvanceTimeMilliseconds(250);
  clock.AdvanceTimeMicroseconds(1);
  EXPECT_EQ(1750001, clock.TimeInMicroseconds());
  // 1750001 us is rounded to the nearest millisecond, so the extra microsecond disappears here but
  // stays visible in tv_usec.
  EXPECT_EQ(1750, clock.TimeInMilliseconds());
  EXPECT_EQ(ntp_ms + 250, clock.CurrentNtpInMilliseconds());
  EXPECT_EQ(1, clock.CurrentTimeVal().tv_sec);
  EXPECT_EQ(750001, clock.CurrentTimeVal().tv_usec);
}

}  // namespace
}  // namespace webrtc
