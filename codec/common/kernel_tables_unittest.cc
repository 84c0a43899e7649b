// A filled kernel table is read-only: any number of threads may call through
// it at once (run under ThreadSanitizer by `make tsan`).
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "codec/common/block_copy.h"
#include "codec/common/cpu_features.h"
#include "codec/common/deblock.h"
#include "codec/common/expand_picture.h"
#include "codec/common/mc.h"
#include "codec/common/reconstruction.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// Fills one set of kernel tables, then sends four threads through the same chain of kernel calls
// and compares each result with one computed beforehand on the main thread. The chain runs from
// border expansion through motion compensation and block copy to residual adds and deblocking,
// each step working on samples left by earlier ones. Buffers are local to each call, so the
// threads share only the filled tables, the expected results and the mismatch counter.
struct Tables {
  SWelsMcFuncTable mc;
  SBorderExpandKernels border;
  SBlockCopyKernels copy;
  SReconstructionKernels rec;
  SIdctAddKernels add;
  SDeblockKernelTable deblock;
};

TEST(KernelTablesTest, OneFilledTableServesManyThreadsAtOnce) {
  Tables tables;
  const uint32_t word = WelsCpuFeatureDetect(nullptr);
  WelsInitMcFuncs(&tables.mc, word);
  WelsInitExpandPictureFuncs(&tables.border, word);
  WelsInitBlockCopyFuncs(&tables.copy, word);
  WelsInitReconstructionFuncs(&tables.rec, word);
  WelsInitIdctAddFuncs(&tables.add, word);
  WelsInitDeblockFuncs(&tables.deblock, word);
  const Tables& shared = tables;

  // Each thread works on its own picture; every result must equal the one
  // the same table gives on the main thread alone.
  constexpr int kStride = 16 + 2 * kLumaBorder;
  auto work = [&shared](uint8_t seed, std::vector<uint8_t>* out) {
    alignas(16) uint8_t plane[kStride * (16 + 2 * kLumaBorder)];
    for (size_t i = 0; i < sizeof plane; ++i)
      plane[i] = static_cast<uint8_t>(i * 7 + seed);
    uint8_t* origin = plane + kLumaBorder * kStride + kLumaBorder;
    shared.border.pfExpandLumaBorder(origin, kStride, 16, 16);
    alignas(16) uint8_t pred[16 * 16], copy[16 * 16];
    // The block starts 3 rows above and 5 columns left of the picture, so it takes in border
    // samples and depends on the expansion before it.
    shared.mc.pfMcLuma(origin - 3 * kStride - 5, kStride, pred, 16, 3, 1, 16, 16);
    // Replaces only the top left 8x8 of pred; the other samples remain from the luma call, which
    // filled all 256.
    shared.mc.pfMcChroma(origin, kStride, pred, 16, 5, 3, 8, 8);
    shared.copy.pfBlockCopy16x16(copy, 16, pred, 16);
    alignas(16) int16_t coef[64];
    for (int i = 0; i < 64; ++i)
      coef[i] = static_cast<int16_t>((i * 37 + seed) % 200 - 100);
    const uint8_t counts[8] = {1, 1, 0, 0, 1, 1, 0, 0};
    shared.add.pfIdctFour4x4(copy, 16, coef, counts);
    shared.rec.pfIDctT4Rec(copy + 8, 16, pred, 16, coef);
    const int8_t tc[4] = {1, 2, 0, 3};
    // This edge lies between rows 3 and 4 and the next between columns 7 and 8, leaving samples
    // inside the block on both sides.
    shared.deblock.pfLumaLt4V(copy + 4 * 16, 16, 40, 12, tc);
    shared.deblock.pfLumaEq4H(copy + 8, 16, 40, 12);
    out->assign(copy, copy + sizeof copy);
  };
  std::vector<std::vector<uint8_t>> expected(4);
  for (int t = 0; t < 4; ++t)
    work(static_cast<uint8_t>(t), &expected[t]);
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while earlier threads still run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> got;
        work(static_cast<uint8_t>(t), &got);
        if (got != expected[t])
          mismatches.fetch_add(1);
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace wels
