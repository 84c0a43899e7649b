#include <stdio.h>

#include <string>

#include "benchmark/benchmark.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_serialize/log_file_writer.h"
#include "webrtc/rtc_base/event_tracer.h"

namespace {

const std::string kLine =
    "[2024-05-07 09:03:12.123] [4242] [INFO] (rtp_sender.cc:120): packet 123456 ssrc 42424\n";

void BM_LogFileWriterLine(benchmark::State& state) {
  kiv_test::ScopedTempDir dir("kiv_bench_writer_");
  LogFileWriter writer(dir.path());
  for (auto _ : state) writer.OnLogMessage(kLine);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFileWriterLine);

// The reference: the same line appended and flushed by stdio alone.
void BM_FwriteFflushLine(benchmark::State& state) {
  kiv_test::ScopedTempDir dir("kiv_bench_fwrite_");
  FILE* file = fopen(dir.File("plain.log").c_str(), "ae");
  for (auto _ : state) {
    fwrite(kLine.data(), 1, kLine.size(), file);
    fflush(file);
  }
  fclose(file);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FwriteFflushLine);

// What a trace point does: ask for its category, add the event when on.
void TracePoint() {
  const unsigned char* enabled = webrtc::EventTracer::GetCategoryEnabled("webrtc");
  if (*enabled != 0) {
    webrtc::EventTracer::AddTraceEvent('X', enabled, "bench", 0, 0, nullptr, nullptr, nullptr, 0);
  }
}

__attribute__((noinline)) void EmptyCall() { benchmark::ClobberMemory(); }

void BM_EmptyCall(benchmark::State& state) {
  for (auto _ : state) EmptyCall();
}
BENCHMARK(BM_EmptyCall);

void BM_TracePointNoTracer(benchmark::State& state) {
  for (auto _ : state) TracePoint();
}
BENCHMARK(BM_TracePointNoTracer);

void BM_TracePointCaptureOff(benchmark::State& state) {
  rtc::tracing::InstallInternalTracer();
  for (auto _ : state) TracePoint();
  rtc::tracing::RemoveInternalTracer();
}
BENCHMARK(BM_TracePointCaptureOff);

void BM_TracePointCaptureOn(benchmark::State& state) {
  kiv_test::ScopedTempDir dir("kiv_bench_trace_");
  rtc::tracing::InstallInternalTracer();
  rtc::tracing::StartTraceCaptureToPath(dir.File("trace.json").c_str());
  for (auto _ : state) TracePoint();
  rtc::tracing::StopTraceCapture();
  rtc::tracing::RemoveInternalTracer();
}
BENCHMARK(BM_TracePointCaptureOn)->Iterations(200000);

}  // namespace
