/*
 * Checks the pool by recording which range each body call got and on which thread, then comparing
 * that with the expected split. Cases that build their own pool state its processor count, so the
 * thread bound does not depend on the machine; those calling pal_parallel_run share the
 * process-wide pool. Failing starts and throwing bodies exercise the paths where the caller must
 * still see every share done or receive the exception.
 */
#include "pxf/pal_thread_pool.h"

#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pxf/pxf_cpu.h"
#include "pxf/pxf_test_support.h"

namespace pxf {
namespace {

// Records every call: its range and its thread.
class RecordingLoop : public PalLoop {
 public:
  struct Call {
    PalRange range;
    std::thread::id thread;
  };
  void operator()(const PalRange& range) override {
    std::lock_guard<std::mutex> held(mutex_);
    calls_.push_back(Call{range, std::this_thread::get_id()});
  }
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> held(mutex_);
    return calls_;
  }
  // How often each index of [0, n) was covered.
  std::vector<int> Coverage(int n) {
    // Indexes are absolute, so n must reach the end of the range, as 164 does for [100, 164);
    // otherwise the increment runs past the vector.
    std::vector<int> seen(n, 0);
    for (const Call& call : calls())
      for (int i = call.range.start; i < call.range.end; ++i) ++seen[i];
    return seen;
  }
  // Counts distinct thread ids. With a dynamic split this may be below the thread count, since one
  // thread can take all the chunks before another wakes.
  int Threads() {
    std::vector<std::thread::id> ids;
    for (const Call& call : calls()) ids.push_back(call.thread);
    std::sort(ids.begin(), ids.end());
    return static_cast<int>(std::unique(ids.begin(), ids.end()) - ids.begin());
  }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
};

TEST(PalThreadPoolTest, EmptyRangeCallsNothing) {
  RecordingLoop loop;
  pal_parallel_run(PalRange{5, 5}, loop, 4, false, -1.0);
  EXPECT_TRUE(loop.calls().empty());
}

TEST(PalThreadPoolDeathTest, SingleIndexRunsOnTheCallerWithoutAPool) {
  // The threadsafe style runs the statement in a freshly executed copy of the test binary, so no
  // earlier test has created the process-wide pool there. The exit code carries the verdict back.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RecordingLoop loop;
        pal_parallel_run(PalRange{0, 1}, loop, 4, false, -1.0);
        const auto calls = loop.calls();
        const bool ok = calls.size() == 1 && calls[0].thread == std::this_thread::get_id() &&
                        calls[0].range.start == 0 && calls[0].range.end == 1 && pal_existing_pool() == nullptr;
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PalThreadPoolTest, OneThreadRunsTheWholeRangeOnTheCaller) {
  PalThreadPool pool(4);
  RecordingLoop loop;
  pool.run(PalRange{0, 10}, loop, 1, false, -1.0);
  ASSERT_EQ(1u, loop.calls().size());
  EXPECT_EQ(std::this_thread::get_id(), loop.calls()[0].thread);
  // A bound of 1 never reaches reconfigure, so no worker is made.
  EXPECT_EQ(0, pool.worker_count());
}

TEST(PalThreadPoolTest, ThreadCountIsBoundedByTheProcessors) {
  PalThreadPool pool(2);
  RecordingLoop loop;
  // The 4 requested threads are cut to the pool's 2 processors, which leaves one worker; 10
  // indexes split into [0, 5) and [5, 10).
  pool.run(PalRange{0, 10}, loop, 4, true, -1.0);
  EXPECT_EQ(2, pool.thread_count());
  EXPECT_EQ(1, pool.worker_count());
  // Worker 1 takes the second half of the static split.
  std::map<int, std::thread::id> by_start;
  for (const auto& call : loop.calls()) by_start[call.range.start] = call.thread;
  ASSERT_EQ(2u, by_start.size());
  EXPECT_EQ(std::this_thread::get_id(), by_start[0]);
  EXPECT_NE(std::this_thread::get_id(), by_start[5]);
}

TEST(PalThreadPoolTest, StaticSplitGivesEachThreadItsSlice) {
  PalThreadPool pool(8);
  RecordingLoop loop;
  pool.run(PalRange{0, 10}, loop, 3, true, -1.0);
  std::vector<std::pair<int, int>> ranges;
  std::thread::id first_thread;
  for (const auto& call : loop.calls()) {
    ranges.emplace_back(call.range.start, call.range.end);
    if (call.range.start == 0) first_thread = call.thread;
  }
  std::sort(ranges.begin(), ranges.end());
  // The boundaries are k * 10 / 3 rounded down: 0, 3, 6 and 10, so the last slice takes the extra
  // index.
  EXPECT_THAT(ranges, testing::ElementsAre(std::make_pair(0, 3), std::make_pair(3, 6), std::make_pair(6, 10)));
  EXPECT_EQ(std::this_thread::get_id(), first_thread);
  EXPECT_EQ(3, loop.Threads());
}

TEST(PalThreadPoolTest, DynamicSplitCoversEveryIndexOnce) {
  PalThreadPool pool(8);
  for (int threads : {2, 3, 4, 8}) {
    // Small sizes go one index at a time: 7 indexes with 2 threads give 7 / 8 = 0, raised to 1.
    // 4099 among 8 threads starts with 4099 / 32 = 128.
    for (int n : {2, 3, 7, 64, 1000, 4099}) {
      for (int run = 0; run < 20; ++run) {
        RecordingLoop loop;
        pool.run(PalRange{0, n}, loop, threads, false, -1.0);
        const std::vector<int> seen = loop.Coverage(n);
        ASSERT_EQ(n, std::count(seen.begin(), seen.end(), 1)) << "threads " << threads << " n " << n;
      }
    }
  }
}

TEST(PalThreadPoolTest, RangesNotStartingAtZeroAreCoveredWhereTheyLie) {
  PalThreadPool pool(4);
  for (bool static_split : {true, false}) {
    RecordingLoop loop;
    pool.run(PalRange{100, 164}, loop, 4, static_split, -1.0);
    const std::vector<int> seen = loop.Coverage(164);
    EXPECT_EQ(0, std::count(seen.begin(), seen.begin() + 100, 1));
    EXPECT_EQ(64, std::count(seen.begin() + 100, seen.end(), 1));
  }
}

// A share can be empty (2 rows among 4 threads): its worker still reports.
TEST(PalThreadPoolTest, EmptyStaticSharesNeverHangTheCaller) {
  PalThreadPool pool(4);
  for (int run = 0; run < 10000; ++run) {
    RecordingLoop loop;
    // The slices are [0, 0), [0, 1), [1, 1) and [1, 2), so the caller and worker 2 get empty ones.
    pool.run(PalRange{0, 2}, loop, 4, true, -1.0);
    const std::vector<int> seen = loop.Coverage(2);
    ASSERT_EQ(1, seen[0]);
    ASSERT_EQ(1, seen[1]);
  }
}

int FailSecondStart(pthread_t* thread, void* (*entry)(void*), void* argument) {
  // The count lasts for the whole process and fetch_add returns the old value, so just the second
  // call fails. In the pool below that is the worker with id 2.
  static std::atomic<int> starts{0};
  if (starts.fetch_add(1) == 1) return EAGAIN;
  return pthread_create(thread, nullptr, entry, argument);
}

TEST(PalThreadPoolTest, WorkerThatCouldNotStartHasItsShareRunByTheCaller) {
  PxfLogRecorder recorder;
  PalThreadPool pool(4, &FailSecondStart);
  for (bool static_split : {true, false}) {
    RecordingLoop loop;
    // In the static run the caller also executes slice 2, [6, 9); in the dynamic run the other
    // threads pick up its chunks.
    pool.run(PalRange{0, 12}, loop, 4, static_split, -1.0);
    const std::vector<int> seen = loop.Coverage(12);
    EXPECT_EQ(12, std::count(seen.begin(), seen.end(), 1));
  }
  // The failed worker stays in the list, so the second run finds three entries and starts none,
  // which leaves one log line in total.
  EXPECT_EQ(3, pool.worker_count());
  EXPECT_EQ(2, pool.started_worker_count());
  EXPECT_THAT(recorder.Matching("[PXF-PalWorkerThread:268]id 2 can not create thread, ret: "), testing::SizeIs(1));
}

class NestedLoop : public PalLoop {
 public:
  void operator()(const PalRange& range) override {
    RecordingLoop inner;
    pal_parallel_run(PalRange{0, 50}, inner, 4, false, -1.0);
    // The nested run stays on this thread.
    if (inner.Threads() == 1 && inner.calls()[0].thread == std::this_thread::get_id()) serial_ += 1;
    covered_ += range.size();
    calls_ += 1;
  }
  std::atomic<int> serial_{0};
  std::atomic<int> covered_{0};
  std::atomic<int> calls_{0};
};

TEST(PalThreadPoolTest, RunFromInsideABodyRunsSerially) {
  NestedLoop loop;
  pal_parallel_run(PalRange{0, 8}, loop, 4, true, -1.0);
  EXPECT_EQ(8, loop.covered_.load());
  // Compared with the calls made rather than with 4, since the number of slices depends on the
  // machine's processors.
  EXPECT_EQ(loop.calls_.load(), loop.serial_.load());
}

TEST(PalThreadPoolTest, FewerThreadsJoinTheSurplusWorkers) {
  PalThreadPool pool(8);
  RecordingLoop loop;
  pool.run(PalRange{0, 100}, loop, 4, false, -1.0);
  EXPECT_EQ(3, pool.worker_count());
  // The two surplus workers are stopped and joined inside run, before its job is created.
  pool.run(PalRange{0, 100}, loop, 2, false, -1.0);
  EXPECT_EQ(1, pool.worker_count());
  EXPECT_EQ(2, pool.thread_count());
}

class ThrowingLoop : public PalLoop {
 public:
  void operator()(const PalRange& range) override {
    if (range.start == 0) throw std::runtime_error("row 0");
  }
};

TEST(PalThreadPoolTest, ExceptionReachesTheCallerAndTheNextRunIsParallel) {
  ThrowingLoop throwing;
  EXPECT_THROW(pal_parallel_run(PalRange{0, 16}, throwing, 4, true, -1.0), std::runtime_error);
  RecordingLoop loop;
  // A static split gives both threads a slice, so the thread count is certain. Had the failed run
  // kept the pool, this loop would stay on one thread.
  pal_parallel_run(PalRange{0, 64}, loop, 2, true, -1.0);
  if (pxf_num_cpus() >= 2) {
    EXPECT_EQ(2, loop.Threads());
  }
  const std::vector<int> seen = loop.Coverage(64);
  EXPECT_EQ(64, std::count(seen.begin(), seen.end(), 1));
}

// A worker's exception, too, reaches the caller.
TEST(PalThreadPoolTest, ExceptionOnAWorkerReachesTheCaller) {
  class ThrowLate : public PalLoop {
   public:
    void operator()(const PalRange& range) override {
      if (range.start != 0) throw std::runtime_error("worker");
    }
  } body;
  PalThreadPool pool(2);
  // The caller's slice [0, 8) passes and worker 1 throws on [8, 16), so the exception has to cross
  // threads through the job.
  EXPECT_THROW(pool.run(PalRange{0, 16}, body, 2, true, -1.0), std::runtime_error);
}

}  // namespace
}  // namespace pxf
