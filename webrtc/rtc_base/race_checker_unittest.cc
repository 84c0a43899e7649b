/*
 * Reads the verdict of RaceCheckerScope directly, and runs the checking macro only in a death
 * test, where a race ends a child process. Events hold one thread inside the region while another
 * enters, so the overlap is arranged rather than left to scheduling.
 */
#include "webrtc/rtc_base/race_checker.h"

#include <thread>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"

namespace rtc {
namespace {

TEST(RaceCheckerTest, SameThreadMayNestAndEnterAgain) {
  RaceChecker checker;
  {
    internal::RaceCheckerScope outer(&checker);
    internal::RaceCheckerScope inner(&checker);
    EXPECT_FALSE(outer.RaceDetected());
    EXPECT_FALSE(inner.RaceDetected());
  }
  // Another thread may enter once the region is free.
  bool race = true;
  std::thread([&] {
    internal::RaceCheckerScope scope(&checker);
    race = scope.RaceDetected();
  }).join();
  EXPECT_FALSE(race);
}

TEST(RaceCheckerTest, SecondThreadInsideTheRegionIsARace) {
  RaceChecker checker;
  Event inside(false, false);
  Event leave(false, false);
  std::thread first([&] {
    internal::RaceCheckerScope scope(&checker);
    EXPECT_FALSE(scope.RaceDetected());
    inside.Set();
    leave.Wait(Event::kForever);
  });
  ASSERT_TRUE(inside.Wait(5000));
  {
    // The first scope keeps the count at 1, so this entry does not store its own thread and
    // compares against the first one's.
    internal::RaceCheckerScope second(&checker);
    EXPECT_TRUE(second.RaceDetected());
  }
  // Has to come before join(), because the first thread waits here without a time limit.
  leave.Set();
  first.join();
}

TEST(RaceCheckerDeathTest, CheckMacroStopsTheProcessOnARace) {
  // The statement starts a thread, so the child runs the test binary afresh instead of continuing
  // from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        RaceChecker checker;
        Event inside(false, false);
        std::thread first([&] {
          internal::RaceCheckerScope scope(&checker);
          inside.Set();
          Event(false, false).Wait(Event::kForever);
        });
        inside.Wait(5000);
        RTC_CHECK_RUNS_SERIALIZED(&checker);
      },
      "Check failed: !race_checker.RaceDetected\\(\\)");
}

}  // namespace
}  // namespace rtc
