/*
 * Exercises the recursive lock, the spin lock on a shared cell and the atomic operations. The lock
 * tests set threads against each other and compare the outcome with the one that mutual exclusion
 * guarantees; the atomic test runs on one thread and checks returned and stored values.
 */
#include "webrtc/rtc_base/criticalsection.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/atomicops.h"
#include "webrtc/rtc_base/event.h"

namespace rtc {
namespace {

// Enters the lock twice on one thread: clang's analysis does not model
// recursive locks, so it stays out of this function.
void CheckRecursiveAndExclusive() RTC_NO_THREAD_SAFETY_ANALYSIS {
  CriticalSection cs;
  std::atomic<bool> other_entered{false};
  Event other_waiting(false, false);
  // Declared outside the block so that the join comes after both scopes have released the lock;
  // joining inside would wait for a thread that is itself waiting for the lock.
  std::thread other;
  {
    CritScope outer(&cs);
    CritScope inner(&cs);  // Same thread: does not block.
    other = std::thread([&] {
      other_waiting.Set();
      CritScope lock(&cs);
      other_entered = true;
    });
    ASSERT_TRUE(other_waiting.Wait(5000));
    // Give the other thread a chance to (wrongly) get in.
    EXPECT_FALSE(Event(false, false).Wait(50));
    EXPECT_FALSE(other_entered.load());
    {
      // A third level is entered and left; the two outer levels still hold the lock, so the other
      // thread must stay out.
      CritScope still_inner(&cs);
    }
    EXPECT_FALSE(other_entered.load());
  }
  other.join();
  EXPECT_TRUE(other_entered.load());
}

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads) {
  CheckRecursiveAndExclusive();
}

TEST(CriticalSectionTest, SerialisesIncrementsFromManyThreads) {
  CriticalSection cs;
  int counter = 0;  // Deliberately not atomic.
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        CritScope lock(&cs);
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // Two unprotected increments that read the same old value would count once, leaving less than
  // 160000.
  EXPECT_EQ(8 * 20000, counter);
}

TEST(GlobalLockScopeTest, SerialisesAndReleases) {
  static volatile int32_t lock = 0;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        GlobalLockScope scope(&lock);
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(4 * 5000, counter);
  EXPECT_EQ(0, lock);
}

TEST(AtomicOpsTest, ReturnNewValuesAndSwapOnlyOnMatch) {
  volatile int32_t cell = 0;
  EXPECT_EQ(1, AtomicOps::Increment(&cell));
  EXPECT_EQ(0, AtomicOps::Decrement(&cell));
  EXPECT_EQ(-5, AtomicOps::Add(&cell, -5));
  AtomicOps::ReleaseStore(&cell, 7);
  EXPECT_EQ(7, AtomicOps::AcquireLoad(&cell));
  // New value first, expected value second.
  EXPECT_FALSE(AtomicOps::CompareAndSwapSucceeded(&cell, 9, 8));
  EXPECT_EQ(7, cell);
  EXPECT_TRUE(AtomicOps::CompareAndSwapSucceeded(&cell, 9, 7));
  EXPECT_EQ(9, cell);

  int a = 0;
  int b = 0;
  int* volatile pointer = nullptr;
  // Takes the expected value before the new one and returns what the cell held: null when &a goes
  // in, then &a when &b is refused.
  EXPECT_EQ(nullptr, AtomicOps::CompareAndSwapPtr(&pointer, static_cast<int*>(nullptr), &a));
  EXPECT_EQ(&a, AtomicOps::CompareAndSwapPtr(&pointer, static_cast<int*>(nullptr), &b));
  EXPECT_EQ(&a, AtomicOps::AcquireLoadPtr(&pointer));
}

}  // namespace
}  // namespace rtc
