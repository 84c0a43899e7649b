// The external PCM road per 10 ms of 48 kHz stereo in engine mode 16: the
// input manager's push, the stream buffer's conversion, the pump's Read, the
// publish FIFO and the recorder's read (what the transmit mixer's file
// player takes), beside a memcpy of the 1920 bytes; the pump with 1 and 17
// streams; and the longest pump frame (it holds the engine's lock for the
// whole frame) while another thread pushes.
#include <string.h>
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

// Per-frame times of a timed section, in microseconds: median, p99 and max.
class FrameTimes {
 public:
  explicit FrameTimes(size_t expected) { times_us_.reserve(expected); }
  void Add(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    times_us_.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  void Report(benchmark::State& state) {
    if (times_us_.empty()) return;
    std::sort(times_us_.begin(), times_us_.end());
    const auto at = [this](double share) {
      return times_us_[std::min(times_us_.size() - 1, static_cast<size_t>(share * times_us_.size()))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = times_us_.back();
  }

 private:
  std::vector<double> times_us_;
};

constexpr int kFrameIterations = 20000;

// The reference for the pump's frame times: the bare copy of its frame (10 ms
// of 48 kHz mono), timed the same way.
void BM_MemcpyPumpFrameTimes(benchmark::State& state) {
  const std::vector<int16_t> block = Tone(480);
  std::vector<int16_t> out(480);
  FrameTimes times(kFrameIterations);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    memcpy(out.data(), block.data(), 960);
    benchmark::ClobberMemory();
    times.Add(start, std::chrono::steady_clock::now());
  }
  times.Report(state);
}
BENCHMARK(BM_MemcpyPumpFrameTimes)->Iterations(kFrameIterations);

// The pump's Read of 17 stereo streams while 0, 1 or 8 threads push into
// all of them as fast as they can (several pushers share each stream, so
// they also wait for one another): the pump takes no lock a pusher holds, so
// its frame time should not grow with the pushers beyond what the machine's
// load takes. The pump's voluntary context switches count the Reads that
// waited for something; the involuntary ones the Reads the scheduler
// preempted (the machine's load, not ours).
void BM_PumpFrameTimesWhilePushersRace(benchmark::State& state) {
  Road road;
  std::vector<int> handles;
  if (!road.OpenStreams(state, 17, 2, &handles)) return;
  const std::vector<int16_t> block = Tone(960);
  // Past the prebuffering, so that every Read mixes real frames.
  for (int handle : handles) {
    for (int i = 0; i < 4; ++i) road.engine->pushRawStreamData(handle, block.data(), 1920, 48000, 2);
  }
  std::atomic<bool> running{true};
  std::atomic<int64_t> pushes{0};
  std::vector<std::thread> pushers;
  for (int64_t i = 0; i < state.range(0); ++i) {
    pushers.emplace_back([&] {
      int64_t accepted = 0;
      while (running) {
        for (int handle : handles)
          accepted += road.engine->pushRawStreamData(handle, block.data(), 1920, 48000, 2) == 0;
      }
      pushes += accepted;
    });
  }
  std::vector<int16_t> played(480);
  FrameTimes times(kFrameIterations);
  int64_t waiting_reads = 0, preempted_reads = 0;
  for (auto _ : state) {
    struct rusage before, after;
    getrusage(RUSAGE_THREAD, &before);
    const auto start = std::chrono::steady_clock::now();
    road.engine->Read(played.data(), 960);
    const auto end = std::chrono::steady_clock::now();
    getrusage(RUSAGE_THREAD, &after);
    times.Add(start, end);
    waiting_reads += after.ru_nvcsw != before.ru_nvcsw;
    preempted_reads += after.ru_nivcsw != before.ru_nivcsw;
    road.engine->recorder()->fifo()->Clear();
  }
  running = false;
  for (std::thread& pusher : pushers) pusher.join();
  times.Report(state);
  state.counters["waiting_reads"] = static_cast<double>(waiting_reads);
  state.counters["preempted_reads"] = static_cast<double>(preempted_reads);
  state.counters["accepted_pushes"] = static_cast<double>(pushes.load());
}
BENCHMARK(BM_PumpFrameTimesWhilePushersRace)
    ->Arg(0)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(kFrameIterations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
