// The whole-sample searches and the refinements on random pictures: random
// blocks, predictors, candidates, thresholds, windows, patterns, line
// search forms and refinement depths, and the feature search over the
// reference's block features. The reference is a tight allocation with the picture
// buffers' 32-sample padding, so any read outside it is caught; the result
// stays within the window plus the patterns' last steps.

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/integer_search.h"
#include "codec/encoder/mb_kernel_test_support.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/sub_pel_search.h"

// The statics are set up by the first input and reused by later ones; pictures, block and settings
// are made anew each time. Choices are drawn from the input in program order, so adding, removing
// or moving a draw changes what saved inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wels;
  constexpr int32_t kPicture = 64, kPad = 32, kStride = kPicture + 2 * kPad, kSpan = 4 * 130;
  static SEncoderFuncList funcs;
  static std::vector<uint16_t> costs;
  static CMemoryAlign memory(16);
  static SScreenBlockFeatureStorage storage;
  static std::vector<uint16_t> features((kPicture - 8) * (kPicture - 8));
  // The empty cost table marks the first run. It is filled inside this branch, so the set-up
  // happens once per process.
  if (costs.empty()) {
    RequestScreenBlockFeatureStorage(&memory, kPicture, kPicture, kScreenFeatureMode, &storage);
    wels_test::InstallMacroblockKernels(&funcs);
    WelsInitMcFuncs(&funcs.sMcFuncs, WelsCpuFeatureDetect(nullptr));
    funcs.pfCheckDirectionalMv = CheckDirectionalMvFalse;
    WelsInitScreenFeatureFuncs(&funcs.sScreenFeatureFuncs, true, WelsCpuFeatureDetect(nullptr));
    // One row of 1041 entries for each of the 52 QPs, covering differences from -520 to 520
    // quarter samples.
    costs.resize(52 * (2 * kSpan + 1));
    WelsMvdCostInit(costs.data(), 2 * kSpan + 1);
  }
  FuzzedDataProvider in(data, size);
  std::vector<uint8_t> ref(kStride * kStride), cur(kStride * kStride);
  // An odd value makes the reference a smooth ramp, 3 per column and 5 per row modulo 256; an even
  // one makes it noise taken from the input.
  const uint8_t smooth = in.ConsumeIntegral<uint8_t>();
  // The pictures use up to two input bytes for each of 16384 samples. When the data runs out,
  // FuzzedDataProvider returns the lowest value of a range, so short inputs still run, with zero
  // samples and the first choice everywhere after.
  for (size_t i = 0; i < ref.size(); ++i) {
    ref[i] = smooth & 1 ? static_cast<uint8_t>((i % kStride) * 3 + (i / kStride) * 5) : in.ConsumeIntegral<uint8_t>();
    cur[i] = in.ConsumeIntegral<uint8_t>();
  }
  const uint8_t block_size = in.ConsumeIntegralInRange<uint8_t>(0, BLOCK_SIZE_ALL - 1);
  const int32_t w = kBlockWidth[block_size], h = kBlockHeight[block_size];
  // Partitions sit at multiples of their size, as the 16-wide kernels'
  // aligned source rows need.
  const int32_t bx = w * in.ConsumeIntegralInRange<int32_t>(0, (kPicture - w) / w);
  // The highest multiple still leaves the block inside the picture: a height of 8 allows 0 to 7,
  // so the last position is 56.
  const int32_t by = h * in.ConsumeIntegralInRange<int32_t>(0, (kPicture - h) / h);
  const int32_t col = bx / 16, row = by / 16, mbs = kPicture / 16;
  const int32_t range = in.ConsumeIntegralInRange<int32_t>(1, 64);

  SWelsSvcCodingParam param;
  memset(&param, 0, sizeof param);
  param.iSubPelRefine = in.ConsumeIntegralInRange<int32_t>(0, 7);
  param.bThoroughMe = in.ConsumeBool();
  SDqLayer layer;
  memset(&layer, 0, sizeof layer);
  layer.iEncStride[0] = layer.iCsStride[0] = kStride;
  // The slice and its scratch buffer outlive the input, so the window, the candidates and the
  // block copy flag are assigned again below before the search runs.
  static SSlice slice;
  alignas(16) static uint8_t scratch[2560];
  slice.sMbCacheInfo.pBufferInterPredMe = scratch;
  // The window of the block's macroblock, as the macroblock set-up makes it.
  slice.sMvMin = SMVUnitXY{static_cast<int16_t>(std::max(-range, -16 * (col + 1))),
                           static_cast<int16_t>(std::max(-range, -16 * (row + 1)))};
  // For column 3 of 4 and a range of 64 the window runs from -64 to 16. The block can thus leave
  // the picture by about a macroblock, which leaves part of the 32-sample padding for the last
  // search steps and the refinements.
  slice.sMvMax = SMVUnitXY{static_cast<int16_t>(std::min(range, 16 * (mbs - col))),
                           static_cast<int16_t>(std::min(range, 16 * (mbs - row)))};
  // Candidates reach up to 400 either way, far beyond the window, so the search also has to cope
  // with starting points it may not use.
  slice.uiMvCandidateNum = in.ConsumeIntegralInRange<uint8_t>(0, 6);
  for (int32_t i = 0; i < slice.uiMvCandidateNum; ++i)
    slice.sMvCandidates[i] = SMVUnitXY{in.ConsumeIntegralInRange<int16_t>(-400, 400),
                                       in.ConsumeIntegralInRange<int16_t>(-400, 400)};
  // The form is drawn only on a processor with SSE4.1. Elsewhere no value is consumed here, so the
  // same input can lead to other choices further down.
  const bool sse41 = (WelsCpuFeatureDetect(nullptr) & CPU_FEATURE_SSE41) != 0 && in.ConsumeBool();
  funcs.pfEightPositionSad[0] = sse41 ? WelsSadRow8Positions8x8_sse41 : nullptr;
  funcs.pfEightPositionSad[1] = sse41 ? WelsSadRow8Positions16x16_sse41 : nullptr;
  funcs.pfVerticalLineSearch = funcs.pfHorizontalLineSearch = sse41 ? WelsLineSearch_sse41 : WelsLineSearch_c;
  const uint8_t method =
      in.PickValueInArray({ME_DIA, ME_CROSS, ME_DIA_CROSS, ME_HEX, ME_HEX_CROSS, ME_DIA_CROSS_FME, ME_HEX_CROSS_FME});
  // The reference's features, with the thresholds of a random QP or none.
  SPicture picture = {};
  picture.pData[0] = ref.data() + kPad * kStride + kPad;
  picture.iLineSize[0] = kStride;
  picture.iWidthInPixel = picture.iHeightInPixel = kPicture;
  // The QP deliberately goes past both ends of 0..51.
  picture.iFrameAverageQp = in.ConsumeIntegralInRange<int32_t>(-8, 60);
  // The features are prepared from the finished reference picture; the thresholds can be reset
  // only after this call has set the storage up.
  WelsPrepareFeatureStorage(&funcs.sScreenFeatureFuncs, &picture, features.data(), &storage);
  if (in.ConsumeBool()) WelsResetFeatureThresholds(&storage);
  slice.bIbcActive = in.ConsumeBool();
  SetMeMethod(method, &funcs.pfSearchMethod[block_size]);
  funcs.pfCalculateSatd = in.ConsumeBool() ? WelsCalculateSatdCost : WelsCalculateSatdNothing;

  SMeBlock block = {};
  block.eBlockSize = block_size;
  block.iBlockX = bx;
  block.iBlockY = by;
  // The source block and the co-located reference block use the same offset in equally laid out
  // pictures: 32 rows and 32 columns of padding, then the block position.
  block.pEncBlock = cur.data() + (by + kPad) * kStride + bx + kPad;
  block.pColocatedRef = ref.data() + (by + kPad) * kStride + bx + kPad;
  block.pRefBlock = block.pColocatedRef;
  block.pRefPlanes[0] = block.pColocatedRef;
  // The pointer is set to the middle of a random QP's row, so that a signed difference can index
  // it directly: entry 0 is the cost of no difference.
  block.pMvCostTable = costs.data() + in.ConsumeIntegralInRange<int32_t>(0, 51) * (2 * kSpan + 1) + kSpan;
  block.iMvCostSpan = kSpan;
  block.pParam = &param;
  block.pRefFeatures = in.ConsumeBool() ? &storage : nullptr;
  block.bSubPelSearch = in.ConsumeBool();
  block.iSearchThreshold = in.ConsumeIntegral<int32_t>();
  block.iEarlyStopCost = in.ConsumeIntegral<uint32_t>();
  block.sPredMv = SMVUnitXY{in.ConsumeIntegralInRange<int16_t>(-4 * range, 4 * range),
                            in.ConsumeIntegralInRange<int16_t>(-4 * range, 4 * range)};
  // This needs the window, the candidates, the function pointers and the block to be complete, so
  // it comes after all of the set-up above.
  WelsMotionSearch(nullptr, &funcs, &layer, &block, &slice);
  if (in.ConsumeBool()) {
    SSubPelBuffers buffers;
    WelsInitSubPelBuffers(&buffers, &slice.sMbCacheInfo, 0);
    alignas(16) uint8_t pred[256];
    // Clearing the two low bits gives the refinement a whole-sample start. It rounds towards minus
    // infinity: 7 becomes 4 and -5 becomes -8.
    block.sBestMv.iMvX = static_cast<int16_t>(block.sBestMv.iMvX & ~3);
    block.sBestMv.iMvY = static_cast<int16_t>(block.sBestMv.iMvY & ~3);
    WelsSubPelSearchHalfQuarter(&funcs, pred, &block, &buffers, kStride, kStride);
  }
  // Whole samples: the window, what the last pattern steps and the
  // refinements add.
  const int32_t x = block.sBestMv.iMvX >> 2, y = block.sBestMv.iMvY >> 2;
  // Four samples of slack are allowed on each side: a window from -16 to 64 accepts -20 to 68.
  // Anything further aborts, which the fuzzer reports as a crash.
  if (x < slice.sMvMin.iMvX - 4 || x > slice.sMvMax.iMvX + 4 || y < slice.sMvMin.iMvY - 4 ||
      y > slice.sMvMax.iMvY + 4)
    abort();
  return 0;
}
