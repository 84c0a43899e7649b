// Post-and-run throughput of the looper while many delayed tasks wait in its
// queue (timers of signalling sessions and statistics), against an empty
// queue. Each iteration posts a batch of immediate tasks from this thread and
// waits until the looper has run the last of them.

#include <stdint.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "benchmark/benchmark.h"
#include "ua/base/looper.h"

namespace {

constexpr int kBatch = 1000;
constexpr uint32_t kOneHourMs = 3600 * 1000;

class Counter {
 public:
  void Increment() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (++count_ == target_)
      reached_.notify_one();
  }
  void WaitFor(int64_t target) {
    std::unique_lock<std::mutex> lock(mutex_);
    target_ = target;
    reached_.wait(lock, [&] { return count_ >= target_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable reached_;
  int64_t count_ = 0;
  int64_t target_ = -1;
};

class CountingTask : public Looper::Task {
 public:
  explicit CountingTask(Counter* counter) : Task("CountingTask"), counter_(counter) {}
  void Run() override { counter_->Increment(); }

 private:
  Counter* const counter_;
};

class IdleTask : public Looper::Task {
 public:
  IdleTask() : Task("IdleTimer") {}
  void Run() override {}
};

void BM_PostAndRun(benchmark::State& state) {
  Looper looper("BenchLooper");
  LooperHandle handle{&looper};
  for (int64_t i = 0; i < state.range(0); ++i)
    Looper::PostDelayed(&handle, std::make_shared<IdleTask>(), kOneHourMs + static_cast<uint32_t>(i));
  looper.Start();

  Counter counter;
  int64_t posted = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      Looper::Post(&handle, std::make_shared<CountingTask>(&counter));
    posted += kBatch;
    counter.WaitFor(posted);
  }
  state.SetItemsProcessed(posted);
  looper.Stop(true);
}
BENCHMARK(BM_PostAndRun)->Arg(0)->Arg(10000)->UseRealTime();

}  // namespace
