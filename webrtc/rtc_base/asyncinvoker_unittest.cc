/*
 * Checks the invoker against real threads: where and in what order closures run, and what
 * destruction does to those that are queued, running, posted too late or lost with their thread.
 * Blocker and the events bring a thread into a known state before the invoker is destroyed. Where
 * a closure must not have run, an empty Invoke behind it drains the thread first, so that a
 * survivor would show in the result.
 */
#include "webrtc/rtc_base/asyncinvoker.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

// Upper bound for waits that end early when a test passes; a broken one then fails instead of
// hanging.
constexpr int kTimeoutMs = 5000;

std::unique_ptr<Thread> StartedThread() {
  std::unique_ptr<Thread> thread = Thread::Create();
  EXPECT_TRUE(thread->Start());
  return thread;
}

// Occupies |thread| until Release, so that invocations queue up behind it.
class Blocker {
 public:
  // Returns only once the task is running, so whatever is posted next is certain to queue behind
  // it. The task uses |this|, so the Blocker must outlive it.
  explicit Blocker(Thread* thread) {
    thread->PostTask(RTC_FROM_HERE, [this] {
      busy_.Set();
      release_.Wait(kTimeoutMs);
    });
    EXPECT_TRUE(busy_.Wait(kTimeoutMs));
  }
  void Release() { release_.Set(); }

 private:
  Event busy_{false, false};
  Event release_{false, false};
};

TEST(AsyncInvokerTest, RunsClosuresOnTheTargetInOrderAndAfterTheirDelay) {
  // The fake clock stands still until advanced, so the 60-second closure cannot come due by
  // itself. It is installed before the thread starts.
  ScopedFakeClock clock(1000 * kNumNanosecsPerMillisec);
  auto thread = StartedThread();
  std::vector<int> order;  // Touched on |thread| only.
  bool all_on_target = true;
  Event delayed_ran(false, false);
  // Declared after the locals its closures capture, so it is destroyed before them and no closure
  // can touch a dead one.
  AsyncInvoker invoker;
  for (int i = 0; i < 3; ++i) {
    invoker.AsyncInvoke<void>(RTC_FROM_HERE, thread.get(), [&, i] {
      all_on_target = all_on_target && thread->IsCurrent();
      order.push_back(i);
    });
  }
  invoker.AsyncInvokeDelayed<void>(RTC_FROM_HERE, thread.get(), [&] {
    order.push_back(100);
    delayed_ran.Set();
  }, 60 * 1000);
  // A result is dropped.
  invoker.AsyncInvoke(RTC_FROM_HERE, thread.get(), [] { return 5; });

  EXPECT_FALSE(delayed_ran.Wait(30));
  clock.AdvanceTimeMillis(60 * 1000);
  ASSERT_TRUE(delayed_ran.Wait(kTimeoutMs));
  // The event was set after the last push_back, so reading |order| from this thread does not race
  // with it.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 100}), order);
  EXPECT_TRUE(all_on_target);
}

TEST(AsyncInvokerTest, DestroyingDropsQueuedClosuresWithoutWaiting) {
  auto thread = StartedThread();
  Blocker blocker(thread.get());
  std::atomic<int> ran{0};
  {
    AsyncInvoker invoker;
    for (int i = 0; i < 10; ++i)
      invoker.AsyncInvoke<void>(RTC_FROM_HERE, thread.get(), [&] { ++ran; });
    // Returns while |thread| is still blocked: nothing to wait for.
  }
  blocker.Release();
  // Runs behind anything still queued, so a closure that had survived would have raised |ran| by
  // now.
  thread->Invoke<void>(RTC_FROM_HERE, [] {});
  EXPECT_EQ(0, ran.load());
}

TEST(AsyncInvokerTest, DestroyingWaitsForTheRunningClosure) {
  auto thread = StartedThread();
  auto invoker = std::make_unique<AsyncInvoker>();
  Event started(false, false);
  Event finish(false, false);
  std::atomic<bool> finished{false};
  invoker->AsyncInvoke<void>(RTC_FROM_HERE, thread.get(), [&] {
    started.Set();
    finish.Wait(kTimeoutMs);
    finished = true;
  });
  // The closure must be running by now: one still queued would be dropped, and the destructor
  // would have nothing to wait for.
  ASSERT_TRUE(started.Wait(kTimeoutMs));

  Event destroyed(false, false);
  std::atomic<bool> finished_first{false};
  // Destruction blocks until |finish| is set, so it needs a thread of its own; |finished| is
  // sampled as soon as it returns.
  std::thread destroyer([&] {
    invoker.reset();
    finished_first = finished.load();
    destroyed.Set();
  });
  // A destructor that does not wait would return within this grace time.
  EXPECT_FALSE(destroyed.Wait(30));
  finish.Set();
  destroyer.join();
  EXPECT_TRUE(finished_first.load());
}

// Sets |event| when destroyed, so that a test sees a queued closure dropped.
class SetOnDestruction {
 public:
  explicit SetOnDestruction(Event* event) : event_(event) {}
  ~SetOnDestruction() { event_->Set(); }

 private:
  Event* const event_;
};

TEST(AsyncInvokerTest, InvokeDuringDestructionIsRefusedWithAWarning) {
  kiv_test::CapturingLogSink log(LS_WARNING);
  auto thread = StartedThread();
  auto other = StartedThread();
  Blocker other_blocked(other.get());
  auto invoker = std::make_unique<AsyncInvoker>();
  AsyncInvoker* raw = invoker.get();
  // Queued behind the blocker; the destructor drops it only after it has
  // marked the invoker as being destroyed.
  Event dropped(false, false);
  auto guard = std::make_shared<SetOnDestruction>(&dropped);
  // The closure holds the only reference to the guard, so |dropped| is set exactly when the
  // closure is destroyed.
  raw->AsyncInvoke<void>(RTC_FROM_HERE, other.get(), [guard = std::move(guard)] {});
  Event started(false, false);
  std::atomic<bool> late_ran{false};
  std::atomic<bool> returned{false};
  raw->AsyncInvoke<void>(RTC_FROM_HERE, thread.get(), [&] {
    started.Set();
    EXPECT_TRUE(dropped.Wait(kTimeoutMs));
    // Goes through |raw| because reset() empties the unique_ptr before it runs the destructor. The
    // object is still there, as its destructor waits for this very closure. The refused closure
    // lifts the pending count from 1 to 2 and back, and its end wakes the destructor, which must
    // then go on waiting.
    raw->AsyncInvoke<void>(RTC_FROM_HERE, other.get(), [&] { late_ran = true; });
    returned = true;
  });
  ASSERT_TRUE(started.Wait(kTimeoutMs));
  invoker.reset();
  EXPECT_TRUE(returned.load());
  other_blocked.Release();
  other->Invoke<void>(RTC_FROM_HERE, [] {});
  EXPECT_FALSE(late_ran.load());
  EXPECT_EQ(1, log.CountExact("Tried to invoke while destroying the invoker."));
}

// The invoker's destructor waits until no closure is pending, so this test would hang at the end
// of the scope if a thread that quit or was destroyed kept a closure alive.
TEST(AsyncInvokerTest, ClosuresDroppedByTheirThreadDoNotKeepTheInvokerWaiting) {
  std::atomic<int> ran{0};
  {
    AsyncInvoker invoker;
    auto quitting = StartedThread();
    quitting->Quit();
    invoker.AsyncInvoke<void>(RTC_FROM_HERE, quitting.get(), [&] { ++ran; });

    auto destroyed = Thread::Create();  // Never started: the post waits.
    invoker.AsyncInvoke<void>(RTC_FROM_HERE, destroyed.get(), [&] { ++ran; });
    invoker.AsyncInvokeDelayed<void>(RTC_FROM_HERE, destroyed.get(),
                                     [&] { ++ran; }, 10);
    // Takes one immediate and one delayed message with it, while the invoker they point to still
    // exists.
    destroyed.reset();
  }
  EXPECT_EQ(0, ran.load());
}

}  // namespace
}  // namespace rtc
