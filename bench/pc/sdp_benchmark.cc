// SDP parse plus write of a typical 4 KB offer, in MB/s, beside two
// references measured in the same run: a plain line splitter over the same
// text, and aiortc.sdp's parse of it timed by /usr/bin/python3. The
// counters vs_line_splitter and vs_aiortc are our speed divided by theirs.

#include <stdio.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "benchmark/benchmark.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/pc/webrtcsdp.h"

namespace {

std::string ReadFixture(const std::string& name) {
  std::ifstream file(kiv_test::FixturePath(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// aiortc's offer with further copies of its video section (new mids) to
// at least 4 KB, as an offer with several video streams is.
std::string TypicalOffer() {
  static const std::string offer = [] {
    std::string text = ReadFixture("sdp/aiortc_offer.sdp");
    const std::string video = text.substr(text.find("m=video"));
    for (int mid = 2; text.size() < 4096; ++mid) {
      std::string copy = video;
      copy.replace(copy.find("a=mid:1"), 7, "a=mid:" + std::to_string(mid));
      text += copy;
    }
    return text;
  }();
  return offer;
}

size_t SplitLines(const std::string& text) {
  size_t lines = 0;
  for (size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos;
       pos = end + 1) {
    benchmark::DoNotOptimize(text.data() + pos);
    ++lines;
  }
  return lines;
}

template <typename Step>
double MegabytesPerSecond(const std::string& text, Step step) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  size_t rounds = 0;
  while (Clock::now() - start < std::chrono::milliseconds(300)) {
    step();
    ++rounds;
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  return rounds * text.size() / seconds / 1e6;
}

// MB/s of aiortc.sdp.SessionDescription.parse on |path|; 0 when python3
// or aiortc cannot run.
double AiortcMegabytesPerSecond(const std::string& text) {
  const kiv_test::ScopedTempDir dir("kiv_sdp_benchmark_");
  const std::string path = dir.Write("offer.sdp", text);
  const char* script =
      "import sys, time\n"
      "from aiortc.sdp import SessionDescription\n"
      "text = open(sys.argv[1], newline='').read()\n"
      "start = time.perf_counter(); rounds = 0\n"
      "while time.perf_counter() - start < 0.5:\n"
      "    SessionDescription.parse(text); rounds += 1\n"
      "print(rounds * len(text) / (time.perf_counter() - start) / 1e6)\n";
  const std::string script_path = dir.Write("aiortc_parse.py", script);
  FILE* pipe = popen(("/usr/bin/python3 " + script_path + " " + path).c_str(),
                     "r");
  double mbps = 0;
  if (pipe) {
    if (fscanf(pipe, "%lf", &mbps) != 1) mbps = 0;
    pclose(pipe);
  }
  return mbps;
}

void ParseAndWrite(const std::string& text) {
  auto jdesc = webrtc::CreateSessionDescription("offer", text, nullptr);
  std::string written;
  jdesc->ToString(&written);
  benchmark::DoNotOptimize(written);
}

void BM_SdpParseAndWrite(benchmark::State& state) {
  const std::string text = TypicalOffer();
  if (!webrtc::CreateSessionDescription("offer", text, nullptr)) {
    state.SkipWithError("the offer does not read");
    return;
  }
  for (auto _ : state) ParseAndWrite(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          text.size());
  const double ours = MegabytesPerSecond(text, [&] { ParseAndWrite(text); });
  const double splitter =
      MegabytesPerSecond(text, [&] { benchmark::DoNotOptimize(SplitLines(text)); });
  const double aiortc = AiortcMegabytesPerSecond(text);
  state.counters["sdp_bytes"] = text.size();
  state.counters["MBps"] = ours;
  state.counters["line_splitter_MBps"] = splitter;
  state.counters["aiortc_MBps"] = aiortc;
  state.counters["vs_line_splitter"] = ours / splitter;
  state.counters["vs_aiortc"] = aiortc > 0 ? ours / aiortc : 0;
}
BENCHMARK(BM_SdpParseAndWrite)->Iterations(2000);

void BM_PlainLineSplitter(benchmark::State& state) {
  const std::string text = TypicalOffer();
  for (auto _ : state) benchmark::DoNotOptimize(SplitLines(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          text.size());
}
BENCHMARK(BM_PlainLineSplitter);

}  // namespace
