/*
 * Exercises Looper's ordering, removal, restart, lifetime, sleeping and trace lines with real
 * looper threads. Most tests use a fixture with a fake clock, so a delayed task becomes due only
 * when the test advances the time. Tasks record their names on the looper thread, while the test
 * thread waits for a count of names or for a marker task before it checks them. The lifetime tests
 * use loopers that delete themselves and report it through an event. The trace tests change the
 * process-wide sink list and restore it afterwards.
 */
#include "ua/base/looper.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_lines.h"
#include "ua/base/log_sink_list.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

// An upper bound: a wait ends as soon as its condition holds, so the full time is spent only when
// something fails.
constexpr int kWaitMs = 5000;

// The names of the tasks in the order they ran.
class RunLog {
 public:
  void Add(const std::string& name) { names_.Add(name); }
  bool WaitForCount(size_t count) {
    return names_.WaitForSize(count, std::chrono::milliseconds(kWaitMs));
  }
  std::vector<std::string> names() { return names_.Lines(); }

 private:
  kiv_test::RecordedLines names_;
};

// Run calls the body without checking it, so the body must not be empty.
class FunctionTask : public Looper::Task {
 public:
  FunctionTask(std::string name, std::function<void()> body)
      : Task(std::move(name)), body_(std::move(body)) {}
  void Run() override { body_(); }

 private:
  std::function<void()> body_;
};

class LooperTest : public ::testing::Test {
 protected:
  LooperTest() { handle_.looper = &looper_; }

  // The task refers to the fixture's log, so it must not run after the fixture is gone.
  std::shared_ptr<Looper::Task> Logged(const std::string& name) {
    return std::make_shared<FunctionTask>(name, [this, name] { log_.Add(name); });
  }

  // Runs a marker task and waits for it: every task due before it has run.
  void Drain() {
    // The marker is due at once and queues behind entries with the same due time, so tasks that
    // are already due run first. The looper must have been started, or the wait times out.
    rtc::Event done(false, false);
    Looper::Post(&handle_, std::make_shared<FunctionTask>("marker", [&done] { done.Set(); }));
    ASSERT_TRUE(done.Wait(kWaitMs));
  }

  // The member order matters. The clock is in place before the looper is built, and destruction
  // runs in reverse, so the looper joins its thread before the log and the clock go away.
  rtc::ScopedFakeClock clock_{1000 * rtc::kNumNanosecsPerSec};
  RunLog log_;
  Looper looper_{"LooperTest"};
  LooperHandle handle_;
};

TEST_F(LooperTest, RunsInDueTimeOrderAndPostingOrderAmongEqualDueTimes) {
  // Everything is posted before the thread starts, so the queue alone decides the order. The clock
  // stands still, which gives a, b and c the same due time.
  ASSERT_TRUE(Looper::Post(&handle_, Logged("a")));
  ASSERT_TRUE(Looper::PostDelayed(&handle_, Logged("late1"), 1000));
  ASSERT_TRUE(Looper::Post(&handle_, Logged("b")));
  ASSERT_TRUE(Looper::PostDelayed(&handle_, Logged("late2"), 1000));
  ASSERT_TRUE(Looper::PostDelayed(&handle_, Logged("middle"), 500));
  ASSERT_TRUE(Looper::Post(&handle_, Logged("c")));
  looper_.Start();

  ASSERT_TRUE(log_.WaitForCount(3));
  // This one step makes all three delayed tasks due; "middle", due at 500 ms, still runs before
  // the two due at 1000 ms although it was posted last.
  clock_.AdvanceTimeMillis(1000);
  ASSERT_TRUE(log_.WaitForCount(6));
  EXPECT_EQ(log_.names(),
            (std::vector<std::string>{"a", "b", "c", "middle", "late1", "late2"}));
}

TEST_F(LooperTest, DelayedTaskRunsWhenTheClockReachesItsDueTime) {
  looper_.Start();
  ASSERT_TRUE(Looper::PostDelayed(&handle_, Logged("timer"), 540000));
  // One millisecond short of the due time. The marker then runs without the timer, which shows
  // that the timer was held back and not merely slow.
  clock_.AdvanceTimeMillis(539999);
  Drain();
  EXPECT_TRUE(log_.names().empty());

  clock_.AdvanceTimeMillis(1);
  ASSERT_TRUE(log_.WaitForCount(1));
  EXPECT_EQ(log_.names(), std::vector<std::string>{"timer"});
}

TEST_F(LooperTest, TaskPostedFromARunningTaskRunsAfterIt) {
  looper_.Start();
  Looper::Post(&handle_, std::make_shared<FunctionTask>("outer", [this] {
                 // Posting only queues the task, even from the looper's own thread, so "outer" is
                 // logged first although it posts "inner" before it logs.
                 Looper::Post(&handle_, Logged("inner"));
                 log_.Add("outer");
               }));
  ASSERT_TRUE(log_.WaitForCount(2));
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(LooperTest, RemovesQueuedTasksByIdNameObjectAndAll) {
  // The looper is not started until the removals are done, so no task can run and leave the queue
  // by itself.
  const int64_t shared_id = Looper::NextTaskId(&handle_);
  auto first = Logged("by-id-1");
  auto second = Logged("by-id-2");
  first->id = shared_id;
  second->id = shared_id;
  auto twice = Logged("twice");
  Looper::Post(&handle_, first);
  Looper::Post(&handle_, second);
  Looper::Post(&handle_, Logged("Notify"));
  Looper::Post(&handle_, Logged("NotifyStats"));
  Looper::Post(&handle_, twice);
  // The same object now has two queue entries; Remove takes out one of them, and the other still
  // runs.
  Looper::Post(&handle_, twice);

  EXPECT_TRUE(Looper::RemoveById(&handle_, shared_id));
  EXPECT_FALSE(Looper::RemoveById(&handle_, shared_id));
  EXPECT_FALSE(Looper::RemoveById(&handle_, 12345));
  // Names match as a whole: "NotifyStats" stays queued, and the prefix "Notif" finds nothing.
  EXPECT_TRUE(Looper::RemoveByName(&handle_, "Notify"));
  EXPECT_FALSE(Looper::RemoveByName(&handle_, "Notif"));
  EXPECT_TRUE(Looper::Remove(&handle_, twice));
  EXPECT_FALSE(Looper::Remove(&handle_, Logged("never posted")));

  looper_.Start();
  ASSERT_TRUE(log_.WaitForCount(2));
  Drain();
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"NotifyStats", "twice"}));
}

TEST_F(LooperTest, ClearDropsEveryQueuedTaskAndReleasesIt) {
  bool destroyed = false;
  {
    struct Watched : FunctionTask {
      explicit Watched(bool* destroyed) : FunctionTask("watched", [] {}), destroyed_(destroyed) {}
      ~Watched() override { *destroyed_ = true; }
      bool* destroyed_;
    };
    // The queue holds the only reference to this task, so its destructor shows when the queue lets
    // go of it.
    Looper::PostDelayed(&handle_, std::make_shared<Watched>(&destroyed), 10);
  }
  Looper::Post(&handle_, Logged("dropped"));
  EXPECT_TRUE(Looper::Clear(&handle_));
  // The thread has not started yet, so the release can only have come from Clear.
  EXPECT_TRUE(destroyed);

  looper_.Start();
  // Goes past the 10 ms due time, so the delayed task would run now if it were still queued.
  clock_.AdvanceTimeMillis(100);
  Drain();
  EXPECT_TRUE(log_.names().empty());
}

TEST_F(LooperTest, LoopDropsItsReferenceOnceTheTaskHasRun) {
  looper_.Start();
  auto task = Logged("once");
  std::weak_ptr<Looper::Task> watch = task;
  // The pointer is moved, which leaves the test with nothing but the weak reference.
  Looper::Post(&handle_, std::move(task));
  ASSERT_TRUE(log_.WaitForCount(1));
  // The name is logged inside Run, while the loop still holds the task. Once the marker runs, the
  // loop has finished that round and dropped its reference.
  Drain();
  EXPECT_TRUE(watch.expired());
}

TEST_F(LooperTest, TaskIdsStartAtZeroAndCountUp) {
  // The counter starts at -1 and is incremented before it is returned.
  EXPECT_EQ(0, Looper::NextTaskId(&handle_));
  EXPECT_EQ(1, Looper::NextTaskId(&handle_));
  EXPECT_EQ(2, Looper::NextTaskId(&handle_));
}

TEST_F(LooperTest, HandleWithoutLooperOrNullTaskFails) {
  // Covers a handle without a looper, a null handle and a null task; each must fail without
  // touching a looper.
  LooperHandle empty;
  auto task = Logged("x");
  EXPECT_FALSE(Looper::Post(&empty, task));
  EXPECT_FALSE(Looper::PostDelayed(&empty, task, 10));
  EXPECT_FALSE(Looper::Remove(&empty, task));
  EXPECT_FALSE(Looper::RemoveById(&empty, 0));
  EXPECT_FALSE(Looper::RemoveByName(&empty, "x"));
  EXPECT_FALSE(Looper::Clear(&empty));
  EXPECT_EQ(-1, Looper::NextTaskId(&empty));
  EXPECT_FALSE(Looper::Post(nullptr, task));
  EXPECT_FALSE(Looper::Post(&handle_, nullptr));
  EXPECT_FALSE(Looper::Remove(&handle_, nullptr));
}

// A looper that reports each end of its loop.
class LoopEndReportingLooper : public Looper {
 public:
  explicit LoopEndReportingLooper(rtc::Event* loop_ended)
      : Looper("LoopEndReporting"), loop_ended_(loop_ended) {}

 protected:
  void OnThreadExit() override { loop_ended_->Set(); }

 private:
  rtc::Event* const loop_ended_;
};

TEST_F(LooperTest, RunsNothingAfterStopEvenWhenStartedAgain) {
  // The event resets itself after a successful wait, so each of the two waits below needs a loop
  // end of its own.
  rtc::Event loop_ended(false, false);
  LoopEndReportingLooper looper(&loop_ended);
  LooperHandle handle{&looper};
  looper.Start();
  ASSERT_TRUE(Looper::Post(&handle, Logged("before stop")));
  ASSERT_TRUE(log_.WaitForCount(1));
  looper.Stop(true);
  // No waiting time is needed: Stop has joined the thread, and OnThreadExit ran on it before it
  // ended.
  ASSERT_TRUE(loop_ended.Wait(0));
  // Post succeeds on a stopped looper, since it only queues the task; the task then stays in the
  // queue unrun.
  EXPECT_TRUE(Looper::Post(&handle, Logged("after stop")));
  looper.Start();  // A looper runs once: this loop ends at once, by itself.
  // Any task the new loop ran would have run before its end.
  ASSERT_TRUE(loop_ended.Wait(kWaitMs));
  EXPECT_EQ(log_.names(), std::vector<std::string>{"before stop"});
}

// A looper that its owner stops without waiting and forgets: it deletes
// itself on its own thread when the loop ends.
class SelfDeletingLooper : public Looper {
 public:
  SelfDeletingLooper(rtc::Event* deleted) : Looper("SelfDeleting"), deleted_(deleted) {}
  ~SelfDeletingLooper() override { deleted_->Set(); }

 protected:
  // This is the last thing the looper's thread does with the object. The looper must come from
  // new, and its thread must already be detached, which Stop does when it does not join.
  void OnThreadExit() override { delete this; }

 private:
  rtc::Event* const deleted_;
};

TEST(LooperLifetimeTest, LooperStoppedWithoutWaitingDeletesItselfOnItsThread) {
  rtc::Event deleted(false, false);
  auto* looper = new SelfDeletingLooper(&deleted);
  LooperHandle handle{looper};
  rtc::Event ran(false, false);
  looper->Start();
  Looper::Post(&handle, std::make_shared<FunctionTask>("work", [&ran] { ran.Set(); }));
  ASSERT_TRUE(ran.Wait(kWaitMs));
  // From here on the looper may already be gone, so the test uses only the event.
  looper->Stop(false);
  EXPECT_TRUE(deleted.Wait(kWaitMs));
}

// Joining is impossible from the looper's own thread: the looper lets its
// thread go instead and runs no further task.
TEST(LooperLifetimeTest, StopWithWaitFromOwnTaskDoesNotJoinItself) {
  rtc::Event deleted(false, false);
  auto* looper = new SelfDeletingLooper(&deleted);
  LooperHandle handle{looper};
  std::atomic<bool> later_ran{false};
  // Both tasks are queued before the start, so "later" is already waiting when "stopper" sets the
  // quit flag, and only that flag keeps it from running.
  Looper::Post(&handle, std::make_shared<FunctionTask>("stopper", [looper] { looper->Stop(true); }));
  Looper::Post(&handle, std::make_shared<FunctionTask>("later", [&later_ran] { later_ran = true; }));
  looper->Start();
  EXPECT_TRUE(deleted.Wait(kWaitMs));
  EXPECT_FALSE(later_ran);
}

// The posted task may run, stop its looper and let it delete itself while
// Post is still returning: Post touches nothing of the looper once the task
// is queued (the sanitizer builds see any later touch of the freed looper).
TEST(LooperLifetimeTest, TaskEndingItsLooperMayRunBeforePostReturns) {
  // The outcome depends on how the two threads interleave, so it is tried many times, with a new
  // looper and event in each round.
  for (int round = 0; round < 200; ++round) {
    rtc::Event deleted(false, false);
    auto* looper = new SelfDeletingLooper(&deleted);
    LooperHandle handle{looper};
    looper->Start();
    ASSERT_TRUE(Looper::Post(
        &handle, std::make_shared<FunctionTask>("end", [looper] { looper->Stop(false); })));
    ASSERT_TRUE(deleted.Wait(kWaitMs)) << "round " << round;
  }
}

TEST(LooperLifetimeTest, DestructorStopsARunningLooperAndDropsItsQueue) {
  rtc::ScopedFakeClock clock;
  auto looper = std::make_unique<Looper>("Destroyed");
  LooperHandle handle{looper.get()};
  looper->Start();
  // The fake clock is never advanced, so this task is never due; running it would fail the test.
  auto pending = std::make_shared<FunctionTask>("pending", [] { ADD_FAILURE(); });
  std::weak_ptr<Looper::Task> watch = pending;
  Looper::PostDelayed(&handle, std::move(pending), 1000);
  looper.reset();
  // The destructor has joined the thread and destroyed the queue, which held the last reference.
  EXPECT_TRUE(watch.expired());
}

// The times the calling thread went to sleep so far.
long VoluntarySleepsOfThisThread() {
  // Linux keeps this count per thread, so the function must run on the thread that is being
  // measured.
  std::ifstream status("/proc/thread-self/status");
  const std::string key = "voluntary_ctxt_switches:";
  // Comparing from the start of the line skips the "nonvoluntary_ctxt_switches:" entry, which
  // contains the same words. Without a matching line the result is -1, which the test rejects.
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// On the real clock: a delayed task costs its looper a wake-up for the post
// and one at the due time, not a run of 0 ms waits through its last
// millisecond.
TEST(LooperWaitTest, DelayedTaskSleepsUntilItsDueTime) {
  Looper looper("LooperWait");
  LooperHandle handle{&looper};
  looper.Start();
  for (int round = 0; round < 5; ++round) {
    long sleeps_before = -1;
    rtc::Event measured(false, false);
    // Both readings are taken inside tasks, because the count of interest is the looper thread's
    // and not the test's. The event also makes sure that a reading is stored before the test uses
    // it.
    Looper::Post(&handle, std::make_shared<FunctionTask>("before", [&] {
                   sleeps_before = VoluntarySleepsOfThisThread();
                   measured.Set();
                 }));
    ASSERT_TRUE(measured.Wait(kWaitMs));
    long sleeps_after = -1;
    Looper::PostDelayed(&handle, std::make_shared<FunctionTask>("delayed", [&] {
                          sleeps_after = VoluntarySleepsOfThisThread();
                          measured.Set();
                        }),
                        20);
    ASSERT_TRUE(measured.Wait(kWaitMs));
    ASSERT_GE(sleeps_before, 0);
    // The post, the due time and a few spare ones for a contended mutex or
    // a spurious wake-up on a busy machine.
    EXPECT_LE(sleeps_after - sleeps_before, 5) << "round " << round;
  }
}

// Collects the lines of the process-wide sink list.
class ListSink : public LogSinkList::Sink {
 public:
  // The level goes in front of the text, so one comparison covers both.
  void OnLog(int level, const std::string& text) override {
    lines_.Add(std::to_string(level) + " " + text);
  }
  std::vector<std::string> lines() { return lines_.Lines(); }

 private:
  kiv_test::RecordedLines lines_;
};

class LooperTraceTest : public LooperTest {
 protected:
  LooperTraceTest() {
    saved_level_ = LogSinkList::Instance()->min_level();
    // No owner is passed because the fixture itself keeps the sink alive and removes it before it
    // is destroyed.
    LogSinkList::Instance()->AddSink(&sink_, nullptr);
  }
  ~LooperTraceTest() override {
    // The looper is stopped here and not left to the base class, since sink_ is destroyed before
    // the base's looper_ and the thread could otherwise still deliver a line to it.
    looper_.Stop(true);
    LogSinkList::Instance()->RemoveSink(&sink_);
    LogSinkList::Instance()->set_min_level(saved_level_);
  }

  ListSink sink_;
  int saved_level_;
};

TEST_F(LooperTraceTest, WritesOneExecLinePerTaskAtLevelTwo) {
  LogSinkList::Instance()->set_min_level(2);
  looper_.Start();
  Looper::Post(&handle_, Logged("KivSDKInterfaceImpl::LeaveChannel"));
  ASSERT_TRUE(log_.WaitForCount(1));
  // A task's line is written before the task runs, so once the marker has run both lines are
  // present.
  Drain();

  std::vector<std::string> lines = sink_.lines();
  ASSERT_EQ(2u, lines.size());  // The task and the marker.
  // The leading 2 is the level added by ListSink; the source line number is matched loosely, so
  // edits to the looper do not break the test.
  const std::regex expected(
      R"(2 \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[\d+\] \(looper:\d+\): )"
      R"(exec: KivSDKInterfaceImpl::LeaveChannel\n)");
  EXPECT_TRUE(std::regex_match(lines[0], expected)) << lines[0];
}

TEST_F(LooperTraceTest, WritesNoLineAboveLevelTwoOrWhenOff) {
  // 3 is the first minimum that shuts out lines of level 2, and kLevelOff turns the list off
  // altogether.
  for (int level : {3, LogSinkList::kLevelOff}) {
    LogSinkList::Instance()->set_min_level(level);
    // In the second round the thread is still running, and Start returns without starting another.
    looper_.Start();
    Looper::Post(&handle_, Logged("quiet"));
    Drain();
  }
  EXPECT_TRUE(sink_.lines().empty());
}

}  // namespace
