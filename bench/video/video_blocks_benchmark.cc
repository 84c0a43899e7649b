/*
 * Times H.264 start-code search, RBSP parsing and an interval statistics counter, each beside a
 * simpler reference loop over the same bytes or a similar stream of samples. The four stream
 * benchmarks share one clip that is encoded on first request and then kept in memory. An empty
 * clip makes them report an error and return before timing. Unit boundaries are found ahead of the
 * timed loop for the parse and copy benchmarks, so those pay only for the work per unit.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/stats_counter.h"

namespace {

// 30 frames of 1080p from x264 (made once, at first use), as one Annex B
// stream; empty when x264 or ffmpeg is missing.
const std::vector<uint8_t>& Stream1080p() {
  // A function-local static is initialised once, even with concurrent callers. The vector is never
  // deleted, so the returned reference stays valid until exit, and each path of the lambda returns
  // a non-null pointer.
  static const std::vector<uint8_t>* stream = [] {
    auto* bytes = new std::vector<uint8_t>;
    char dir[] = "/tmp/video_blocks_bench_XXXXXX";
    // mkdtemp rewrites the X characters in place, which is why the path is a writable array. On
    // failure no file exists yet, so the empty vector is returned directly.
    if (mkdtemp(dir) == nullptr) return bytes;
    const std::string source = std::string(dir) + "/source.y4m";
    const std::string coded = std::string(dir) + "/coded.h264";
    // The `&&` makes a zero status mean that both tools succeeded. The raw intermediate takes
    // about 93 MB of temporary space: 1920 * 1080 * 3 / 2 bytes for each of 30 frames.
    const std::string make =
        "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 30 "
        "-pix_fmt yuv420p " + source + " && x264 --quiet --slices 4 --bitrate 4000 -o " + coded + " " +
        source + " 2>/dev/null";
    if (system(make.c_str()) == 0) {
      if (FILE* file = fopen(coded.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
        fclose(file);
      }
    }
    // Runs after failures too; unlinking a file that was not created only returns an error, which
    // is ignored. The directory goes last because rmdir needs it empty.
    unlink(source.c_str());
    unlink(coded.c_str());
    rmdir(dir);
    return bytes;
  }();
  return *stream;
}

// True means the caller must return at once. Calling this ahead of the loop also keeps the
// encoding out of the measured time.
bool SkipWithoutStream(benchmark::State& state) {
  if (!Stream1080p().empty()) return false;
  state.SkipWithError("x264 or ffmpeg missing");
  return true;
}

// Call it after the timed loop, when the iteration count is final.
void SetBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_H264FindNaluIndices(benchmark::State& state) {
  if (SkipWithoutStream(state)) return;
  const std::vector<uint8_t>& stream = Stream1080p();
  for (auto _ : state) {
    benchmark::DoNotOptimize(webrtc::H264FindNaluIndices(stream.data(), stream.size()));
  }
  SetBytes(state, stream.size());
}
BENCHMARK(BM_H264FindNaluIndices);

// Reference: every 01 byte found with memchr, its two bytes before tested.
void BM_MemchrStartCodeScan(benchmark::State& state) {
  if (SkipWithoutStream(state)) return;
  const std::vector<uint8_t>& stream = Stream1080p();
  for (auto _ : state) {
    size_t found = 0;
    // Starting at the third byte keeps `p[-2]` inside the buffer. For 00 00 00 01 the hit is at
    // index 3 and the bytes at 2 and 1 are zero, so it counts once.
    const uint8_t* p = stream.data() + 2;
    const uint8_t* end = stream.data() + stream.size();
    while (p < end && (p = static_cast<const uint8_t*>(memchr(p, 1, end - p))) != nullptr) {
      if (p[-1] == 0 && p[-2] == 0) ++found;
      // Steps past the hit; otherwise memchr would return the same byte forever.
      ++p;
    }
    benchmark::DoNotOptimize(found);
  }
  SetBytes(state, stream.size());
}
BENCHMARK(BM_MemchrStartCodeScan);

// Runs `per_unit` (payload, size) over every unit's payload of the stream.
template <typename PerUnit>
void OverUnits(benchmark::State& state, PerUnit per_unit) {
  if (SkipWithoutStream(state)) return;
  const std::vector<uint8_t>& stream = Stream1080p();
  const std::vector<webrtc::H264NaluIndex> units =
      webrtc::H264FindNaluIndices(stream.data(), stream.size());
  for (auto _ : state) {
    for (const webrtc::H264NaluIndex& unit : units) {
      per_unit(stream.data() + unit.payload_start_offset, unit.payload_size);
    }
  }
  // Counts the whole stream, start codes included, so the rates share one base with the scan
  // benchmarks.
  SetBytes(state, stream.size());
}

void BM_H264ParseRbsp(benchmark::State& state) {
  OverUnits(state, [](const uint8_t* payload, size_t size) {
    benchmark::DoNotOptimize(webrtc::H264ParseRbsp(payload, size));
  });
}
BENCHMARK(BM_H264ParseRbsp);

// Reference: each unit's payload copied into a new vector.
void BM_MemcpyUnits(benchmark::State& state) {
  OverUnits(state, [](const uint8_t* payload, size_t size) {
    // The vector zero-fills itself before the copy, so this reference covers an allocation and a
    // fill as well as the memcpy.
    std::vector<uint8_t> copy(size);
    memcpy(copy.data(), payload, size);
    benchmark::DoNotOptimize(copy);
  });
}
BENCHMARK(BM_MemcpyUnits);

// One sample per simulated millisecond, so an interval closes every 2000.
void BM_IntervalStatsCounterAdd(benchmark::State& state) {
  webrtc::SimulatedClock clock(1000000);
  webrtc::AverageIntervalCounter counter(&clock, nullptr, true);
  int32_t sample = 0;
  for (auto _ : state) {
    clock.AdvanceTimeMilliseconds(1);
    // The increment comes before the mask, so the samples run 1, 2, ... 255, 0, 1 and stay within
    // one byte.
    counter.Add(++sample & 0xff);
  }
  // Read once after the loop, so the cost of the final statistics is not part of the time per
  // sample.
  benchmark::DoNotOptimize(counter.GetStats());
}
BENCHMARK(BM_IntervalStatsCounterAdd);

// Reference: a relaxed atomic increment per sample.
void BM_AtomicIncrement(benchmark::State& state) {
  std::atomic<int64_t> count{0};
  // Only this thread touches the counter, so the figure is for an uncontended increment.
  for (auto _ : state) count.fetch_add(1, std::memory_order_relaxed);
  benchmark::DoNotOptimize(count.load());
}
BENCHMARK(BM_AtomicIncrement);

}  // namespace
