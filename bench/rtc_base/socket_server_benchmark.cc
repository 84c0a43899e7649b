// Wake-up latency of the socket servers: how long a WakeUp from one thread
// takes to end a Wait on another, and the cost of a wake-up that is already
// pending when the wait starts.

#include <atomic>
#include <memory>
#include <thread>

#include "benchmark/benchmark.h"
#include "webrtc/rtc_base/nullsocketserver.h"
#include "webrtc/rtc_base/physicalsocketserver.h"

namespace {

enum ServerKind { kEpoll = 0, kSelect = 1, kNull = 2 };

std::unique_ptr<rtc::SocketServer> MakeServer(int64_t kind) {
  switch (kind) {
    case kEpoll:
      return std::make_unique<rtc::PhysicalSocketServer>(true);
    case kSelect:
      return std::make_unique<rtc::PhysicalSocketServer>(false);
    default:
      return std::make_unique<rtc::NullSocketServer>();
  }
}

const char* KindName(int64_t kind) {
  return kind == kEpoll ? "epoll" : kind == kSelect ? "select" : "null";
}

// One iteration: WakeUp on this thread, then spin until the waiting thread
// has come out of Wait.
void BM_CrossThreadWakeUp(benchmark::State& state) {
  std::unique_ptr<rtc::SocketServer> ss = MakeServer(state.range(0));
  std::atomic<int64_t> returns(0);
  std::atomic<bool> stop(false);
  std::thread waiter([&] {
    while (!stop.load(std::memory_order_acquire)) {
      ss->Wait(rtc::SocketServer::kForever, true);
      returns.fetch_add(1, std::memory_order_release);
    }
  });
  for (auto _ : state) {
    const int64_t before = returns.load(std::memory_order_acquire);
    ss->WakeUp();
    while (returns.load(std::memory_order_acquire) == before)
      std::this_thread::yield();
  }
  stop.store(true, std::memory_order_release);
  ss->WakeUp();
  waiter.join();
  state.SetLabel(KindName(state.range(0)));
}
BENCHMARK(BM_CrossThreadWakeUp)->Arg(kEpoll)->Arg(kSelect)->Arg(kNull)
    ->UseRealTime();

// One iteration: WakeUp, then a Wait on the same thread that returns at
// once (the pipe write, the wait and the drain).
void BM_PendingWakeUp(benchmark::State& state) {
  std::unique_ptr<rtc::SocketServer> ss = MakeServer(state.range(0));
  for (auto _ : state) {
    ss->WakeUp();
    ss->Wait(rtc::SocketServer::kForever, true);
  }
  state.SetLabel(KindName(state.range(0)));
}
BENCHMARK(BM_PendingWakeUp)->Arg(kEpoll)->Arg(kSelect)->Arg(kNull);

}  // namespace
