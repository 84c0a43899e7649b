// A skipped macroblock's reconstruction is its skip prediction, in place.

#include "codec/encoder/skip_reconstruction.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// Places the macroblock in the middle of planes three macroblocks wide and high, filled with 7, so
// a copy that lands in the wrong place or runs over an edge changes a sample that must still be 7.
TEST(ReconstructSkipMb, CopiesThePredictionAndClearsTheCounts) {
  SEncoderFuncList funcs;
  memset(&funcs, 0, sizeof(funcs));
  WelsInitBlockCopyFuncs(&funcs.sCopyFuncs, WelsCpuFeatureDetect(nullptr));
  SDqLayer layer;
  memset(&layer, 0, sizeof(layer));
  layer.iCsStride[0] = 48;
  layer.iCsStride[1] = layer.iCsStride[2] = 24;
  std::vector<uint8_t> luma(48 * 48, 7), cb(24 * 24, 7), cr(24 * 24, 7);
  alignas(16) uint8_t pred[384];
  // 31 is odd, so 256 consecutive entries all differ modulo 256 and a shifted or transposed luma
  // copy shows. Cb starts with 1 and Cr with 193, which tells swapped chroma blocks apart.
  for (int i = 0; i < 384; ++i) pred[i] = static_cast<uint8_t>(i * 31 + 1);
  SMbCache cache;
  memset(&cache, 0, sizeof(cache));
  cache.pSkipMb = pred;
  cache.pDecMb[0] = luma.data() + 16 * 48 + 16;  // macroblock (1, 1)
  cache.pDecMb[1] = cb.data() + 8 * 24 + 8;
  cache.pDecMb[2] = cr.data() + 8 * 24 + 8;
  int8_t counts[24];
  // Starts the counts away from zero, so the final check proves they were cleared.
  memset(counts, 3, sizeof(counts));
  SMB mb;
  memset(&mb, 0, sizeof(mb));
  mb.pNonZeroCount = counts;
  ReconstructSkipMb(&funcs, &layer, &mb, &cache);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const bool inside = x >= 16 && x < 32 && y >= 16 && y < 32;
      ASSERT_EQ(inside ? pred[16 * (y - 16) + x - 16] : 7, luma[48 * y + x]) << x << "," << y;
    }
  }
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const bool inside = x >= 8 && x < 16 && y >= 8 && y < 16;
      ASSERT_EQ(inside ? pred[256 + 8 * (y - 8) + x - 8] : 7, cb[24 * y + x]) << x << "," << y;
      ASSERT_EQ(inside ? pred[320 + 8 * (y - 8) + x - 8] : 7, cr[24 * y + x]) << x << "," << y;
    }
  }
  for (int8_t count : counts) EXPECT_EQ(0, count);
}

}  // namespace
}  // namespace wels
