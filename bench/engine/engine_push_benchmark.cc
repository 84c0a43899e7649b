// PushExternalVideoFrame through a real engine into the camera queue of a
// service process (the engine tests' stand-in, which takes each frame from
// the queue when its push command arrives). Reports frames per second and
// the CPU time of this process (the caller and the library's threads) per
// frame; a push that finds the queue full is retried and counted.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/engine/fake_core_service_control.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"

namespace {

class JoinObserver : public KivRTCEngineEventHandler {
 public:
  void OnJoinChannelResult(int32_t code) override {
    code_ = code;
    answered_ = true;
  }
  bool WaitJoined() {
    for (int i = 0; i < 500 && !answered_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return answered_ && code_ == 0;
  }

 private:
  std::atomic<bool> answered_{false};
  std::atomic<int32_t> code_{-1};
};

double ProcessCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_PushExternalVideoFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  JoinObserver observer;
  // Declared before the engine: its logs go when the engine has gone.
  const kiv_test::ScopedTempDir logs("kiv_engine_push_benchmark_");
  auto* engine = static_cast<KivRTCEngineImpl*>(CreateKivRTCEngineInstance(
      &observer, 44000, 44400, logs.path().c_str(), KIV_FAKE_SERVICE_DIR, false));
  if (engine == nullptr) {
    state.SkipWithError("no engine");
    return;
  }
  engine->SendJsonMessage(kFakeServiceControl,
                          "{\"op\": \"set\", \"frames\": \"drop\", \"report\": false}");
  engine->SetExternalVideoSource(true, false, 0, 2);
  KivRTCAuthInfo auth = {};
  auth.channel_id = "bench";
  auth.user_id = "bench-user";
  auth.app_id = "bench-app";
  auth.nonce = "n";
  auth.token = "t";
  engine->JoinChannel(auth, KivRTCJoinConfig{});
  if (!observer.WaitJoined()) {
    state.SkipWithError("join not answered");
    engine->Release();
    return;
  }

  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 3 / 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
  KivRTCVideoFrame frame = {};
  frame.format = 1;
  frame.data = bytes.data();
  frame.data_length = bytes.size();
  frame.stride_y = width;
  frame.stride_u = frame.stride_v = width / 2;
  frame.width = width;
  frame.height = height;

  // Two rounds through the ring first, so that every slot's pages are mapped
  // in both processes before the timing starts.
  for (int i = 0; i < 64; ++i) {
    while (engine->PushExternalVideoFrame(&frame, 0) != 0) std::this_thread::yield();
  }
  uint64_t full = 0;
  const double cpu_start = ProcessCpuSeconds();
  for (auto _ : state) {
    while (engine->PushExternalVideoFrame(&frame, 0) != 0) {
      ++full;
      std::this_thread::yield();
    }
    ++frame.timestamp;
  }
  const double cpu_seconds = ProcessCpuSeconds() - cpu_start;
  const double frames = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["cpu_us_per_frame"] = cpu_seconds * 1e6 / frames;
  state.counters["full_retries"] = static_cast<double>(full);
  engine->Release();
}

BENCHMARK(BM_PushExternalVideoFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
