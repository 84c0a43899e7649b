// The external PCM road per 10 ms of 48 kHz stereo in engine mode 16: the
// input manager's push, the stream buffer's conversion, the pump's Read, the
// publish FIFO and the recorder's read (what the transmit mixer's file
// player takes), beside a memcpy of the 1920 bytes; the pump with 1 and 17
// streams; and the longest pump frame (it holds the engine's lock for the
// whole frame) while another thread pushes.
#include <string.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/real_time_factor.h"
#include "ua/api/sdk_impl/media_input_stream_manager.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

std::vector<int16_t> Tone(size_t samples) {
  std::vector<int16_t> tone(samples);
  for (size_t i = 0; i < samples; ++i) tone[i] = static_cast<int16_t>((i * 977) % 20000 - 10000);
  return tone;
}

// No voice engine behind: init fixes the layout, the pump and the FIFO are
// driven by the benchmark itself.
struct Road {
  Road() : access(false), engine(std::make_shared<audioOutputStreamImpl>(&access)) {
    webrtc::KivGlobalConfig::SetEngineMode(16);
    engine->init(48000, 1, true);
  }
  // Opens `count` streams; false (the benchmark skipped) when one is refused.
  bool OpenStreams(benchmark::State& state, int count, int channels, std::vector<int>* handles) {
    for (int i = 0; i < count; ++i) {
      const int handle = engine->createStream(48000, channels);
      if (handle <= 0) {
        state.SkipWithError("the engine refused a stream");
        return false;
      }
      handles->push_back(handle);
    }
    return true;
  }
  TestSharedVoiceEngine access;
  std::shared_ptr<audioOutputStreamImpl> engine;
};

void BM_Memcpy1920(benchmark::State& state) {
  const std::vector<int16_t> block = Tone(960);
  std::vector<int16_t> out(960);
  for (auto _ : state) {
    memcpy(out.data(), block.data(), 1920);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_Memcpy1920);

void BM_PushToEncoderInput(benchmark::State& state) {
  Road road;
  MediaInputStreamManager manager(road.engine, nullptr);
  const int handle = manager.AddAudioStream(AudioStreamConfig{2, 48000, 1});
  manager.SetStreamVolScal(handle, 100);
  const std::vector<int16_t> block = Tone(960);
  std::vector<int16_t> played(480), captured(480);
  audioRawDataRecorder* recorder = road.engine->recorder();
  for (auto _ : state) {
    manager.PushAudioStreamData(handle, 1920, block.data());
    road.engine->Read(played.data(), 960);
    recorder->Read(captured.data(), 960);
    benchmark::DoNotOptimize(captured.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_PushToEncoderInput);

void BM_PumpRead(benchmark::State& state) {
  Road road;
  const int streams = static_cast<int>(state.range(0));
  std::vector<int> handles;
  if (!road.OpenStreams(state, streams, 1, &handles)) return;
  const std::vector<int16_t> block = Tone(480);
  // Past the streams' prebuffering, so that every Read mixes real frames.
  for (int handle : handles) {
    for (int i = 0; i < 4; ++i) road.engine->pushRawStreamData(handle, block.data(), 960, 48000, 1);
  }
  std::vector<int16_t> played(480);
  for (auto _ : state) {
    for (int handle : handles) road.engine->pushRawStreamData(handle, block.data(), 960, 48000, 1);
    road.engine->recorder()->fifo()->Clear();
    // Only the Read is timed: pausing the benchmark's own timers costs more
    // than a Read of one stream.
    const auto start = std::chrono::steady_clock::now();
    road.engine->Read(played.data(), 960);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(played.data());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}
BENCHMARK(BM_PumpRead)->Arg(1)->Arg(17)->UseManualTime();

// The longest Read of 17 streams while a second thread pushes into them as
// fast as it can: how long a push can keep the pump waiting, and back. The
// thread's context switches tell a Read that waited for a lock (a voluntary
// switch) from one the scheduler preempted (the machine's load, not ours).
// With a real-time pump (SCHED_FIFO, as the device's, one Read a
// millisecond) a pusher preempted while it holds a lock the pump wants runs
// at the pump's priority until it lets go.
void LongestPumpFrameWhilePushesRace(benchmark::State& state, bool real_time) {
  Road road;
  sched_param ordinary_param;
  int ordinary_policy;
  pthread_getschedparam(pthread_self(), &ordinary_policy, &ordinary_param);
  std::vector<int> handles;
  if (!road.OpenStreams(state, 17, 2, &handles)) return;
  std::atomic<bool> running{true};
  // Started before the pump turns real-time, so it stays ordinary.
  std::thread pusher([&] {
    const std::vector<int16_t> block = Tone(960);
    while (running) {
      for (int handle : handles) road.engine->pushRawStreamData(handle, block.data(), 1920, 48000, 2);
    }
  });
  if (real_time) {
    sched_param param;
    param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) {
      state.SkipWithError("SCHED_FIFO is not allowed here");
      running = false;
      pusher.join();
      return;
    }
  }
  std::vector<int16_t> played(480);
  double longest_us = 0, longest_waiting_us = 0, longest_preempted_us = 0;
  int64_t waiting_reads = 0;
  for (auto _ : state) {
    struct rusage before, after;
    getrusage(RUSAGE_THREAD, &before);
    const auto start = std::chrono::steady_clock::now();
    road.engine->Read(played.data(), 960);
    const auto end = std::chrono::steady_clock::now();
    getrusage(RUSAGE_THREAD, &after);
    const double us = std::chrono::duration<double, std::micro>(end - start).count();
    longest_us = std::max(longest_us, us);
    if (after.ru_nvcsw != before.ru_nvcsw) {
      ++waiting_reads;
      longest_waiting_us = std::max(longest_waiting_us, us);
    } else if (after.ru_nivcsw != before.ru_nivcsw) {
      longest_preempted_us = std::max(longest_preempted_us, us);
    }
    road.engine->recorder()->fifo()->Clear();
    if (real_time) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pthread_setschedparam(pthread_self(), ordinary_policy, &ordinary_param);
  running = false;
  pusher.join();
  state.counters["longest_frame_us"] = longest_us;
  state.counters["waiting_reads"] = static_cast<double>(waiting_reads);
  state.counters["longest_waiting_us"] = longest_waiting_us;
  state.counters["longest_preempted_us"] = longest_preempted_us;
  kiv_bench::ReportRealTimeFactor(state, 0.01);
}

void BM_LongestPumpFrameWhilePushesRace(benchmark::State& state) {
  LongestPumpFrameWhilePushesRace(state, false);
}
BENCHMARK(BM_LongestPumpFrameWhilePushesRace);

void BM_LongestRealTimePumpFrameWhilePushesRace(benchmark::State& state) {
  LongestPumpFrameWhilePushesRace(state, true);
}
BENCHMARK(BM_LongestRealTimePumpFrameWhilePushesRace)->Iterations(5000);

}  // namespace
