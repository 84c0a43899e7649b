/*
 * Checks TaskQueue from the poster's side: thread and order of execution, delays under a fake and
 * a real clock, task ownership, and a full wake-up pipe. A test posts from its own thread, then
 * synchronises through an Event or Drain before it reads what the tasks recorded. Closures capture
 * locals by reference, so each test declares its queue after the clock, events and logs they use;
 * the queue is then destroyed first, while those are still valid.
 */
#include "webrtc/rtc_base/task_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace rtc {
namespace {

constexpr int kWaitMs = 5000;

// Names of the tasks in the order they ran.
class RunLog {
 public:
  void Add(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.push_back(name);
  }
  // Returns a copy made under the lock, so the caller can read it while the queue's thread goes on
  // adding.
  std::vector<std::string> names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> names_;
};

// Records whether it ran and whether it was deleted.
class WatchedTask : public QueuedTask {
 public:
  WatchedTask(bool result, std::atomic<bool>* ran, std::atomic<bool>* deleted)
      : result_(result), ran_(ran), deleted_(deleted) {}
  // The flag lives outside the task so that it can be read after the deletion; it must outlive the
  // task.
  ~WatchedTask() override { *deleted_ = true; }
  bool Run() override {
    *ran_ = true;
    return result_;
  }

 private:
  const bool result_;
  std::atomic<bool>* const ran_;
  std::atomic<bool>* const deleted_;
};

// Runs a marker task and waits for it: every task queued before it has run.
void Drain(TaskQueue* queue) {
  Event done(false, false);
  queue->PostTask([&done] { done.Set(); });
  // A failure here returns from Drain only; the calling test goes on. Timers not yet due are not
  // waited for.
  ASSERT_TRUE(done.Wait(kWaitMs));
}

TEST(TaskQueueTest, RunsTasksOnItsOwnThreadInPostingOrder) {
  RunLog log;
  std::atomic<bool> on_queue{true};
  TaskQueue queue("TaskQueueTest");
  EXPECT_EQ(nullptr, TaskQueue::Current());
  EXPECT_FALSE(queue.IsCurrent());
  for (int i = 0; i < 100; ++i) {
    queue.PostTask([&, i] {
      // ANDing with the old value makes one wrong thread stick as false. The separate load and
      // store are enough because the tasks run one at a time.
      on_queue = on_queue && TaskQueue::Current() == &queue && queue.IsCurrent();
      log.Add(std::to_string(i));
    });
  }
  Drain(&queue);
  std::vector<std::string> names = log.names();
  ASSERT_EQ(100u, names.size());
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(std::to_string(i), names[i]);
  EXPECT_TRUE(on_queue);
}

TEST(TaskQueueTest, TimersPostedOnTheQueueRunInDueOrderThenPostingOrder) {
  ScopedFakeClock clock(1000 * kNumNanosecsPerSec);
  RunLog log;
  Event posted(false, false);
  TaskQueue queue("TaskQueueTest");
  queue.PostTask([&] {
    queue.PostDelayedTask([&] { log.Add("b"); }, 20);
    queue.PostDelayedTask([&] { log.Add("a"); }, 10);
    queue.PostDelayedTask([&] { log.Add("c"); }, 20);
    queue.PostTask([&] { log.Add("now"); });
    posted.Set();
  });
  // The clock must not move before the timers are posted, or their delays would count from the
  // later time.
  ASSERT_TRUE(posted.Wait(kWaitMs));
  Drain(&queue);
  EXPECT_EQ(log.names(), std::vector<std::string>{"now"});

  // One step makes all three due: "a" (10 ms) goes first though posted second, while "b" and "c"
  // tie at 20 ms and keep their posting order.
  clock.AdvanceTimeMillis(20);
  Drain(&queue);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"now", "a", "b", "c"}));
}

TEST(TaskQueueTest, LongTimerRunsAsSoonAsTheClockReachesIt) {
  ScopedFakeClock clock(1000 * kNumNanosecsPerSec);
  Event ran(false, false);
  TaskQueue queue("TaskQueueTest");
  queue.PostDelayedTask([&ran] { ran.Set(); }, 540000);
  clock.AdvanceTimeMillis(539999);
  // Gives the queue's thread a turn at 539999 ms, so that the check below does not pass merely
  // because the thread lagged.
  Drain(&queue);
  EXPECT_FALSE(ran.Wait(0));
  clock.AdvanceTimeMillis(1);
  EXPECT_TRUE(ran.Wait(kWaitMs));
}

// A delayed task posted from another thread keeps its delay from the post,
// however late the queue's thread takes it.
TEST(TaskQueueTest, DelayCountsFromThePostEvenWhenTheQueueIsBusy) {
  struct Case {
    int64_t busy_ms;
    int64_t still_waiting_ms;  // After the queue frees up; -1: runs at once.
  } cases[] = {{30, 70}, {150, -1}};
  for (const Case& c : cases) {
    ScopedFakeClock clock(1000 * kNumNanosecsPerSec);
    Event release(false, false);
    Event ran(false, false);
    TaskQueue queue("TaskQueueTest");
    // Holds the queue's thread, so the delayed task posted next cannot be taken up before the
    // clock has moved.
    queue.PostTask([&release] { release.Wait(kWaitMs); });
    queue.PostDelayedTask([&ran] { ran.Set(); }, 100);
    clock.AdvanceTimeMillis(c.busy_ms);
    release.Set();
    if (c.still_waiting_ms < 0) {
      EXPECT_TRUE(ran.Wait(kWaitMs)) << c.busy_ms;
      continue;
    }
    // For the 30 ms case this reaches 30 + 69 = 99 ms after the post, and the last step reaches
    // 100. A delay counted from the pickup would end at 130 ms or later, and the final wait would
    // fail.
    clock.AdvanceTimeMillis(c.still_waiting_ms - 1);
    Drain(&queue);
    EXPECT_FALSE(ran.Wait(0)) << c.busy_ms;
    clock.AdvanceTimeMillis(1);
    EXPECT_TRUE(ran.Wait(kWaitMs)) << c.busy_ms;
  }
}

TEST(TaskQueueTest, DelayedTaskRunsInRealTime) {
  Event ran(false, false);
  TaskQueue queue("TaskQueueTest");
  // Read before the post, so the measured span cannot come out shorter than the delay. There is no
  // upper bound, since scheduling may add any amount.
  const int64_t start = TimeMillis();
  queue.PostDelayedTask([&ran] { ran.Set(); }, 20);
  ASSERT_TRUE(ran.Wait(kWaitMs));
  EXPECT_GE(TimeMillis() - start, 20);
}

TEST(TaskQueueTest, TaskThatTakesOverItsLifetimeIsNotDeleted) {
  std::atomic<bool> ran{false}, deleted{false};
  auto* task = new WatchedTask(false, &ran, &deleted);
  {
    TaskQueue queue("TaskQueueTest");
    queue.PostTask(std::unique_ptr<QueuedTask>(task));
    // The task must have run before the queue goes, because the destructor deletes tasks that have
    // not.
    Drain(&queue);
  }
  // Checked after the queue is gone, so a deletion during its destruction would show too. The test
  // still owns the task through the raw pointer and frees it itself.
  EXPECT_TRUE(ran);
  EXPECT_FALSE(deleted);
  delete task;
}

TEST(TaskQueueTest, DestructionDeletesTimersNotYetDueWithoutRunningThem) {
  ScopedFakeClock clock(1000 * kNumNanosecsPerSec);
  std::atomic<bool> ran_outside{false}, deleted_outside{false};
  std::atomic<bool> ran_inside{false}, deleted_inside{false};
  {
    TaskQueue queue("TaskQueueTest");
    queue.PostDelayedTask(std::make_unique<WatchedTask>(true, &ran_outside, &deleted_outside),
                          1000);
    queue.PostTask([&] {
      queue.PostDelayedTask(std::make_unique<WatchedTask>(true, &ran_inside, &deleted_inside),
                            1000);
    });
    // Ensures that the inner post has happened; otherwise its closure could be dropped unrun and
    // the inside task would never exist. The fake clock stays still, so neither timer comes due.
    Drain(&queue);
    EXPECT_FALSE(deleted_outside);
    EXPECT_FALSE(deleted_inside);
  }
  EXPECT_FALSE(ran_outside);
  EXPECT_TRUE(deleted_outside);
  EXPECT_FALSE(ran_inside);
  EXPECT_TRUE(deleted_inside);
}

// With the wake-up pipe full, each further post from another thread is
// dropped with a warning; every task that got its byte still runs, and the
// destructor waits for room for its quit byte.
TEST(TaskQueueTest, DropsTasksThatFindTheWakeUpPipeFull) {
  kiv_test::CapturingLogSink log(LS_WARNING);
  std::atomic<int> ran{0};
  std::atomic<int> deleted{0};
  struct CountedTask : QueuedTask {
    CountedTask(std::atomic<int>* ran, std::atomic<int>* deleted) : ran_(ran), deleted_(deleted) {}
    ~CountedTask() override { ++*deleted_; }
    bool Run() override {
      ++*ran_;
      return true;
    }
    std::atomic<int>* ran_;
    std::atomic<int>* deleted_;
  };

  // The pipe's capacity, read from a pipe made the same way.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
  close(fds[0]);
  close(fds[1]);
  // fcntl returns -1 on failure, which would make the counts below meaningless.
  ASSERT_GT(capacity, 0);
  const int posts = capacity + 100;

  {
    Event release(false, false);
    Event blocking(false, false);
    TaskQueue queue("TaskQueueTest");
    queue.PostTask([&] {
      blocking.Set();
      // No byte is read while this waits, so the pipe can fill up. The posting loop has to finish
      // within kWaitMs, or the queue would start making room.
      release.Wait(kWaitMs);
    });
    ASSERT_TRUE(blocking.Wait(kWaitMs));  // Its byte is read: the pipe is empty.
    for (int i = 0; i < posts; ++i)
      queue.PostTask(std::make_unique<CountedTask>(&ran, &deleted));
    release.Set();
  }
  // Read once the destructor has returned, when the counts are final. With a capacity of 65536,
  // 65636 tasks are posted and deleted, 65536 run and 100 warnings are logged.
  EXPECT_EQ(posts, deleted.load());
  EXPECT_EQ(capacity, ran.load());
  EXPECT_EQ(posts - capacity, log.CountExact("Failed to queue task."));
}

}  // namespace
}  // namespace rtc
