/*
 * Checks what waiting threads see of an event: whether Wait succeeds, how long it lasts and how
 * many threads one Set releases. The constructor's first argument selects manual reset and the
 * second the initial state. Upper time limits are generous so that a busy machine does not fail
 * them.
 */
#include "webrtc/rtc_base/event.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

TEST(EventTest, AutomaticResetIsConsumedByOneWait) {
  Event event(false, false);
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));

  Event initially_set(false, true);
  // Would hang here if the initial state were ignored.
  EXPECT_TRUE(initially_set.Wait(Event::kForever));
  EXPECT_FALSE(initially_set.Wait(10));
}

TEST(EventTest, ManualResetStaysSignalledUntilReset) {
  Event event(true, false);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, TimedWaitLastsItsTimeOut) {
  Event event(false, false);
  struct Case {
    int timeout_ms;
  };
  // 0 must return at once, and 1100 goes past a whole second, where a deadline kept in seconds and
  // nanoseconds has to carry.
  for (Case c : {Case{0}, Case{30}, Case{1100}}) {
    const int64_t start = SystemTimeMillis();
    EXPECT_FALSE(event.Wait(c.timeout_ms));
    const int64_t waited = SystemTimeMillis() - start;
    EXPECT_GE(waited, c.timeout_ms);
    EXPECT_LT(waited, c.timeout_ms + 1000);
  }
  // A negative time-out other than kForever does not wait.
  EXPECT_FALSE(event.Wait(-5));
}

TEST(EventTest, SetWakesAWaitingThread) {
  Event event(false, false);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.Set();
  });
  EXPECT_TRUE(event.Wait(Event::kForever));
  setter.join();
}

TEST(EventTest, ManualSetWakesAllWaitersAutomaticWakesOne) {
  for (bool manual : {true, false}) {
    Event event(manual, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
      waiters.emplace_back([&] {
        if (event.Wait(1500))
          ++woken;
      });
    }
    // Gives the four threads time to block before the only Set. With automatic reset one of them
    // consumes it and the other three time out uncounted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event.Set();
    for (std::thread& waiter : waiters)
      waiter.join();
    EXPECT_EQ(manual ? 4 : 1, woken.load()) << "manual=" << manual;
  }
}

// The fake clock is never advanced, so a Wait that followed it would not end.
TEST(EventTest, WaitsInRealTimeWhileAFakeClockIsInstalled) {
  ScopedFakeClock clock;
  Event event(false, false);
  const int64_t start = SystemTimeMillis();
  EXPECT_FALSE(event.Wait(20));
  EXPECT_GE(SystemTimeMillis() - start, 20);
}

}  // namespace
}  // namespace rtc
