/*
 * Exercises the clock readings, the date conversion, timestamp unwrapping, and the fake clock with
 * its listeners. Installed clocks and registered listeners are process-wide state, so each test
 * undoes its own before it ends. The listener tests go from counting calls, through changing the
 * registry inside a call, to a real thread that must be woken from a long sleep. Real elapsed time
 * is measured with SystemTimeMillis, which a fake clock leaves alone.
 */
#include "webrtc/rtc_base/timeutils.h"

#include <sys/time.h>

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace rtc {
namespace {

TEST(TimeUtilsTest, ReadingsAgreeAcrossUnits) {
  const int64_t millis = TimeMillis();
  const int64_t micros = TimeMicros();
  const int64_t nanos = TimeNanos();
  EXPECT_LE(millis, micros / 1000);
  EXPECT_LE(micros, nanos / 1000);
  EXPECT_LE(nanos / 1000000 - millis, 100);
  EXPECT_LE(SystemTimeMillis() - millis, 100);
  EXPECT_EQ(static_cast<uint32_t>(TimeMillis()) - Time32() < 100u, true);
  EXPECT_GE(TimeAfter(500) - millis, 500);
  EXPECT_EQ(-30, TimeDiff(70, 100));

  timeval tv;
  gettimeofday(&tv, nullptr);
  const int64_t wall = static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
  EXPECT_LE(TimeUTCMicros() - wall, 100000);
}

TEST(TimeUtilsTest, MonotonicReadingsNeverGoBack) {
  int64_t last = TimeNanos();
  for (int i = 0; i < 10000; ++i) {
    const int64_t now = TimeNanos();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(TimeUtilsTest, TmToSeconds) {
  struct Case {
    int year, month, day, hour, minute, second;
    int64_t expected;
  };
  // The two valid dates of 2000 lie 43200 s apart, from noon on the leap day to the next midnight.
  // 2147483648 is 2^31, one more than a signed 32-bit count can hold, and 1999-02-29 fails on the
  // month length alone.
  const Case cases[] = {
      {1970, 1, 1, 0, 0, 0, 0},
      {2000, 2, 29, 12, 0, 0, 951825600},
      {2000, 3, 1, 0, 0, 0, 951868800},
      {2100, 3, 1, 0, 0, 0, 4107542400},  // 2100 is not a leap year.
      {2038, 1, 19, 3, 14, 8, 2147483648},
      {2016, 12, 31, 23, 59, 59, 1483228799},
      {1999, 2, 29, 0, 0, 0, -1},
      {1969, 12, 31, 0, 0, 0, -1},
      {2000, 1, 1, 0, 0, 60, -1},
      {2000, 1, 1, 24, 0, 0, -1},
      {2000, 1, 1, 0, 60, 0, -1},
      {2000, 13, 1, 0, 0, 0, -1},
      {2000, 0, 1, 0, 0, 0, -1},
      {2000, 4, 31, 0, 0, 0, -1},
      {2000, 4, 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    std::tm tm = {};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    EXPECT_EQ(c.expected, TmToSeconds(tm))
        << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":"
        << c.minute << ":" << c.second;
    // timegm would normalize the rejected dates, turning month 13 into the next January, and give
    // 1969 a negative count, so only accepted dates are compared. It may also rewrite tm, so it
    // runs last.
    if (c.expected >= 0) {
      // The C library agrees on every valid date.
      EXPECT_EQ(c.expected, static_cast<int64_t>(timegm(&tm)));
    }
  }
}

TEST(TimestampWrapAroundHandlerTest, UnwrapsForwardAndBackwardAcrossTheWrap) {
  constexpr int64_t kWrap = int64_t{1} << 32;
  {
    TimestampWrapAroundHandler handler;
    EXPECT_EQ(0xFFFFFFF0, handler.Unwrap(0xFFFFFFF0));
    EXPECT_EQ(kWrap + 0x10, handler.Unwrap(0x00000010));
    // From before the wrap: not remembered.
    EXPECT_EQ(0xFFFFFFF5, handler.Unwrap(0xFFFFFFF5));
    EXPECT_EQ(kWrap + 0x20, handler.Unwrap(0x00000020));
    // A second wrap, approached in steps.
    EXPECT_EQ(kWrap + 0x70000000, handler.Unwrap(0x70000000));
    EXPECT_EQ(kWrap + 0xE0000000, handler.Unwrap(0xE0000000));
    // This step is needed: from 0xE0000000 a drop to 5 would not count as a wrap.
    EXPECT_EQ(kWrap + 0xF8000000, handler.Unwrap(0xF8000000));
    EXPECT_EQ(2 * kWrap + 5, handler.Unwrap(5));
  }
  {
    TimestampWrapAroundHandler handler;
    EXPECT_EQ(0x10, handler.Unwrap(0x10));
    // No wrap has been counted yet, so a timestamp from before the start comes out negative, here
    // -1.
    EXPECT_EQ(int64_t{0xFFFFFFFF} - kWrap, handler.Unwrap(0xFFFFFFFF));
  }
  {
    // Steps well inside the range never wrap.
    TimestampWrapAroundHandler handler;
    int64_t expected = 0;
    for (uint32_t ts = 0; ts < 0xF0000000u; ts += 0x10000000u) {
      EXPECT_EQ(expected, handler.Unwrap(ts));
      expected += 0x10000000;
    }
  }
}

class CountingListener : public TimeAdvancedListener {
 public:
  void OnTimeAdvanced() override { ++calls; }
  std::atomic<int> calls{0};
};

TEST(FakeClockTest, DrivesTimeFunctionsButNotSystemTime) {
  const int64_t system_before = SystemTimeMillis();
  {
    ScopedFakeClock clock(5 * kNumNanosecsPerSec);
    EXPECT_EQ(&clock, GetClockForTesting());
    EXPECT_EQ(5000, TimeMillis());
    EXPECT_EQ(5000000, TimeMicros());
    EXPECT_EQ(5000000000, TimeNanos());
    clock.AdvanceTimeMillis(540000);
    EXPECT_EQ(545000, TimeMillis());
    clock.AdvanceTimeMicros(1500);
    EXPECT_EQ(545001500, TimeMicros());
    EXPECT_EQ(545001, TimeMillis());
    EXPECT_EQ(545001u, Time32());
    EXPECT_EQ(546001, TimeAfter(1000));
    // In milliseconds this needs 33 bits, and the low 32, which are what Time32 keeps, are all
    // ones.
    clock.SetTimeNanos(int64_t{0x1FFFFFFFF} * kNumNanosecsPerMillisec);
    EXPECT_EQ(0xFFFFFFFFu, Time32());
    EXPECT_LT(SystemTimeMillis() - system_before, 10000);
  }
  EXPECT_EQ(nullptr, GetClockForTesting());
  EXPECT_LT(TimeMillis() - SystemTimeMillis(), 10);
}

TEST(FakeClockTest, ScopedClocksNestAndRestore) {
  ScopedFakeClock outer;
  {
    ScopedFakeClock inner(kNumNanosecsPerSec);
    EXPECT_EQ(1000, TimeMillis());
  }
  EXPECT_EQ(&outer, GetClockForTesting());
  // The inner clock's 1000 ms did not carry over. Restoring the outer clock makes the visible time
  // go back, which is refused only within a single FakeClock.
  EXPECT_EQ(0, TimeMillis());
}

TEST(FakeClockDeathTest, RefusesToGoBackwards) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeClock clock(1000);
  // Each death statement runs in a child process, so this clock still reads 1000 ns for the next
  // check, where -1 ms would lead below zero.
  EXPECT_DEATH(clock.SetTimeNanos(999), "fake time cannot go backwards");
  EXPECT_DEATH(clock.AdvanceTimeMillis(-1), "fake time cannot go backwards");
}

TEST(TimeAdvancedListenerTest, ToldOnEveryAdvanceAndClockChangeUntilRemoved) {
  CountingListener listener;
  AddTimeAdvancedListener(&listener);
  {
    ScopedFakeClock clock;  // Installing tells the listener.
    EXPECT_EQ(1, listener.calls.load());
    clock.AdvanceTimeMillis(800);
    clock.AdvanceTimeMicros(1);
    clock.SetTimeNanos(clock.TimeNanos() + 1);
    EXPECT_EQ(4, listener.calls.load());
  }  // So does removing.
  EXPECT_EQ(5, listener.calls.load());
  RemoveTimeAdvancedListener(&listener);

  // A FakeClock notifies listeners even when it is not installed, so the unchanged count shows
  // that the removal took effect.
  FakeClock detached;
  detached.AdvanceTimeMillis(1);
  EXPECT_EQ(5, listener.calls.load());
}

// Removes itself (and adds another listener) from inside its call.
class SelfRemovingListener : public TimeAdvancedListener {
 public:
  explicit SelfRemovingListener(TimeAdvancedListener* next) : next_(next) {}
  void OnTimeAdvanced() override {
    ++calls;
    RemoveTimeAdvancedListener(this);
    AddTimeAdvancedListener(next_);
  }
  int calls = 0;

 private:
  TimeAdvancedListener* const next_;
};

TEST(TimeAdvancedListenerTest, ListenersMayRegisterAndRemoveFromTheirCall) {
  CountingListener next;
  SelfRemovingListener once(&next);
  AddTimeAdvancedListener(&once);
  FakeClock clock;
  clock.AdvanceTimeMillis(1);
  clock.AdvanceTimeMillis(1);
  RemoveTimeAdvancedListener(&next);
  EXPECT_EQ(1, once.calls);
  // The second advance guarantees one call; whether the pass that adds the listener also reaches
  // it is left open.
  EXPECT_GE(next.calls.load(), 1);
}

// A waiting loop of the kind message queues run: sleeps until a due time
// taken from TimeMillis, and is woken when fake time moves.
class DueTimeWaiter : public TimeAdvancedListener {
 public:
  explicit DueTimeWaiter(int64_t due_ms) : due_ms_(due_ms) {
    // Registered before the thread starts, so no advance can slip by between its first reading and
    // its first wait.
    AddTimeAdvancedListener(this);
    thread_ = std::thread([this] {
      // Loops because a wake-up only means that time moved. The event stays set until a wait
      // consumes it, so an advance between the check and the wait still ends that wait.
      while (TimeMillis() < due_ms_)
        wake_.Wait(static_cast<int>(due_ms_ - TimeMillis()));
      fired_.Set();
    });
  }
  // Unregisters first so that no call reaches wake_ during destruction. The join returns only once
  // the loop has seen its due time.
  ~DueTimeWaiter() override {
    RemoveTimeAdvancedListener(this);
    thread_.join();
  }
  void OnTimeAdvanced() override { wake_.Set(); }
  bool WaitFired(int ms) { return fired_.Wait(ms); }

 private:
  const int64_t due_ms_;
  Event wake_{false, false};
  Event fired_{false, false};
  std::thread thread_;
};

TEST(TimeAdvancedListenerTest, LongTimerFiresAtOnceWhenFakeTimeAdvances) {
  ScopedFakeClock clock;
  const int64_t start = SystemTimeMillis();
  DueTimeWaiter waiter(540000);
  // With 1 ms left, the thread waits in real time, finds fake time unchanged and waits again.
  clock.AdvanceTimeMillis(539999);
  EXPECT_FALSE(waiter.WaitFired(20));
  clock.AdvanceTimeMillis(1);
  EXPECT_TRUE(waiter.WaitFired(5000));
  EXPECT_LT(SystemTimeMillis() - start, 5000);
}

}  // namespace
}  // namespace rtc
