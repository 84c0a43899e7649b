// The accompaniment's road per minute of file: 60 s of 44.1 kHz stereo read
// in 100 ms pieces by the sending thread and pushed into a stream of the
// external PCM stream object, which converts it to 48 kHz mono, drained by
// the pump on the benchmark's thread; CPU of the whole process. Beside it,
// sox converting a 60 s WAV of the same layout to 48 kHz mono raw.
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/real_time_factor.h"
#include "ua/api/audio_module/audio_accompaniment.h"
#include "ua/api/audio_module/scripted_audio_file_decoder.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

constexpr int kFileSeconds = 60;

void BM_AccompanimentMinute(benchmark::State& state) {
  webrtc::KivGlobalConfig::SetEngineMode(16);
  TestSharedVoiceEngine access(false);
  audioOutputStreamImpl streams(&access);
  streams.init(48000, 1, true);
  std::vector<int16_t> frame(480);
  for (auto _ : state) {
    auto script = std::make_shared<DecoderScript>();
    script->info = {2, 16, 44100};
    script->pieces = kFileSeconds * 10;
    Accompaniment accompaniment(&streams, nullptr, nullptr, 1, false,
                                ScriptedAudioFileDecoder::Factory(script));
    accompaniment.StartAudioMixingInternal("minute.wav", false, false, 1);
    // The pump drains as fast as the stream is fed, resting while it finds
    // silence so that its own spinning is not counted; the file's end is
    // its rewind.
    for (bool ended = false; !ended;) {
      streams.Read(frame.data(), frame.size() * 2);
      if (frame[240] == 0) usleep(1000);
      rtc::MutexLock hold(&script->mutex);
      ended = script->rewinds > 0;
    }
    accompaniment.StopAudioMixingInternal();
  }
  kiv_bench::ReportRealTimeFactor(state, kFileSeconds);
}
BENCHMARK(BM_AccompanimentMinute)->MeasureProcessCPUTime()->Iterations(1);

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_SoxMinute(benchmark::State& state) {
  char dir[] = "/tmp/accompaniment_benchXXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string in = std::string(dir) + "/in.wav", out = std::string(dir) + "/out.raw";
  const std::string make = "sox -n -r 44100 -c 2 -b 16 " + in + " synth " +
                           std::to_string(kFileSeconds) + " sine 1000";
  const std::string convert = "sox " + in + " -r 48000 -c 1 " + out;
  if (system(make.c_str()) != 0) {
    state.SkipWithError("sox is missing");
    return;
  }
  for (auto _ : state) {
    const double before = ChildrenCpuSeconds();
    if (system(convert.c_str()) != 0) state.SkipWithError("sox failed");
    state.SetIterationTime(ChildrenCpuSeconds() - before);
  }
  kiv_bench::ReportRealTimeFactor(state, kFileSeconds);
  unlink(in.c_str());
  unlink(out.c_str());
  rmdir(dir);
}
BENCHMARK(BM_SoxMinute)->UseManualTime()->Iterations(1);

}  // namespace
