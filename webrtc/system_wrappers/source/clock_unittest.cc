/*
 * Checks NTP conversion with fixed wall-clock readings, and the shared real-time clock against a
 * fake runtime clock and the wall clock. FixedWallClock replaces just CurrentTimeVal, so the
 * conversion being tested is the one in RealTimeClock. The shared clock is one object for the
 * process, so its time source is faked rather than the clock itself.
 */
#include "webrtc/system_wrappers/include/clock.h"

#include "gtest/gtest.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/source/real_time_clock.h"

namespace webrtc {
namespace {

// The real-time clock with a wall-clock reading chosen by the test.
class FixedWallClock : public RealTimeClock {
 public:
  FixedWallClock(time_t seconds, suseconds_t microseconds) {
    time_.tv_sec = seconds;
    time_.tv_usec = microseconds;
  }
  timeval CurrentTimeVal() const override { return time_; }

 private:
  timeval time_;
};

TEST(ClockTest, ConvertsWallClockToNtp) {
  struct Case {
    time_t seconds;
    suseconds_t microseconds;
    uint32_t ntp_seconds;
    uint32_t ntp_fraction;
    int64_t ntp_ms;
  } cases[] = {
      {0, 0, 2208988800u, 0, 2208988800000},
      {0, 500000, 2208988800u, 2147483648u, 2208988800500},
      {0, 999600, 2208988800u, 4293249309u, 2208988801000},  // Rounds up to the next second's ms.
      {1000, 1, 2208989800u, 4295u, 2208989800000},
  };
  // Half a second is 2147483648 units of 2^-32 second. At 999600 microseconds the fraction still
  // belongs to the old second although the milliseconds do not.
  for (const Case& c : cases) {
    FixedWallClock clock(c.seconds, c.microseconds);
    NtpTime ntp = clock.CurrentNtpTime();
    EXPECT_EQ(c.ntp_seconds, ntp.seconds()) << c.microseconds;
    EXPECT_EQ(c.ntp_fraction, ntp.fractions()) << c.microseconds;
    // As one 64-bit number, the seconds fill the upper half and the fraction the lower.
    EXPECT_EQ((static_cast<uint64_t>(c.ntp_seconds) << 32) | c.ntp_fraction, static_cast<uint64_t>(ntp));
    EXPECT_EQ(c.ntp_ms, clock.CurrentNtpInMilliseconds()) << c.microseconds;
  }
}

TEST(ClockTest, RealTimeClockFollowsTheRuntimeClock) {
  Clock* clock = Clock::GetRealTimeClock();
  EXPECT_EQ(clock, Clock::GetRealTimeClock());
  rtc::ScopedFakeClock fake(5 * rtc::kNumNanosecsPerSec);
  EXPECT_EQ(5000, clock->TimeInMilliseconds());
  EXPECT_EQ(5000000, clock->TimeInMicroseconds());
  fake.AdvanceTimeMillis(540000);
  EXPECT_EQ(545000, clock->TimeInMilliseconds());
}

TEST(ClockTest, NtpTimeOfTheRealClockIsTheWallClock) {
  Clock* clock = Clock::GetRealTimeClock();
  timeval now = clock->CurrentTimeVal();
  const int64_t ntp_ms = clock->CurrentNtpInMilliseconds();
  const int64_t expected = (static_cast<int64_t>(now.tv_sec) + 2208988800) * 1000 + now.tv_usec / 1000;
  // The two readings are taken at different moments, so up to a second of difference is accepted.
  EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(ntp_ms), 1000.0);
}

}  // namespace
}  // namespace webrtc
