/*
 * Runs real threads against the lock to check that readers overlap and that writers keep out both
 * readers and each other. Events with timeouts put the two readers in order, and the scoped
 * holders release the lock at the end of their block.
 */
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"

namespace webrtc {
namespace {

TEST(RWLockWrapperTest, ReadersShareWritersExclude) {
  std::unique_ptr<RWLockWrapper> lock(RWLockWrapper::CreateRWLock());
  ASSERT_TRUE(lock);

  // Two readers hold the lock at the same time.
  rtc::Event first_reading(false, false);
  rtc::Event second_done(false, false);
  std::thread first([&] {
    ReadLockScoped read(*lock);
    first_reading.Set();
    // The first reader keeps its lock until the second has one too. If reads were exclusive, this
    // wait would run out after 5 s.
    EXPECT_TRUE(second_done.Wait(5000));
  });
  ASSERT_TRUE(first_reading.Wait(5000));
  std::thread second([&] {
    ReadLockScoped read(*lock);
    second_done.Set();
  });
  second.join();
  first.join();

  // A writer waits for the reader to leave.
  std::atomic<bool> written{false};
  std::thread writer;
  {
    ReadLockScoped read(*lock);
    writer = std::thread([&] {
      WriteLockScoped write(*lock);
      written = true;
    });
    // Nothing signals this event, so the wait is a plain 50 ms pause in which the writer can try
    // to get in.
    EXPECT_FALSE(rtc::Event(false, false).Wait(50));
    EXPECT_FALSE(written.load());
  }
  // Must follow the end of the block above: while the read lock is held the writer cannot finish,
  // and join would not return.
  writer.join();
  EXPECT_TRUE(written.load());
}

TEST(RWLockWrapperTest, WritersSerialise) {
  std::unique_ptr<RWLockWrapper> lock(RWLockWrapper::CreateRWLock());
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        WriteLockScoped write(*lock);
        // A plain int, guarded by the write lock alone; overlapping writers could lose increments.
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(40000, counter);
}

}  // namespace
}  // namespace webrtc
