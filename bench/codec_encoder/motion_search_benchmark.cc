// The whole-sample motion search per 16x16 macroblock beside an exhaustive
// search of the same blocks:
//   BM_Pattern/<source>/<method>  our block search with one pattern (1
//                                 diamond, 2 cross, 3 diamond then cross, 8
//                                 hexagon, 17 hexagon then cross) over a
//                                 +-16 window, predictor 0, QP 26
//   BM_ExhaustiveSad/<source>     every position of the +-16 window by the
//                                 same SAD kernel, the lowest SAD + vector
//                                 cost kept
// Sources: 0 two pictures of 720p testsrc2, 1 a still cellauto picture
// scrolled by ffmpeg (screen content). Each reports the macroblocks per
// second and the mean SAD of its results (state counters).

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/common/cpu_features.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/integer_search.h"
#include "codec/encoder/mb_kernel_test_support.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

// Compares pattern search with a brute-force scan on the same picture pairs, in speed and in the
// SAD of the vectors chosen. Pair() supplies the padded luma planes; SSearchSetup holds the
// kernels, the cost table and the slice limits, which both benchmarks reset per macroblock through
// Window(). BM_Pattern runs WelsMotionSearch and measures its result again, while BM_ExhaustiveSad
// walks the window itself. kPad must not fall below kRange, or a block at the picture edge could
// read outside its plane.
constexpr int kWidth = 1280, kHeight = 720, kPad = 32, kStride = kWidth + 2 * kPad, kRange = 16;
constexpr int kSpan = 4 * 130;

// Two consecutive luma pictures with replicated borders.
struct SPair {
  std::vector<uint8_t> ref = std::vector<uint8_t>(kStride * (kHeight + 2 * kPad));
  std::vector<uint8_t> cur = ref;
  bool ok = false;
  // Takes picture coordinates, valid for x from -32 to 1311 and y from -32 to 751; (0, 0) lies at
  // 32 * 1344 + 32 = 43040.
  uint8_t* At(std::vector<uint8_t>& plane, int x, int y) { return plane.data() + (y + kPad) * kStride + x + kPad; }
  explicit SPair(const std::string& graph) {
    kiv_test::ScopedTempDir dir;
    const std::string yuv = dir.File("pair.yuv");
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", graph, "-frames:v", "2",
                       "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", yuv});
    const std::vector<uint8_t> bytes = kiv_test::ReadFileBytes(yuv);
    const size_t frame = kWidth * kHeight * 3 / 2;
    // A file of another size leaves ok false and both planes zeroed; the benchmarks skip on that
    // flag.
    if (bytes.size() != 2 * frame) return;
    for (int f = 0; f < 2; ++f) {
      std::vector<uint8_t>& plane = f == 0 ? ref : cur;
      for (int y = -kPad; y < kHeight + kPad; ++y) {
        // Clamping fills the border from the nearest edge sample: row -5 reads row 0 and row 730
        // reads row 719.
        const int sy = y < 0 ? 0 : y >= kHeight ? kHeight - 1 : y;
        for (int x = -kPad; x < kWidth + kPad; ++x) {
          const int sx = x < 0 ? 0 : x >= kWidth ? kWidth - 1 : x;
          *At(plane, x, y) = bytes[f * frame + sy * kWidth + sx];
        }
      }
    }
    ok = true;
  }
};

SPair& Pair(int source) {
  // Both pairs are built on the first call, whichever is asked for. The benchmarks call this
  // before their timed loops, so ffmpeg's run is not measured.
  static SPair camera("testsrc2=size=1280x720:rate=30");
  // The scroll moves about 0.004 * 720 = 2.9 lines and 0.003 * 1280 = 3.8 columns per frame, well
  // inside the search range.
  static SPair screen("cellauto=s=1280x720:rule=110:rate=30:full=0,trim=start_frame=40,"
                      "scroll=vertical=0.004:horizontal=0.003");
  return source == 0 ? camera : screen;
}

// The slice points at this object's own scratch, so a copy would still refer to the original's
// buffer. Each benchmark keeps one static instance.
struct SSearchSetup {
  SEncoderFuncList funcs;
  std::vector<uint16_t> costs = std::vector<uint16_t>(52 * (2 * kSpan + 1));
  SWelsSvcCodingParam param;
  SDqLayer layer;
  SSlice slice;
  alignas(16) uint8_t scratch[2560];
  SSearchSetup() {
    wels_test::InstallMacroblockKernels(&funcs);
    WelsInitMcFuncs(&funcs.sMcFuncs, WelsCpuFeatureDetect(nullptr));
    funcs.pfCheckDirectionalMv = CheckDirectionalMvFalse;
    funcs.pfCalculateSatd = WelsCalculateSatdNothing;
    funcs.pfVerticalLineSearch = WelsLineSearch_c;
    funcs.pfHorizontalLineSearch = WelsLineSearch_c;
    WelsMvdCostInit(costs.data(), 2 * kSpan + 1);
    memset(&param, 0, sizeof param);
    memset(&layer, 0, sizeof layer);
    // Must follow the memset above and equal the stride of SPair's planes.
    layer.iEncStride[0] = layer.iCsStride[0] = kStride;
    memset(&slice, 0, sizeof slice);
    slice.sMbCacheInfo.pBufferInterPredMe = scratch;
  }
  // The window of macroblock (col, row), as the macroblock set-up makes it.
  void Window(int col, int row) {
    const int cols = kWidth / 16, rows = kHeight / 16;
    // With kRange at 16 the clamps change nothing: column 0 gives max(-16, -16) and column 79
    // gives min(16, 16). With a larger kRange they would hold a block to at most one macroblock
    // outside the picture.
    slice.sMvMin = SMVUnitXY{static_cast<int16_t>(std::max(-kRange, -16 * (col + 1))),
                             static_cast<int16_t>(std::max(-kRange, -16 * (row + 1)))};
    slice.sMvMax = SMVUnitXY{static_cast<int16_t>(std::min(kRange, 16 * (cols - col))),
                             static_cast<int16_t>(std::min(kRange, 16 * (rows - row)))};
  }
  // Points at the zero-difference entry of row 26, index 26 * 1041 + 520 = 27586, so signed
  // differences from -520 to 520 can index it directly.
  const uint16_t* Costs() const { return costs.data() + 26 * (2 * kSpan + 1) + kSpan; }
};

void BM_Pattern(benchmark::State& state) {
  SPair& pair = Pair(static_cast<int>(state.range(0)));
  if (!pair.ok) {
    state.SkipWithError("ffmpeg made no source");
    return;
  }
  static SSearchSetup setup;
  // The static setup keeps the previous case's method, so it has to be set on each run.
  SetMeMethod(static_cast<uint8_t>(state.range(1)), &setup.funcs.pfSearchMethod[BLOCK_16x16]);
  int64_t mbs = 0, sad_sum = 0;
  for (auto _ : state) {
    for (int row = 0; row < kHeight / 16; ++row) {
      for (int col = 0; col < kWidth / 16; ++col) {
        setup.Window(col, row);
        SMeBlock b = {};
        b.eBlockSize = BLOCK_16x16;
        b.pEncBlock = pair.At(pair.cur, 16 * col, 16 * row);
        b.pColocatedRef = pair.At(pair.ref, 16 * col, 16 * row);
        // The search starts at the colocated block and moves pRefBlock to the block it chose,
        // which the SAD below relies on.
        b.pRefBlock = b.pColocatedRef;
        b.pMvCostTable = setup.Costs();
        b.iMvCostSpan = kSpan;
        b.pParam = &setup.param;
        WelsMotionSearch(nullptr, &setup.funcs, &setup.layer, &b, &setup.slice);
        // Leaves out the vector cost so that the mean compares with the exhaustive one. This extra
        // SAD per macroblock is part of the timed work.
        sad_sum += setup.funcs.sDistortionFuncs.pfBlockSad[BLOCK_16x16](b.pEncBlock, kStride, b.pRefBlock, kStride);
        ++mbs;
      }
    }
  }
  state.SetItemsProcessed(mbs);
  state.counters["mean_sad"] = static_cast<double>(sad_sum) / static_cast<double>(mbs);
}
BENCHMARK(BM_Pattern)->ArgsProduct({{0, 1}, {ME_DIA, ME_CROSS, ME_DIA_CROSS, ME_HEX, ME_HEX_CROSS}});

void BM_ExhaustiveSad(benchmark::State& state) {
  SPair& pair = Pair(static_cast<int>(state.range(0)));
  if (!pair.ok) {
    state.SkipWithError("ffmpeg made no source");
    return;
  }
  static SSearchSetup setup;
  const PSampleSadSatdCostFunc sad = setup.funcs.sDistortionFuncs.pfBlockSad[BLOCK_16x16];
  SMeBlock costs = {};
  costs.pMvCostTable = setup.Costs();
  costs.iMvCostSpan = kSpan;
  int64_t mbs = 0, sad_sum = 0;
  for (auto _ : state) {
    for (int row = 0; row < kHeight / 16; ++row) {
      for (int col = 0; col < kWidth / 16; ++col) {
        setup.Window(col, row);
        const uint8_t* enc = pair.At(pair.cur, 16 * col, 16 * row);
        const uint8_t* ref = pair.At(pair.ref, 16 * col, 16 * row);
        uint32_t best = 0xFFFFFFFF, best_sad = 0;
        // Both limits are included, so there are 33 * 33 = 1089 SADs per macroblock.
        for (int y = setup.slice.sMvMin.iMvY; y <= setup.slice.sMvMax.iMvY; ++y) {
          for (int x = setup.slice.sMvMin.iMvX; x <= setup.slice.sMvMax.iMvX; ++x) {
            const uint32_t s = static_cast<uint32_t>(sad(enc, kStride, ref + y * kStride + x, kStride));
            const uint32_t cost = s + MvCostWhole(costs, x, y);
            // The cost decides but the bare SAD is reported: SAD 100 with vector cost 4 beats SAD
            // 98 with cost 10, and 100 is added to the sum. On a tie the earlier position in row
            // order stays.
            if (cost < best) {
              best = cost;
              best_sad = s;
            }
          }
        }
        sad_sum += best_sad;
        ++mbs;
      }
    }
  }
  state.SetItemsProcessed(mbs);
  state.counters["mean_sad"] = static_cast<double>(sad_sum) / static_cast<double>(mbs);
}
BENCHMARK(BM_ExhaustiveSad)->Arg(0)->Arg(1);

}  // namespace
}  // namespace wels

