#include "webrtc/system_wrappers/include/rate_limiter.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// A clock that moves only when told to.
class ManualClock : public Clock {
 public:
  int64_t TimeInMilliseconds() const override { return now_ms_; }
  int64_t TimeInMicroseconds() const override { return now_ms_ * 1000; }
  NtpTime CurrentNtpTime() const override { return NtpTime(); }
  int64_t CurrentNtpInMilliseconds() const override { return 0; }
  timeval CurrentTimeVal() const override { return timeval(); }
  void AdvanceMs(int64_t ms) { now_ms_ += ms; }

 private:
  int64_t now_ms_ = 100000;
};

constexpr int64_t kWindowMs = 500;
constexpr uint32_t kMaxRateBps = 100000;

TEST(RateLimiterTest, AdmitsAnythingBeforeARateIsKnown) {
  ManualClock clock;
  RateLimiter limiter(&clock, kWindowMs);
  limiter.SetMaxRate(1);
  EXPECT_TRUE(limiter.TryUseRate(1000000));
}

TEST(RateLimiterTest, RefusesPacketsAboveTheMaximum) {
  ManualClock clock;
  RateLimiter limiter(&clock, kWindowMs);
  limiter.SetMaxRate(kMaxRateBps);
  // A 1000-byte packet adds 1000 * 8000 / 500 = 16000 bps.
  EXPECT_TRUE(limiter.TryUseRate(1000));
  clock.AdvanceMs(kWindowMs - 1);
  // The full window now holds 1000 bytes: 16000 bps.
  EXPECT_TRUE(limiter.TryUseRate(1000));  // 16000 + 16000.
  EXPECT_TRUE(limiter.TryUseRate(2000));  // 32000 + 32000.
  EXPECT_TRUE(limiter.TryUseRate(250));   // 64000 + 4000.
  EXPECT_TRUE(limiter.TryUseRate(0));     // Reaching the maximum is fine.
  EXPECT_FALSE(limiter.TryUseRate(2001)); // 68000 + 32016 > 100000.
  EXPECT_TRUE(limiter.TryUseRate(1000));  // 68000 + 16000, still admitted.
  EXPECT_FALSE(limiter.TryUseRate(1001)); // 84000 + 16016.

  // Once the window has passed the budget is free again.
  clock.AdvanceMs(kWindowMs);
  EXPECT_TRUE(limiter.TryUseRate(1000));
  limiter.SetMaxRate(1000000);
  EXPECT_TRUE(limiter.TryUseRate(3000));
}

TEST(RateLimiterTest, WindowSize) {
  ManualClock clock;
  RateLimiter limiter(&clock, kWindowMs);
  EXPECT_FALSE(limiter.SetWindowSize(0));
  EXPECT_FALSE(limiter.SetWindowSize(kWindowMs + 1));
  // A refused window is not used: this must not divide by zero.
  limiter.SetMaxRate(kMaxRateBps);
  EXPECT_TRUE(limiter.TryUseRate(100));
  clock.AdvanceMs(kWindowMs - 1);
  EXPECT_TRUE(limiter.TryUseRate(100));

  ASSERT_TRUE(limiter.SetWindowSize(100));
  // In a 100 ms window, 1000 bytes add 80000 bps.
  clock.AdvanceMs(99);
  EXPECT_TRUE(limiter.TryUseRate(600));    // 8000 + 48000.
  EXPECT_FALSE(limiter.TryUseRate(1000));  // 48000 + 80000.
}

TEST(RateLimiterTest, SerialisesConcurrentUse) {
  ManualClock clock;
  RateLimiter limiter(&clock, kWindowMs);
  limiter.SetMaxRate(kMaxRateBps);
  limiter.TryUseRate(1);
  clock.AdvanceMs(kWindowMs - 1);
  std::vector<std::thread> threads;
  std::atomic<int> admitted{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i)
        admitted += limiter.TryUseRate(100) ? 1 : 0;
    });
  }
  for (auto& thread : threads)
    thread.join();
  // The first byte counts 16 bps and every 100-byte packet 1600 bps: 62
  // packets fit under 100000 bps, whatever the interleaving.
  EXPECT_EQ(62, admitted.load());
}

}  // namespace
}  // namespace webrtc
