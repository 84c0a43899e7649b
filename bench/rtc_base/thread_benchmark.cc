// Cross-thread PostTask throughput and Invoke round-trip latency of
// rtc::Thread.

#include <memory>
#include <thread>

#include "benchmark/benchmark.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/thread.h"

namespace {

std::unique_ptr<rtc::Thread> StartedThread() {
  std::unique_ptr<rtc::Thread> thread = rtc::Thread::Create();
  thread->Start();
  return thread;
}

// Batches of tasks posted from the benchmark's thread; the batch's last task
// signals the poster.
void BM_PostTaskCrossThread(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  auto thread = StartedThread();
  rtc::Event batch_done(false, false);
  int counter = 0;  // Touched on |thread| only.
  for (auto _ : state) {
    for (int i = 0; i < batch - 1; ++i)
      thread->PostTask(RTC_FROM_HERE, [&counter] { ++counter; });
    thread->PostTask(RTC_FROM_HERE, [&] {
      ++counter;
      batch_done.Set();
    });
    batch_done.Wait(rtc::Event::kForever);
  }
  thread->Stop();
  state.SetItemsProcessed(state.iterations() * batch);
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_PostTaskCrossThread)->Arg(1)->Arg(1000)->UseRealTime();

// One blocking Invoke per iteration from a thread that has a Thread object.
void BM_InvokeRoundTrip(benchmark::State& state) {
  auto thread = StartedThread();
  rtc::ThreadManager::Instance()->WrapCurrentThread();
  int value = 0;
  for (auto _ : state)
    value = thread->Invoke<int>(RTC_FROM_HERE, [value] { return value + 1; });
  thread->Stop();
  rtc::ThreadManager::Instance()->UnwrapCurrentThread();
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_InvokeRoundTrip)->UseRealTime();

// The same from a thread without a Thread object (not the main thread, which
// gets one on demand): every call sets up and tears down a temporary one.
void BM_InvokeRoundTripFromForeignThread(benchmark::State& state) {
  auto thread = StartedThread();
  int value = 0;
  std::thread foreign([&] {
    for (auto _ : state)
      value = thread->Invoke<int>(RTC_FROM_HERE, [value] { return value + 1; });
  });
  foreign.join();
  thread->Stop();
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_InvokeRoundTripFromForeignThread)->UseRealTime();

}  // namespace
