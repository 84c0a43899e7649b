/*
 * Drives the shared worker pool through its thread count, reference counting, task order, list
 * growth, cancellation and shutdown. Scripted tasks note their ids in a shared run order and may
 * wait at a gate, while a recording sink collects what the pool reports about them. Several tests
 * use one worker and hold it on a gated task, so that later submissions have to wait and their
 * order is certain. A test awaits a number of reports before it reads the results, and opens the
 * gate before it expects a release to finish. Each test drops its references, because the teardown
 * needs a pool that nobody holds.
 */
#include "codec/common/thread_pool.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "codec/test_support/gate.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::Gate;

// The ids of this process's threads, from /proc.
std::set<int> ThreadIds() {
  std::set<int> ids;
  DIR* tasks = opendir("/proc/self/task");
  // A failed opendir yields a null entry, so the loop ends at once and the set stays empty. The
  // entries "." and ".." convert to 0 and are left out below.
  while (struct dirent* entry = tasks != nullptr ? readdir(tasks) : nullptr) {
    if (atoi(entry->d_name) > 0) ids.insert(atoi(entry->d_name));
  }
  if (tasks != nullptr) closedir(tasks);
  return ids;
}

// The threads of |now| that |before| did not have.
std::set<int> NewThreads(const std::set<int>& now, const std::set<int>& before) {
  std::set<int> added;
  // set_difference needs both ranges sorted, which std::set guarantees.
  std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                      std::inserter(added, added.end()));
  return added;
}

// Whether every thread of |threads| is gone within ten seconds. A joined
// thread stays listed until the kernel has released it, a moment after its
// joiner went on.
bool AllEnd(const std::set<int>& threads) {
  for (int ms = 0; ms < 10000; ++ms) {
    // The difference holds those of the threads that are no longer listed. With four pool threads
    // and one still listed it has size 3, so the loop goes on; at size 4 all are gone.
    if (NewThreads(threads, ThreadIds()).size() == threads.size()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Records which tasks ran, which were cancelled, and lets a test await a
// number of reports.
class RecordingSink : public IWelsTaskSink {
 public:
  int32_t OnTaskExecuted(IWelsTask* task) override { return Note(&executed_, task); }
  int32_t OnTaskCancelled(IWelsTask* task) override { return Note(&cancelled_, task); }
  // Executed and cancelled tasks count together, so n is the number of tasks finished either way.
  // Returns at once when that many reports are already in.
  void AwaitReports(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return executed_.size() + cancelled_.size() >= n; });
  }
  // Returns a copy made under the lock, so a test can inspect it while workers still report.
  std::vector<IWelsTask*> executed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return executed_;
  }
  std::vector<IWelsTask*> cancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }

 private:
  // Reports arrive on pool threads or on the thread that releases the pool, so both lists change
  // only under the mutex that AwaitReports waits with.
  int32_t Note(std::vector<IWelsTask*>* list, IWelsTask* task) {
    std::lock_guard<std::mutex> lock(mutex_);
    list->push_back(task);
    changed_.notify_all();
    return 0;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<IWelsTask*> executed_, cancelled_;
};

// A scripted task: notes its start in a shared run order, then waits at an
// optional gate.
class ScriptedTask : public IWelsTask {
 public:
  ScriptedTask(IWelsTaskSink* sink, int id, std::vector<int>* order, std::mutex* order_mutex, Gate* gate = nullptr)
      : IWelsTask(sink), id_(id), order_(order), order_mutex_(order_mutex), gate_(gate) {}
  int32_t Execute() override {
    {
      std::lock_guard<std::mutex> lock(*order_mutex_);
      order_->push_back(id_);
    }
    // Set after the id is in the run order and before the wait: once started() is true, the task's
    // place in the order is fixed even though it still stands at the gate.
    started_.store(true);
    if (gate_ != nullptr) gate_->Wait();
    return 0;
  }
  bool started() const { return started_.load(); }

 private:
  int id_;
  std::vector<int>* order_;
  std::mutex* order_mutex_;
  Gate* gate_;
  // Atomic because a test thread polls it while a worker sets it.
  std::atomic<bool> started_{false};
};

// Owns the sink, gate and run order that the tasks share. The pool receives plain pointers to
// tasks kept here or in the test body, so a test must release the pool before these go away.
class ThreadPoolTest : public ::testing::Test {
 protected:
  // The count is process-wide and a test may have lowered it. The result 0 also shows that the
  // test left no reference behind, since a held pool would answer -1.
  void TearDown() override { EXPECT_EQ(0, CWelsThreadPool::SetThreadCount(kMaxPoolWorkers)); }

  // Holds the single worker with a task waiting at `gate_`.
  CWelsThreadPool* AcquireWithBlockedWorker() {
    EXPECT_EQ(0, CWelsThreadPool::SetThreadCount(1));
    CWelsThreadPool* pool = CWelsThreadPool::Acquire();
    EXPECT_NE(nullptr, pool);
    // The id -1 keeps the blocker apart from the tasks made by Tasks(), whose ids start at 0.
    blocker_ = std::make_unique<ScriptedTask>(&sink_, -1, &order_, &order_mutex_, &gate_);
    EXPECT_EQ(0, pool->SubmitTask(blocker_.get()));
    while (!blocker_->started()) std::this_thread::yield();
    // The only worker is now inside Execute, so whatever is submitted next stays in the waiting
    // list until the gate opens.
    return pool;
  }
  std::vector<std::unique_ptr<ScriptedTask>> Tasks(int n) {
    std::vector<std::unique_ptr<ScriptedTask>> tasks;
    for (int i = 0; i < n; ++i) tasks.push_back(std::make_unique<ScriptedTask>(&sink_, i, &order_, &order_mutex_));
    return tasks;
  }
  std::vector<int> Order() {
    std::lock_guard<std::mutex> lock(order_mutex_);
    return order_;
  }

  RecordingSink sink_;
  Gate gate_;
  std::mutex order_mutex_;
  std::vector<int> order_;
  std::unique_ptr<ScriptedTask> blocker_;
};

// Both 0 and -3 become one worker. While the pool is held, a request for 3 is refused and the
// count stays 1; the second round can set it again only because the release dropped the last
// reference.
TEST_F(ThreadPoolTest, ThreadCountTakesEffectOnlyWhileNobodyHoldsThePool) {
  for (int32_t n : {0, -3}) {
    ASSERT_EQ(0, CWelsThreadPool::SetThreadCount(n));
    EXPECT_EQ(1, CWelsThreadPool::GetThreadCount());
    CWelsThreadPool* pool = CWelsThreadPool::Acquire();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(1, pool->IdleWorkerCount());
    EXPECT_EQ(-1, CWelsThreadPool::SetThreadCount(3));
    EXPECT_EQ(1, CWelsThreadPool::GetThreadCount());
    CWelsThreadPool::Release();
  }
}

TEST_F(ThreadPoolTest, ASecondHolderSharesTheWorkersAndTheLastReleaseEndsThem) {
  // Counted by id: a thread of an earlier test may still be leaving.
  const std::set<int> before = ThreadIds();
  ASSERT_EQ(0, CWelsThreadPool::SetThreadCount(3));
  CWelsThreadPool* first = CWelsThreadPool::Acquire();
  ASSERT_NE(nullptr, first);
  const std::set<int> pool_threads = NewThreads(ThreadIds(), before);
  EXPECT_EQ(3u + 1u, pool_threads.size());  // three workers and the dispatcher
  CWelsThreadPool* second = CWelsThreadPool::Acquire();
  EXPECT_EQ(first, second);
  // The second Acquire must add no thread: the same four ids are listed as before it.
  EXPECT_EQ(pool_threads, NewThreads(ThreadIds(), before));
  EXPECT_EQ(3, second->IdleWorkerCount());
  // One of two references goes, so every thread must still be there; the next release drops the
  // other.
  CWelsThreadPool::Release();
  EXPECT_EQ(pool_threads, NewThreads(ThreadIds(), before));
  CWelsThreadPool::Release();
  EXPECT_TRUE(AllEnd(pool_threads));
}

TEST_F(ThreadPoolTest, WaitingTasksRunInSubmissionOrderAndAreNotQueuedTwice) {
  CWelsThreadPool* pool = AcquireWithBlockedWorker();
  std::vector<std::unique_ptr<ScriptedTask>> tasks = Tasks(5);
  for (auto& task : tasks) ASSERT_EQ(0, pool->SubmitTask(task.get()));
  EXPECT_EQ(5, pool->WaitingTaskCount());
  // This task is still waiting, so it is refused and the count below stays at 5.
  EXPECT_EQ(-1, pool->SubmitTask(tasks[2].get()));
  EXPECT_EQ(-1, pool->SubmitTask(nullptr));
  EXPECT_EQ(5, pool->WaitingTaskCount());
  gate_.Open();
  // Six reports: the blocker and the five waiting tasks.
  sink_.AwaitReports(6);
  EXPECT_EQ((std::vector<int>{-1, 0, 1, 2, 3, 4}), Order());
  EXPECT_EQ(6u, sink_.executed().size());
  CWelsThreadPool::Release();
}

TEST_F(ThreadPoolTest, FiftyOneWaitingTasksGrowTheListToAHundredInOrder) {
  CWelsThreadPool* pool = AcquireWithBlockedWorker();
  std::vector<std::unique_ptr<ScriptedTask>> tasks = Tasks(51);
  // Fifty tasks just fill the list's first room of 50; the next one makes it grow to 100 and must
  // keep the order of those already queued.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(0, pool->SubmitTask(tasks[i].get()));
  EXPECT_EQ(50, pool->WaitingTaskCapacity());
  ASSERT_EQ(0, pool->SubmitTask(tasks[50].get()));
  EXPECT_EQ(100, pool->WaitingTaskCapacity());
  EXPECT_EQ(51, pool->WaitingTaskCount());
  gate_.Open();
  sink_.AwaitReports(52);
  std::vector<int> expected = {-1};
  for (int i = 0; i < 51; ++i) expected.push_back(i);
  EXPECT_EQ(expected, Order());
  CWelsThreadPool::Release();
}

TEST_F(ThreadPoolTest, TheLastReleaseCancelsWaitingTasksAndAwaitsTheRunningOne) {
  CWelsThreadPool* pool = AcquireWithBlockedWorker();
  std::vector<std::unique_ptr<ScriptedTask>> tasks = Tasks(3);
  for (auto& task : tasks) ASSERT_EQ(0, pool->SubmitTask(task.get()));
  std::atomic<bool> released{false};
  // Release blocks until the running task ends, and that task waits for a gate opened further
  // down. Called on this thread it would never return.
  std::thread releaser([&] {
    CWelsThreadPool::Release();
    released.store(true);
  });
  sink_.AwaitReports(3);  // the three cancellations, while the blocker runs
  // Certain rather than a matter of timing, since the blocker cannot finish before the gate opens.
  EXPECT_FALSE(released.load());
  gate_.Open();
  releaser.join();
  std::vector<IWelsTask*> cancelled = sink_.cancelled();
  ASSERT_EQ(3u, cancelled.size());
  // Cancellations are reported in submission order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tasks[i].get(), cancelled[i]);
  EXPECT_EQ((std::vector<IWelsTask*>{blocker_.get()}), sink_.executed());
  EXPECT_EQ((std::vector<int>{-1}), Order());
}

// A holder that releases right after its last report: the worker is then
// still inside the pool's report, which the pool must outlive.
TEST_F(ThreadPoolTest, ReleasingRightAfterTheLastReportIsSafe) {
  ASSERT_EQ(0, CWelsThreadPool::SetThreadCount(2));
  for (int round = 0; round < 1000; ++round) {
    // Sink, order and tasks belong to this round. Release joins the pool's threads before they go
    // out of scope.
    RecordingSink sink;
    std::vector<int> order;
    std::mutex order_mutex;
    ScriptedTask a(&sink, 0, &order, &order_mutex), b(&sink, 1, &order, &order_mutex);
    CWelsThreadPool* pool = CWelsThreadPool::Acquire();
    ASSERT_NE(nullptr, pool);
    ASSERT_EQ(0, pool->SubmitTask(&a));
    ASSERT_EQ(0, pool->SubmitTask(&b));
    sink.AwaitReports(2);
    // Drops the only reference, so each of the 1000 rounds starts and ends a whole pool.
    CWelsThreadPool::Release();
    ASSERT_EQ(2u, sink.executed().size()) << "round " << round;
  }
}

}  // namespace
}  // namespace wels
