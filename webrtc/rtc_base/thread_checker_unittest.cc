/*
 * Checks which thread a ThreadChecker binds to and when the binding moves, by asking from the
 * test's own thread and from a short-lived second one. Counter shows the intended use, a guarded
 * member reached through RTC_DCHECK_RUN_ON.
 */
#include "webrtc/rtc_base/thread_checker.h"

#include <thread>

#include "gtest/gtest.h"

namespace rtc {
namespace {

bool IsCurrentOnOtherThread(const ThreadChecker& checker) {
  // Starts as true so that an expected false can only be the checker's own answer.
  bool current = true;
  std::thread other([&] { current = checker.IsCurrent(); });
  other.join();
  return current;
}

TEST(ThreadCheckerTest, TheFirstThreadThatAsksOwnsIt) {
  ThreadChecker checker;
  EXPECT_TRUE(checker.IsCurrent());
  EXPECT_TRUE(checker.IsCurrent());
  EXPECT_FALSE(IsCurrentOnOtherThread(checker));
}

TEST(ThreadCheckerTest, AnotherThreadMayOwnItFromTheStart) {
  ThreadChecker checker;
  EXPECT_TRUE(IsCurrentOnOtherThread(checker));
  EXPECT_FALSE(checker.IsCurrent());
}

TEST(ThreadCheckerTest, DetachHandsItToTheNextThreadThatAsks) {
  ThreadChecker checker;
  EXPECT_TRUE(checker.IsCurrent());
  // Without this the test's thread would stay the owner and the next query would give false.
  checker.Detach();
  EXPECT_TRUE(IsCurrentOnOtherThread(checker));
  EXPECT_FALSE(checker.IsCurrent());
}

class Counter {
 public:
  void Add() {
    RTC_DCHECK_RUN_ON(&checker_);
    ++count_;
  }
  int count() {
    RTC_DCHECK_RUN_ON(&checker_);
    return count_;
  }

 private:
  ThreadChecker checker_;
  int count_ RTC_GUARDED_BY(checker_) = 0;
};

TEST(ThreadCheckerTest, RunOnAllowsTheOwningThread) {
  Counter counter;
  counter.Add();
  counter.Add();
  EXPECT_EQ(2, counter.count());
}

}  // namespace
}  // namespace rtc
