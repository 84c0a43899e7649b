/*
 * Measures how fast compressLogFile packs a synthetic log of about 5 MB, with the zip program at
 * level 6 as the reference. Both benchmarks read the same file, which the first caller of LogPath
 * creates, and both delete their archive outside the timed part so that each iteration starts
 * without one.
 */
#include <stdio.h>

#include <fstream>
#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/log_file_compressor.h"

namespace {

constexpr size_t kLogBytes = 5 * 1000 * 1000;

// A 5 MB session-log-like file, made once.
const std::string& LogPath() {
  static kiv_test::ScopedTempDir dir;
  static const std::string path = [] {
    std::string file = dir.File("VideoConf_2024-05-07-09-03-12000_bench.log");
    // The fixed seed gives the same text in every run, which keeps results comparable.
    std::mt19937 random(5);
    std::ofstream out(file, std::ios::binary);
    size_t written = 0;
    for (int line = 0; written < kLogBytes; ++line) {
      std::string text = "[2024-05-07 09:03:12." + std::to_string(line % 1000) +
                         "] (rtp_sender.cc:120): packet " +
                         std::to_string(random()) + " ssrc " +
                         std::to_string(random() % 100000) + "\n";
      out << text;
      written += text.size();
    }
    // The stream is flushed and closed as the lambda returns, so the file is complete before any
    // benchmark reads it.
    return file;
  }();
  return path;
}

void BM_CompressLogFile(benchmark::State& state) {
  const std::string& log = LogPath();
  std::string zip_name, zip_path;
  for (auto _ : state) {
    if (compressLogFile(log, "bench", &zip_name, &zip_path, 0) != 0) {
      state.SkipWithError("compression failed");
      break;
    }
    state.PauseTiming();
    remove(zip_path.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kLogBytes);
}

void BM_Zip6(benchmark::State& state) {
  const std::string& log = LogPath();
  std::string zip = log + ".ref.zip";
  for (auto _ : state) {
    kiv_test::ChildProcess tool({"zip", "-6", "-q", "-j", zip, log});
    if (tool.Wait(60000) != 0) {
      state.SkipWithError("zip failed");
      break;
    }
    // Left in place, the archive would be updated by the next zip call instead of created afresh.
    state.PauseTiming();
    remove(zip.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kLogBytes);
}

BENCHMARK(BM_CompressLogFile)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time, because zip works in a child process whose CPU time is not this thread's.
BENCHMARK(BM_Zip6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
