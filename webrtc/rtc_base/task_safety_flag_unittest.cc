#include "webrtc/rtc_base/task_safety_flag.h"

#include <atomic>
#include <memory>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

constexpr int kTimeoutMs = 5000;

// Posts closures that write into the poster itself, as an owner's posts do:
// one that ran after the poster was freed is a use after free.
class Poster {
 public:
  Poster(Thread* thread, std::atomic<int>* runs) : thread_(thread), runs_(runs) {}
  void Post(int count) {
    for (int i = 0; i < count; ++i) {
      thread_->PostTask(RTC_FROM_HERE, SafeTask(safety_.flag(), [this] {
                          ++own_runs_;
                          ++*runs_;
                        }));
    }
  }

 private:
  Thread* const thread_;
  std::atomic<int>* const runs_;
  int own_runs_ = 0;
  ScopedTaskSafety safety_;
};

// Runs everything posted to `thread` before this call.
void Flush(Thread* thread) {
  Event done(false, false);
  thread->PostTask(RTC_FROM_HERE, [&done] { done.Set(); });
  ASSERT_TRUE(done.Wait(kTimeoutMs));
}

TEST(TaskSafetyFlagTest, ClosuresOfALiveOwnerRunAndThoseOfADestroyedOneAreDropped) {
  std::unique_ptr<Thread> thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  {
    std::atomic<int> runs{0};
    Poster poster(thread.get(), &runs);
    poster.Post(20);
    Flush(thread.get());
    EXPECT_EQ(20, runs.load());
  }
  // The owner goes on its thread with its closures still queued (a blocking
  // call runs ahead of them): none of them runs afterwards.
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> runs{0};
    Poster* poster = new Poster(thread.get(), &runs);
    poster->Post(50);
    int runs_at_destruction = -1;
    thread->Invoke<void>(RTC_FROM_HERE, [&] {
      runs_at_destruction = runs.load();
      delete poster;
    });
    Flush(thread.get());
    ASSERT_EQ(runs_at_destruction, runs.load()) << "round " << round;
  }
}

}  // namespace
}  // namespace rtc
