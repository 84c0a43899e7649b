// Throughput of the compact JSON reader and writer on a signalling-sized
// message: an answer with an SDP text, candidates and stream descriptions.

#include <string>

#include "benchmark/benchmark.h"
#include "ua/base/jtree.h"

namespace {

// Times parsing and writing of one JSON message and reports bytes per second. MakeMessage joins
// the text by hand, and both benchmarks start from it. The parser builds and frees a tree on each
// pass, while the writer parses once before its loop and then writes the same tree again and
// again. The parse rate counts input bytes, the write rate those of the written text.
std::string MakeMessage() {
  std::string sdp;
  for (int i = 0; i < 40; ++i)
    sdp += "a=rtpmap:" + std::to_string(96 + i) + " H264/90000\\r\\n";
  std::string text = R"({"method":"answer","transaction":"Qx8f/2Lk+9aZ","code":0,)";
  text += R"("jsep":{"type":"answer","sdp":")" + sdp + R"("},"candidates":[)";
  for (int i = 0; i < 24; ++i) {
    // A comma goes before each element but the first, as JSON allows none after the last.
    if (i)
      text += ",";
    text += R"({"sdpMid":"video","sdpMLineIndex":1,"port":)" +
            std::to_string(40000 + i) + R"(,"priority":2130706431.5,)"
            R"("address":"127.0.0.)" + std::to_string(i) + R"(","relay":false})";
  }
  text += R"(],"streams":[)";
  for (int i = 0; i < 8; ++i) {
    if (i)
      text += ",";
    text += R"({"uid":"user-)" + std::to_string(i) +
            R"(","audio":true,"video":{"width":1280,"height":720,"fps":30}})";
  }
  return text + "]}";
}

void BM_JTreeParse(benchmark::State& state) {
  const std::string text = MakeMessage();
  for (auto _ : state) {
    JTreeValue* tree = jtree_parse(text.c_str());
    if (!tree) {
      state.SkipWithError("parse failed");
      return;
    }
    benchmark::DoNotOptimize(tree);
    // Freed inside the loop, so the figure includes the release and memory does not grow with the
    // iterations.
    jtree_free(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JTreeParse);

void BM_JTreeWrite(benchmark::State& state) {
  const std::string text = MakeMessage();
  JTreeValue* tree = jtree_parse(text.c_str());
  if (!tree) {
    state.SkipWithError("parse failed");
    return;
  }
  size_t written_size = 0;
  for (auto _ : state) {
    char* written = jtree_write(tree);
    benchmark::DoNotOptimize(written);
    // The last pass's length stands for all passes, since the tree does not change between them.
    written_size = std::char_traits<char>::length(written);
    jtree_free_text(written);
  }
  jtree_free(tree);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(written_size));
}
BENCHMARK(BM_JTreeWrite);

}  // namespace
