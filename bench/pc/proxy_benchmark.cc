// A no-op call through a proxy from a thread that is not the proxy's owning
// thread, beside the bare cost of one round trip between two threads over a
// mutex and a condition variable (the floor any blocking cross-thread call
// pays). Read the proxy figure against the ping-pong of the same run.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "benchmark/benchmark.h"
#include "webrtc/api/proxy.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

class NoOpInterface : public rtc::RefCountInterface {
 public:
  virtual int Next(int value) = 0;

 protected:
  ~NoOpInterface() override = default;
};

BEGIN_PROXY_MAP(NoOp)
PROXY_METHOD1(int, Next, int)
END_PROXY_MAP()

class NoOp : public NoOpInterface {
 public:
  int Next(int value) override { return value + 1; }
};

void BM_ProxyCallFromForeignThread(benchmark::State& state) {
  std::unique_ptr<rtc::Thread> signaling = rtc::Thread::Create();
  signaling->Start();
  rtc::scoped_refptr<NoOpProxyWithInternal<NoOp>> proxy =
      NoOpProxyWithInternal<NoOp>::Create(signaling.get(), new rtc::RefCountedObject<NoOp>());
  int value = 0;
  for (auto _ : state)
    value = proxy->Next(value);
  proxy = nullptr;
  signaling->Stop();
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_ProxyCallFromForeignThread)->UseRealTime();

void BM_CondvarPingPong(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable changed;
  int turn = 0;  // 0: the benchmark's thread, 1: the partner, -1: stop
  std::thread partner([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return turn != 0; });
      if (turn < 0)
        return;
      turn = 0;
      changed.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(mutex);
    turn = 1;
    changed.notify_all();
    changed.wait(lock, [&] { return turn == 0; });
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    turn = -1;
  }
  changed.notify_all();
  partner.join();
}
BENCHMARK(BM_CondvarPingPong)->UseRealTime();

}  // namespace
}  // namespace webrtc
