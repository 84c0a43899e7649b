// An audio device event from the SDK core's observer call to its decision
// on the looper (copied, posted, handed to the statistics and decided),
// beside a bare Looper::Post of an empty task; a thousand of each per
// iteration, awaited behind a last task.
#include <future>
#include <memory>

#include <benchmark/benchmark.h>

#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_reports.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/base/looper.h"

namespace {

constexpr int kEvents = 1000;

// Waits until everything posted to `handle` before has run.
void Drain(const LooperHandle* handle) {
  std::promise<void> done;
  PostNamedTask(handle, "bench::Drain", [&] { done.set_value(); });
  done.get_future().wait();
}

struct Bench {
  Bench() : looper("KivRTCSDKLooper") {
    looper.Start();
    handle.looper = &looper;
  }
  ~Bench() { looper.Stop(true); }
  Looper looper;
  LooperHandle handle;
};

void BM_AudioDeviceEventToDecision(benchmark::State& state) {
  Bench bench;
  StatsReport report;
  SdkReports reports(&bench.handle, nullptr, &report, nullptr);
  AudioDeviceEventInfo event;
  event.eventType = 2;
  event.audioMode = 1;
  event.status = -1;
  event.errorCode = 2;
  event.recordPortName = "nexo_device";
  for (auto _ : state) {
    for (int i = 0; i < kEvents; ++i) reports.OnCollectAudioDeviceEvent(event);
    Drain(&bench.handle);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_AudioDeviceEventToDecision)->UseRealTime();

void BM_BareLooperPost(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    for (int i = 0; i < kEvents; ++i) {
      Looper::Post(&bench.handle, Looper::ClosureTask::Make("bench::Empty", [] {}));
    }
    Drain(&bench.handle);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BareLooperPost)->UseRealTime();

}  // namespace
