/*
 * Checks that Mutex lets one thread in at a time, that TryLock fails instead of blocking while
 * another thread holds the lock, and that a std::condition_variable_any can release and retake it.
 */
#include "webrtc/rtc_base/mutex.h"

#include <condition_variable>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(MutexTest, SerialisesIncrementsFromManyThreads) {
  Mutex mutex;
  int counter = 0;  // Deliberately not atomic.
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        MutexLock lock(&mutex);
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // Overlapping increments could read the same value and lose one, leaving the total below 160000.
  EXPECT_EQ(8 * 20000, counter);
}

TEST(MutexTest, TryLockFailsWhileHeldAndConditionWaitReleasesIt) {
  Mutex mutex;
  std::condition_variable_any changed;
  bool done = false;
  MutexLock lock(&mutex);
  bool other_got_it = false;
  // A second thread tries the lock, because std::mutex::try_lock is undefined on the thread that
  // already owns it.
  std::thread([&] {
    if (mutex.TryLock()) {
      other_got_it = true;
      mutex.Unlock();
    }
  }).join();
  EXPECT_FALSE(other_got_it);

  std::thread other([&] {
    mutex.Lock();  // Gets it only once the wait below releases it.
    done = true;
    mutex.Unlock();
    changed.notify_one();
  });
  changed.wait(mutex, [&] { return done; });
  EXPECT_TRUE(done);
  other.join();
}

}  // namespace
}  // namespace rtc
