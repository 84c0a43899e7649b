/*
 * Times the aligned allocator, the trace path and the start-code search, each beside a plain
 * library counterpart (malloc, snprintf, memchr), and the parsing of one SPS or PPS. The two
 * stream scans share one stream that is encoded on first use, while ParseSet encodes a single
 * frame of its own. Without the encoding tools these three report an error and the others still
 * run.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/common/memory_align.h"
#include "codec/common/trace.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/nal_parsing.h"
#include "codec/decoder/test_decoder.h"
#include "codec/decoder/x264_stream.h"

namespace wels {
namespace {

void AllocAlignedFree(benchmark::State& state) {
  CMemoryAlign memory(16);
  const uint32_t len = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    void* p = memory.AllocAligned(len, "bench");
    benchmark::DoNotOptimize(p);
    memory.FreeAligned(p, "bench");
  }
}
BENCHMARK(AllocAlignedFree)->Arg(64)->Arg(4096)->Arg(3 << 20);

void MallocFree(benchmark::State& state) {
  const size_t len = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = malloc(len);
    // Makes p observable; otherwise the compiler may remove the malloc and free pair altogether.
    benchmark::DoNotOptimize(p);
    free(p);
  }
}
BENCHMARK(MallocFree)->Arg(64)->Arg(4096)->Arg(3 << 20);

void NoSink(void*, int, const char* text) { benchmark::DoNotOptimize(text); }

void TraceLine(benchmark::State& state) {
  WelsTrace trace;
  trace.SetTraceCallback(NoSink);
  const int32_t level = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    WelsLogPrint(trace.log_context(), level, "frame %d of %s at %f", 42, "layer", 33.3);
  }
  // Picked from the argument alone, not from whether NoSink was called, so the text relies on the
  // trace's default level.
  state.SetLabel(level > WELS_LOG_WARNING ? "dropped (info at level 2)" : "delivered (warning)");
}
BENCHMARK(TraceLine)->Arg(WELS_LOG_INFO)->Arg(WELS_LOG_WARNING);

void Snprintf1024(benchmark::State& state) {
  char text[1024];
  for (auto _ : state) {
    snprintf(text, sizeof(text), "[OpenH264] this = 0x%p, Warning:frame %d of %s at %f", &state, 42, "layer", 33.3);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(Snprintf1024);

// A 1080p x264 stream made at start, once.
const std::vector<uint8_t>& Stream1080p() {
  // An empty vector is kept too when the tools are missing, so callers must test for it. The
  // vector is never freed, which leaves no destructor to run at exit.
  static const std::vector<uint8_t>* bytes = [] {
    auto* out = new std::vector<uint8_t>;
    if (!wels_test::HaveTools()) return out;
    wels_test::X264Stream stream("--bframes 0 --preset ultrafast", "1920x1080", 30);
    *out = stream.bytes();
    return out;
  }();
  return *bytes;
}

void FindNalStartOverStream(benchmark::State& state) {
  const std::vector<uint8_t>& stream = Stream1080p();
  if (stream.empty()) return state.SkipWithError("x264 or ffmpeg missing");
  for (auto _ : state) {
    int32_t offset = 0, units = 0;
    const uint8_t* p = stream.data();
    const uint8_t* end = p + stream.size();
    while ((p = FindNalStart(p, static_cast<int32_t>(end - p), &offset)) != nullptr) ++units;
    benchmark::DoNotOptimize(units);
  }
  state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(FindNalStartOverStream);

void MemchrOverStream(benchmark::State& state) {
  const std::vector<uint8_t>& stream = Stream1080p();
  if (stream.empty()) return state.SkipWithError("x264 or ffmpeg missing");
  for (auto _ : state) {
    int32_t ones = 0;
    const uint8_t* p = stream.data();
    const uint8_t* end = p + stream.size();
    while ((p = static_cast<const uint8_t*>(memchr(p, 1, end - p))) != nullptr) {
      ++ones;
      // Steps past the match, or memchr would find the same byte again. After a match on the last
      // byte the length is 0, memchr returns null and the loop ends.
      ++p;
    }
    benchmark::DoNotOptimize(ones);
  }
  state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(MemchrOverStream);

// Parses the stream's first SPS (type 7) or PPS (type 8) into a decoder.
void ParseSet(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  wels_test::X264Stream stream("--bframes 0", "1920x1080", 1);
  stream.Split();
  const wels_test::Nal* sps = stream.First(7);
  const wels_test::Nal* set = stream.First(type);
  if (sps == nullptr || set == nullptr) return state.SkipWithError("x264 or ffmpeg missing");
  wels_test::TestDecoder decoder;
  // A PPS names the SPS it depends on, so the SPS goes in first. With type 7 the loop parses again
  // a set that was already fed.
  decoder.Feed(sps->Unit());
  std::vector<uint8_t> rbsp = set->rbsp;
  // ParseNonVclNal is called directly in the loop, not through Feed, so the unit type has to be
  // put in the context by hand.
  decoder.ctx()->sCurNalHead.eNalUnitType = type;
  const int32_t len = static_cast<int32_t>(rbsp.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseNonVclNal(decoder.ctx(), rbsp.data(), len, rbsp.data(), len));
  }
  state.SetLabel(type == 7 ? "ParseSps" : "ParsePps");
}
BENCHMARK(ParseSet)->Arg(7)->Arg(8);

}  // namespace
}  // namespace wels
