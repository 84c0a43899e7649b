// The block features of a 720p screen-content reference (the 8x8 sums of
// every position and their per-value runs) beside copying the picture:
//   BM_FrameFeatures/<form>  0 portable, 1 SSE2, 2 SSE4.1 block features of
//                            the frame, with the hash and the location fill
//   BM_CopyPicture           memcpy of the same luma plane
// Each reports the pictures per second; a form the processor lacks is
// skipped.

#include <string.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "codec/common/cpu_features.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_feature_storage.h"

namespace wels {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

void BM_FrameFeatures(benchmark::State& state) {
  const uint32_t needed[3] = {0, CPU_FEATURE_SSE2, CPU_FEATURE_SSE2 | CPU_FEATURE_SSE41};
  const uint32_t word = needed[state.range(0)];
  if ((WelsCpuFeatureDetect(nullptr) & word) != word) {
    state.SkipWithError("the processor lacks this form");
    return;
  }
  CMemoryAlign memory(16);
  SPicture* picture = AllocPicture(&memory, kWidth, kHeight, false, kScreenFeatureMode, false);
  // Text-like content: runs of two levels.
  uint32_t seed = 1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (x % 6 == 0) seed = seed * 1664525u + 1013904223u;
      picture->pData[0][y * picture->iLineSize[0] + x] = (seed >> 28) < 3 ? 30 : 230;
    }
  std::vector<uint16_t> features((kWidth - 8) * (kHeight - 8));
  SScreenFeatureKernels kernels = {};
  WelsInitScreenFeatureFuncs(&kernels, true, word);
  picture->pScreenBlockFeatureStorage->pFeatureOfBlock = features.data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(WelsCalculateFeatureOfFrame(&kernels, picture, picture->pScreenBlockFeatureStorage));
  }
  state.SetItemsProcessed(state.iterations());
  FreePicture(&memory, &picture);
}
BENCHMARK(BM_FrameFeatures)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CopyPicture(benchmark::State& state) {
  std::vector<uint8_t> from(kWidth * kHeight, 7), to(kWidth * kHeight);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wels
