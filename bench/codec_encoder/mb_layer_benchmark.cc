// The encoder's macroblock layer beside what it competes with:
//   BM_DeblockPicture1080p      DeblockPicture over a 1080p layer of mixed
//                               macroblocks at QP 28
//   BM_FfmpegLoopFilter1080p    ffmpeg's loop-filter time per picture of an
//                               x264 1080p stream at QP 28 (one thread, the
//                               decode time with the filter minus without)
//   BM_ResidualRoundTrip        forward transform, quantisation,
//                               dequantisation and reconstruction of a
//                               macroblock's 24 4x4 blocks
//   BM_MacroblockCopy           memcpy of the same macroblock's samples
//   BM_PredictMv                one partition's median prediction
//   BM_PredictionCacheCopy      memcpy of the 30-entry prediction cache

#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/common/cpu_features.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/layer_test_support.h"
#include "codec/encoder/mv_pred.h"
#include "codec/encoder/residual_kernels.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

// Measures single steps of the macroblock layer and puts a reference cost beside them: ffmpeg's
// loop filter beside the deblocking, a memcpy beside the transform chain and the vector
// prediction. The in-process cases build their input once from fixed seeds, then repeat the kernel
// in the timed loop. The ffmpeg case times whole child processes and reports a difference. kQp
// sets both the layer's QP and the dequantisation row, while the ffmpeg stream's QP is a separate
// literal that has to match it.
constexpr int kQp = 28;

uint32_t HostWord() { return WelsCpuFeatureDetect(nullptr); }

// A 1080p layer: 40 % skips, 30 % 16x16, 20 % smaller partitions, 10 %
// intra; blocky content so that the filters work.
void Fill1080pLayer(wels_test::Layer& layer) {
  std::mt19937 random(1);
  static const uint32_t kTypes[10] = {MB_TYPE_SKIP, MB_TYPE_SKIP, MB_TYPE_SKIP, MB_TYPE_SKIP, MB_TYPE_16x16,
                                      MB_TYPE_16x16, MB_TYPE_16x16, MB_TYPE_8x8, MB_TYPE_16x8, MB_TYPE_INTRA4x4};
  for (int i = 0; i < layer.cols() * layer.rows(); ++i) {
    SMB& mb = layer.mb(i);
    mb.uiMbType = kTypes[random() % 10];
    mb.uiLumaQp = mb.uiChromaQp = kQp;
    // The subtraction is unsigned and wraps, and the cast brings the sign back: a remainder of 1
    // gives 1 - 4, stored as -3. Components span -4 to 4.
    for (int b = 0; b < 16; ++b) mb.sMv[b] = {static_cast<int16_t>(random() % 9 - 4), static_cast<int16_t>(random() % 9 - 4)};
    const bool coded = mb.uiMbType != MB_TYPE_SKIP;
    // For a skip the && stops before random() is called, so its counts are 0 and the generator
    // does not advance; other types get a 1 in about a third of the blocks.
    for (int b = 0; b < 24; ++b) mb.pNonZeroCount[b] = static_cast<int8_t>(coded && random() % 3 == 0);
  }
  for (int p = 0; p < 3; ++p) {
    const int width = (p == 0 ? 16 : 8) * layer.cols(), height = (p == 0 ? 16 : 8) * layer.rows();
    // Flat 4x4 tiles at 120, 126 or 132 plus noise of 0 to 2: at x = 4, y = 0 the tile is 120 + 1
    // * 6 = 126. Rows are indexed by width, so the planes must have no padding between rows.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        layer.plane(p)[y * width + x] = static_cast<uint8_t>(120 + ((x / 4 + y / 4) % 3) * 6 + random() % 3);
  }
}

void BM_DeblockPicture1080p(benchmark::State& state) {
  // 1080 lines are 67.5 macroblocks, hence 68 rows.
  wels_test::Layer layer(120, 68, HostWord());
  Fill1080pLayer(layer);
  for (auto _ : state) {
    DeblockPicture(layer.context(), layer.layer());
    benchmark::DoNotOptimize(layer.plane(0));
  }
  state.counters["pictures_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeblockPicture1080p)->Unit(benchmark::kMillisecond);

double SecondsOf(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  kiv_test::RunTool(argv);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FfmpegLoopFilter1080p(benchmark::State& state) {
  if (!kiv_test::HaveVideoTools()) {
    state.SkipWithError("x264 or ffmpeg missing");
    return;
  }
  constexpr int kFrames = 30;
  kiv_test::ScopedTempDir dir;
  const std::string stream = kiv_test::MakeX264Stream(dir.path(), "qp28.264", "1920x1080", kFrames,
                                                      {"--qp", "28", "--preset", "fast", "--no-8x8dct"});
  if (stream.empty()) {
    state.SkipWithError("x264 failed");
    return;
  }
  const std::vector<std::string> decode = {"ffmpeg", "-v", "error", "-threads", "1", "-i", stream, "-f", "null", "-"};
  std::vector<std::string> unfiltered = decode;
  // Position 5 is just before -i. ffmpeg applies an option to the file that follows it, so the
  // switch has to precede the input to reach the decoder.
  unfiltered.insert(unfiltered.begin() + 5, {"-skip_loop_filter", "all"});
  for (auto _ : state) {
    const double with = SecondsOf(decode), without = SecondsOf(unfiltered);
    // Timing noise can make the unfiltered run the slower one, so the difference is floored at 0.
    // Runs of 0.90 s and 0.60 s would report 0.30 / 30 = 0.010 s per picture.
    state.SetIterationTime(std::max(0.0, with - without) / kFrames);
  }
}
BENCHMARK(BM_FfmpegLoopFilter1080p)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Each array holds 256 luma bytes with stride 16, then two chroma planes of 64 bytes with stride
// 8, at offsets 256 and 320. The constructor leaves rec unset.
struct Macroblock {
  alignas(32) uint8_t source[16 * 16 + 2 * 8 * 8];
  alignas(32) uint8_t pred[16 * 16 + 2 * 8 * 8];
  alignas(32) uint8_t rec[16 * 16 + 2 * 8 * 8];
  Macroblock() {
    std::mt19937 random(2);
    for (size_t i = 0; i < sizeof source; ++i) {
      source[i] = static_cast<uint8_t>(random());
      // The prediction stays within 8 of the source, modulo 256: source 100 with remainder 16
      // gives 108, source 3 with remainder 0 wraps to 251.
      pred[i] = static_cast<uint8_t>(source[i] + random() % 17 - 8);
    }
  }
};

void BM_ResidualRoundTrip(benchmark::State& state) {
  SEncoderFuncList funcs;
  memset(&funcs, 0, sizeof funcs);
  WelsInitForwardTransformFuncs(&funcs.sTransformFuncs, HostWord());
  WelsInitQuantisationFuncs(&funcs.sQuantFuncs, HostWord());
  WelsInitReconstructionFuncs(&funcs.sReconstructionFuncs, HostWord());
  Macroblock mb;
  alignas(16) int16_t ff[8], mf[8];
  for (int i = 0; i < 8; ++i) {
    // The multiplier is the inverse of the dequantisation step in 16-bit fixed point, and ff * mf
    // comes to about a third of 1 << 16. A step of 256 gives mf = 262144 / 256 = 1024 and ff =
    // 65536 / 3072 = 21. Steps of 8 or less would overflow int16_t.
    mf[i] = static_cast<int16_t>((4 << 16) / g_kDequant4x4.uiRows[kQp][i]);
    ff[i] = static_cast<int16_t>((1 << 16) / (3 * mf[i]));
  }
  alignas(32) int16_t dct[64];
  // (plane offset, stride, 8x8 areas)
  const int areas[6][2] = {{0, 16}, {8, 16}, {128, 16}, {136, 16}, {256, 8}, {320, 8}};
  for (auto _ : state) {
    // dct holds one area's four blocks and is reused for the next. Each call works on what the
    // previous one left there, so the four calls must keep this order.
    for (const auto& area : areas) {
      funcs.sTransformFuncs.pfDctFourT4(dct, mb.source + area[0], area[1], mb.pred + area[0], area[1]);
      funcs.sQuantFuncs.pfQuantFour4x4(dct, ff, mf);
      funcs.sReconstructionFuncs.pfDequantFour4x4(dct, g_kDequant4x4.uiRows[kQp]);
      funcs.sReconstructionFuncs.pfIDctFourT4Rec(mb.rec + area[0], area[1], mb.pred + area[0], area[1], dct);
    }
    benchmark::DoNotOptimize(mb.rec);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResidualRoundTrip);

void BM_MacroblockCopy(benchmark::State& state) {
  Macroblock mb;
  for (auto _ : state) {
    memcpy(mb.rec, mb.source, sizeof mb.rec);
    benchmark::DoNotOptimize(mb.rec);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MacroblockCopy);

SMvPredCache RandomCache() {
  std::mt19937 random(3);
  SMvPredCache cache;
  for (int i = 0; i < 30; ++i) {
    cache.sMvCache[i] = {static_cast<int16_t>(random() % 64 - 32), static_cast<int16_t>(random() % 64 - 32)};
    // Remainders 0 to 3 become -2 to 1, so the cache mixes negative reference indices with 0 and
    // 1.
    cache.iRefIndexCache[i] = static_cast<int8_t>(random() % 4 - 2);
  }
  return cache;
}

void BM_PredictMv(benchmark::State& state) {
  const SMvPredCache cache = RandomCache();
  int k = 0;
  for (auto _ : state) {
    SMVUnitXY mv;
    PredictMv(&cache, k, 2, 0, &mv, nullptr);
    benchmark::DoNotOptimize(mv);
    // Cycles k through 0, 4, 8 and 12, then back to 0 because 16 & 15 is 0, so the timing averages
    // four block positions.
    k = (k + 4) & 15;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PredictMv);

void BM_PredictionCacheCopy(benchmark::State& state) {
  const SMvPredCache cache = RandomCache();
  SMvPredCache copy;
  for (auto _ : state) {
    memcpy(&copy, &cache, sizeof copy);
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PredictionCacheCopy);

}  // namespace
}  // namespace wels
