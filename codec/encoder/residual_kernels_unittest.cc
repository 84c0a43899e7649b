/*
 * Checks the residual routines against plain 32-bit models of the H.264 equations. The models take
 * the same levels as the kernels, and the results must match bit for bit at every QP tested, for
 * the portable kernels and those of the host. Random levels are either bounded so that nothing
 * leaves 16 bits, or the model reports the overflow and the block is skipped. Because most kernels
 * work in place, each test runs the model or saves a copy before the kernel changes the levels.
 */
#include "codec/encoder/residual_kernels.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/common/h264_tables.h"
#include "codec/encoder/forward_transform.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/mv_pred.h"
#include "codec/encoder/quantisation.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// ---- Models of H.264 clause 8.5 with flat weights, in 32 bits.

int32_t LevelScale4x4(int32_t qp, int32_t i, int32_t j) {
  // Positions with both indices even take class 0, with both odd class 1, and mixed ones class 2:
  // (0, 2) is 0, (1, 3) is 1 and (0, 1) is 2.
  const int cls = (i % 2 == 0 && j % 2 == 0) ? 0 : ((i % 2 == 1 && j % 2 == 1) ? 1 : 2);
  return 16 * g_kiNormAdjust4x4Classes[qp % 6][cls];
}

// 8.5.12.1 for a block without a separate DC; raster index 4i + j.
void ModelScale4x4(const int16_t* c, int32_t qp, int32_t* d) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const int32_t v = c[4 * i + j] * LevelScale4x4(qp, i, j);
      // The two branches meet at QP 24, where the factor is 1. At QP 0 the value is (v + 8) >> 4.
      // The upper branch multiplies because v can be negative, and a left shift of a negative
      // value was undefined before C++20.
      d[4 * i + j] = qp >= 24 ? v * (1 << (qp / 6 - 4)) : (v + (1 << (3 - qp / 6))) >> (4 - qp / 6);
    }
  }
}

// A conforming stream keeps every value of the inverse transforms inside
// 16 bits (clauses 8.5.12 and 8.5.13); the models say when one leaves them.
bool In16Bits(const int32_t* v, int n) {
  for (int i = 0; i < n; ++i)
    if (v[i] < -32768 || v[i] > 32767) return false;
  return true;
}

// 8.5.12.2: rows, then columns, (h + 32) >> 6; added to the prediction.
// False when the levels do not conform.
bool ModelInverse4x4Add(const int32_t* d, const uint8_t* pred, int32_t pred_stride, uint8_t* out, int32_t stride) {
  int32_t f[16], h[16];
  for (int i = 0; i < 4; ++i) {
    const int32_t* r = d + 4 * i;
    const int32_t e0 = r[0] + r[2], e1 = r[0] - r[2], e2 = (r[1] >> 1) - r[3], e3 = r[1] + (r[3] >> 1);
    f[4 * i + 0] = e0 + e3;
    f[4 * i + 1] = e1 + e2;
    f[4 * i + 2] = e1 - e2;
    f[4 * i + 3] = e0 - e3;
  }
  for (int j = 0; j < 4; ++j) {
    const int32_t g0 = f[j] + f[8 + j], g1 = f[j] - f[8 + j];
    const int32_t g2 = (f[4 + j] >> 1) - f[12 + j], g3 = f[4 + j] + (f[12 + j] >> 1);
    h[j] = g0 + g3;
    h[4 + j] = g1 + g2;
    h[8 + j] = g1 - g2;
    h[12 + j] = g0 - g3;
  }
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      out[y * stride + x] =
          static_cast<uint8_t>(std::clamp(pred[y * pred_stride + x] + ((h[4 * y + x] + 32) >> 6), 0, 255));
    }
  }
  // The samples are written in either case; the result only tells the caller whether they may be
  // compared.
  return In16Bits(d, 16) && In16Bits(f, 16) && In16Bits(h, 16);
}

// 8.5.13.2, one dimension. False when one of its intermediate values leaves
// 16 bits: the kernels need not agree on such levels.
bool ModelInverse8(const int32_t* d, int32_t* out) {
  // The even inputs give a0 to a6 and the odd ones a1 to a7. They are combined into b0 to b7, and
  // the outputs are sums and differences of mirrored pairs, such as b0 + b7 first and b0 - b7
  // last.
  const int32_t a0 = d[0] + d[4], a4 = d[0] - d[4], a2 = (d[2] >> 1) - d[6], a6 = d[2] + (d[6] >> 1);
  const int32_t b0 = a0 + a6, b2 = a4 + a2, b4 = a4 - a2, b6 = a0 - a6;
  const int32_t a1 = -d[3] + d[5] - d[7] - (d[7] >> 1), a3 = d[1] + d[7] - d[3] - (d[3] >> 1);
  const int32_t a5 = -d[1] + d[7] + d[5] + (d[5] >> 1), a7 = d[3] + d[5] + d[1] + (d[1] >> 1);
  const int32_t b1 = a1 + (a7 >> 2), b7 = a7 - (a1 >> 2), b3 = a3 + (a5 >> 2), b5 = (a3 >> 2) - a5;
  const int32_t r[8] = {b0 + b7, b2 + b5, b4 + b3, b6 + b1, b6 - b1, b4 - b3, b2 - b5, b0 - b7};
  memcpy(out, r, sizeof r);
  const int32_t intermediate[16] = {a0, a1, a2, a3, a4, a5, a6, a7, b0, b1, b2, b3, b4, b5, b6, b7};
  // Only the values inside the transform are checked here. The caller checks the outputs together
  // with the scaled input.
  return In16Bits(intermediate, 16);
}

// 8.5.13.1 and 8.5.13.2 on a column-major block (index 8u + v), added to a
// prediction at pitch 32. False when the levels do not conform.
bool ModelReconstruct8x8(const int16_t* c, int32_t qp, uint8_t* block) {
  int32_t d[8][8];  // [row v][column u]
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      // The index 8 * u + v reads the column-major levels, and storing to [v][u] turns them into
      // rows for the first pass.
      const int32_t s = c[8 * u + v] * 16 * g_kiNormAdjust8x8[qp % 6][8 * u + v];
      // The division by 64 is folded into the shift: at QP 0 it is (s + 32) >> 6, and from QP 36
      // on a whole factor remains, 1 at QP 36 and 4 at QP 51.
      d[v][u] = qp >= 36 ? s * (1 << (qp / 6 - 6)) : (s + (1 << (5 - qp / 6))) >> (6 - qp / 6);
    }
  }
  int32_t g[8][8], m[8][8];
  bool intermediates_fit = true;
  // The compound assignment has no short circuit, so all eight rows are transformed even after one
  // has overflowed, and `g` is complete for the second pass.
  for (int v = 0; v < 8; ++v) intermediates_fit &= ModelInverse8(d[v], g[v]);
  for (int x = 0; x < 8; ++x) {
    int32_t column[8], out[8];
    for (int v = 0; v < 8; ++v) column[v] = g[v][x];
    intermediates_fit &= ModelInverse8(column, out);
    for (int y = 0; y < 8; ++y) m[y][x] = out[y];
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x)
      block[32 * y + x] = static_cast<uint8_t>(std::clamp(block[32 * y + x] + ((m[y][x] + 32) >> 6), 0, 255));
  }
  return intermediates_fit && In16Bits(&d[0][0], 64) && In16Bits(&g[0][0], 64) && In16Bits(&m[0][0], 64);
}

// 8.5.10: the Intra 16x16 luma DC values from their levels (raster).
void ModelLumaDc(const int16_t* c, int32_t qp, int32_t* dc) {
  // The matrix is symmetric, so the same table serves on both sides of the product.
  static const int kH[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
  const int32_t scale = LevelScale4x4(qp, 0, 0);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      int32_t f = 0;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) f += kH[i][y] * c[4 * y + x] * kH[x][j];
      // With the scale 160 at QP 0, a sum of 7 gives (1120 + 32) >> 6 = 18, the same as (7 * 10 +
      // 2) >> 2 in the routine under test.
      dc[4 * i + j] = qp >= 36 ? (f * scale) * (1 << (qp / 6 - 6)) : (f * scale + (1 << (5 - qp / 6))) >> (6 - qp / 6);
    }
  }
}

// 8.5.11.2: the chroma DC values of 4:2:0 from their levels (raster).
void ModelChromaDc(const int16_t* c, int32_t qpc, int32_t* dc) {
  const int32_t f[4] = {c[0] + c[1] + c[2] + c[3], c[0] - c[1] + c[2] - c[3], c[0] + c[1] - c[2] - c[3],
                        c[0] - c[1] - c[2] + c[3]};
  // The scale contains 16, so the shift by 5 halves the product with the dequantisation factor: at
  // QPc 0 it is f * 160 / 32, or 5f. That is how the tested routine gets by with a shift of 1.
  for (int i = 0; i < 4; ++i) dc[i] = ((f[i] * LevelScale4x4(qpc, 0, 0)) * (1 << (qpc / 6))) >> 5;
}

SEncoderFuncList TableFor(uint32_t word) {
  SEncoderFuncList list;
  // Entries that the three calls below do not set stay null, so these tests can use only the
  // transform, quantisation and reconstruction groups.
  memset(&list, 0, sizeof list);
  WelsInitForwardTransformFuncs(&list.sTransformFuncs, word);
  WelsInitQuantisationFuncs(&list.sQuantFuncs, word);
  WelsInitReconstructionFuncs(&list.sReconstructionFuncs, word);
  return list;
}

TEST(ResidualKernelsTest, DequantisationTablesFollowNormAdjust) {
  const uint16_t qp0[8] = {10, 13, 10, 13, 13, 16, 13, 16};
  // QP 51 is row 3 of the norm table shifted left by 8: 14, 18 and 23 times 256.
  const uint16_t qp51[8] = {3584, 4608, 3584, 4608, 4608, 5888, 4608, 5888};
  EXPECT_EQ(0, memcmp(qp0, g_kDequant4x4.uiRows[0], sizeof qp0));
  EXPECT_EQ(0, memcmp(qp51, g_kDequant4x4.uiRows[51], sizeof qp51));
  const int32_t row0[8] = {320, 304, 400, 304, 320, 304, 400, 304};
  EXPECT_EQ(0, memcmp(row0, g_kDequant8x8.iRows[0], sizeof row0));
  for (int qp = 0; qp < 52; ++qp) {
    // Links the table to the model: at QP 0, position 0, both sides are 160. Eight positions are
    // enough, as the classes repeat after two rows.
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(LevelScale4x4(qp, i / 4, i % 4) << (qp / 6), 16 * g_kDequant4x4.uiRows[qp][i]);
  }
}

// Levels the dequantised values of which stay inside 16 bits.
int32_t LevelBound(int32_t factor) { return std::max(1, std::min(2047, 32767 / (16 * std::max(1, factor)))); }

TEST(ResidualKernelsTest, IntraLumaDcPathEqualsTheStandardAtEveryQp) {
  wels_test::KernelRandom random;
  for (uint32_t word : wels_test::PortableAndHostWords()) {
    const SEncoderFuncList list = TableFor(word);
    for (int32_t qp = 0; qp < 52; ++qp) {
      SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word << std::dec << " QP " << qp);
      // The kernel takes a quarter of the table factor. That is exact from QP 12 on, where the
      // table holds a multiple of four (40 >> 2 = 10), but at QP 0 it would cut 10 to 2. Lower QPs
      // therefore take the two-step path below.
      const int32_t factor = g_kDequant4x4.uiRows[qp][0] >> 2;
      for (int round = 0; round < 50; ++round) {
        alignas(16) int16_t levels[16];
        // Each output sums 16 levels, which is why the bound divides by 16 times the factor. At QP
        // 51 the factor is 896 and levels stay within 2. The minimum of 3 keeps low QPs within
        // 682.
        random.FillCoefficients(levels, 16, LevelBound(std::max(factor, 3)), 30);
        int32_t expected[16];
        ModelLumaDc(levels, qp, expected);
        alignas(16) int16_t actual[16];
        memcpy(actual, levels, sizeof actual);
        if (qp >= 12) {
          list.sReconstructionFuncs.pfDequantIHadamard4x4(actual, static_cast<uint16_t>(factor));
        } else {
          Hadamard4x4(actual);
          DequantLumaDcLowQp(actual, qp);
        }
        for (int i = 0; i < 16; ++i) ASSERT_EQ(expected[i], actual[i]) << "position " << i;
      }
    }
  }
  int16_t values[16] = {7, -3};
  DequantLumaDcLowQp(values, 6);
  EXPECT_EQ((7 * 10 + 1) >> 1, values[0]);
  // The shift rounds towards minus infinity: -29 >> 1 is -15, while 71 >> 1 gives 35 for the
  // positive value.
  EXPECT_EQ((-3 * 10 + 1) >> 1, values[1]);
}

TEST(ResidualKernelsTest, InverseChromaDcEqualsTheStandard) {
  wels_test::KernelRandom random;
  // For 8-bit video the chroma QP ends at 39, even when the luma QP is 51.
  for (int32_t qpc = 0; qpc < 40; ++qpc) {
    const int32_t factor = g_kDequant4x4.uiRows[qpc][0];
    for (int round = 0; round < 100; ++round) {
      int16_t levels[4];
      // Four levels are summed and the product is halved, so a sum can reach twice the bound times
      // the factor. At QPc 39 the factor is 896 and the bound 18.
      random.FillCoefficients(levels, 4, std::max(1, 32767 / (2 * factor)), 20);
      int32_t expected[4];
      ModelChromaDc(levels, qpc, expected);
      InverseChromaDc2x2(levels, factor);
      for (int i = 0; i < 4; ++i) ASSERT_EQ(expected[i], levels[i]) << "QPc " << qpc << " position " << i;
    }
  }
}

// A rounding quantiser matched to the dequantisation factors, so that a
// residual comes back at its own scale; the model checks the way back from
// the levels it gives.
void TestQuantiser(const uint16_t* dequant, int32_t count, int16_t* ff, int16_t* mf) {
  for (int i = 0; i < count; ++i) {
    // A residual is scaled by 4 * 65536 over the factor, and `ff` is chosen so that ff * mf comes
    // to about 32768, half a step. For a factor of 3584 this gives mf 73 and ff 448. The limit of
    // 32767 keeps both within 16 bits.
    mf[i] = static_cast<int16_t>(std::min(32767, (4 << 16) / dequant[i]));
    ff[i] = static_cast<int16_t>(std::min(32767, (1 << 15) / mf[i]));
  }
}

TEST(ResidualKernelsTest, FourByFourRoundTripEqualsTheStandardAtEveryQp) {
  wels_test::KernelRandom random;
  for (uint32_t word : wels_test::PortableAndHostWords()) {
    const SEncoderFuncList list = TableFor(word);
    for (int32_t qp = 0; qp < 52; ++qp) {
      SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word << std::dec << " QP " << qp);
      alignas(16) int16_t ff[8], mf[8];
      TestQuantiser(g_kDequant4x4.uiRows[qp], 8, ff, mf);
      int32_t coded = 0, nonconforming = 0;
      for (int round = 0; round < 200; ++round) {
        alignas(16) uint8_t source[4 * 16], pred[4 * 16];
        random.FillSamples(source, sizeof source);
        random.FillSamples(pred, sizeof pred);
        alignas(16) int16_t coefficients[16];
        list.sTransformFuncs.pfDctT4(coefficients, source, 16, pred, 16);
        list.sQuantFuncs.pfQuant4x4(coefficients, ff, mf);
        coded += WelsGetNoneZeroCount_c(coefficients);
        int32_t scaled[16];
        // The model has to read the levels here, before the dequantiser below overwrites them.
        ModelScale4x4(coefficients, qp, scaled);
        uint8_t expected[4 * 4];
        if (!ModelInverse4x4Add(scaled, pred, 16, expected, 4)) {
          ++nonconforming;
          // Kernels may saturate or wrap differently on such a block, so comparing it would prove
          // nothing.
          continue;
        }
        list.sReconstructionFuncs.pfDequant4x4(coefficients, g_kDequant4x4.uiRows[qp]);
        alignas(16) uint8_t actual[4 * 16] = {};
        list.sReconstructionFuncs.pfIDctT4Rec(actual, 16, pred, 16, coefficients);
        for (int y = 0; y < 4; ++y) ASSERT_EQ(0, memcmp(expected + 4 * y, actual + 16 * y, 4)) << "row " << y;
      }
      // Guards against an empty test: all-zero levels would pass every comparison, and too many
      // skipped blocks would leave little compared.
      EXPECT_GT(coded, 30) << "levels to reconstruct";
      EXPECT_LT(nonconforming, 20) << "blocks the standard does not define";
    }
  }
}

TEST(ResidualKernelsTest, EightByEightRoundTripEqualsTheStandardAtEveryQp) {
  wels_test::KernelRandom random;
  for (uint32_t word : wels_test::PortableAndHostWords()) {
    const SEncoderFuncList list = TableFor(word);
    for (int32_t qp = 0; qp < 52; ++qp) {
      SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word << std::dec << " QP " << qp);
      uint16_t dequant[64];
      for (int i = 0; i < 64; ++i) {
        // The 8x8 table carries an extra factor of 16 and no QP / 6 scaling. Applying the shift
        // and dividing by 16 gives the scale of the 4x4 factors: 320 becomes 20 at QP 0.
        dequant[i] = static_cast<uint16_t>(std::max(1, (g_kDequant8x8.iRows[qp % 6][i] << (qp / 6)) >> 4));
      }
      alignas(32) int16_t ff[64], mf[64];
      TestQuantiser(dequant, 64, ff, mf);
      int32_t coded = 0, nonconforming = 0;
      for (int round = 0; round < 10; ++round) {
        alignas(32) uint8_t source[16 * 16], pred[16 * 32];
        random.FillSamples(source, sizeof source);
        random.FillSamples(pred, sizeof pred);
        alignas(32) int16_t coefficients[256];
        list.sTransformFuncs.pfDctFourT8(coefficients, source, pred);
        // The 8x8 quantiser takes mf before ff, the reverse of the 4x4 one.
        for (int k = 0; k < 4; ++k) list.sQuantFuncs.pfQuant8x8(coefficients + 64 * k, mf, ff);
        for (int k = 0; k < 16; ++k) coded += WelsGetNoneZeroCount_c(coefficients + 16 * k);
        alignas(32) uint8_t expected[16 * 32];
        // Both the model and the kernel add to the prediction in place, so each starts from its
        // own copy at pitch 32.
        memcpy(expected, pred, sizeof expected);
        bool conforming = true;
        for (int k = 0; k < 4; ++k) {
          // Block k lies at column 8 * (k & 1) and row 8 * (k >> 1), so block 3 starts at 8 * 32 +
          // 8 = 264. One bad block rejects the whole macroblock, because the kernel reconstructs
          // all four together.
          conforming &= ModelReconstruct8x8(coefficients + 64 * k, qp, expected + (k >> 1) * 8 * 32 + (k & 1) * 8);
        }
        if (!conforming) {
          ++nonconforming;
          continue;
        }
        for (int k = 0; k < 4; ++k) {
          list.sReconstructionFuncs.pfDequant8x8(coefficients + 64 * k, g_kDequant8x8.iRows, qp);
        }
        alignas(32) uint8_t actual[16 * 32];
        memcpy(actual, pred, sizeof actual);
        list.sReconstructionFuncs.pfIDctFourT8Rec(actual, coefficients);
        for (int y = 0; y < 16; ++y) ASSERT_EQ(0, memcmp(expected + 32 * y, actual + 32 * y, 16)) << "row " << y;
      }
      EXPECT_GT(coded, 30) << "levels to reconstruct";
      EXPECT_LT(nonconforming, 3) << "blocks the standard does not define";
    }
  }
}

// The 8x8 callback has no parameter for a kernel, so the one under test is passed through this
// variable. It must be set before OneByScratch runs.
PIDct8RecFunc g_in_place = nullptr;
void OneByScratch(uint8_t* dst, int32_t dst_stride, const uint8_t* pred, int32_t pred_stride, int16_t* dct) {
  ReconstructViaScratch(dst, dst_stride, pred, pred_stride, dct, g_in_place, WelsBlockCopy8x8_c);
}

TEST(ResidualKernelsTest, ScratchReconstructionEqualsTheInPlaceKernels) {
  wels_test::KernelRandom random;
  for (uint32_t word : wels_test::PortableAndHostWords()) {
    const SEncoderFuncList list = TableFor(word);
    g_in_place = list.sReconstructionFuncs.pfIDctT8Rec;
    for (int round = 0; round < 50; ++round) {
      // The prediction has a pitch of 24, the scratch block 32 and the destination 40, so mixing
      // up two of them cannot go unnoticed.
      alignas(32) uint8_t pred[16 * 24];
      random.FillSamples(pred, sizeof pred);
      alignas(32) int16_t levels[256];
      random.FillCoefficients(levels, 256, 300, 60);
      // The in-place kernels on a copy of the prediction at pitch 32.
      alignas(32) uint8_t direct[16 * 32];
      for (int y = 0; y < 16; ++y) memcpy(direct + 32 * y, pred + 24 * y, 16);
      alignas(32) int16_t dct[256];
      memcpy(dct, levels, sizeof dct);
      list.sReconstructionFuncs.pfIDctFourT8Rec(direct, dct);

      uint8_t actual[16 * 40];
      memset(actual, 0, sizeof actual);
      // The levels are restored before every run, since a reconstruction kernel may use the
      // coefficient array as working space.
      memcpy(dct, levels, sizeof dct);
      ReconstructViaScratch(actual, 40, pred, 24, dct, g_in_place, WelsBlockCopy8x8_c);
      // The single call covers only the first block, so just its 8 columns and 8 rows are
      // compared.
      for (int y = 0; y < 8; ++y) ASSERT_EQ(0, memcmp(direct + 32 * y, actual + 40 * y, 8)) << "one block, row " << y;

      memset(actual, 0, sizeof actual);
      memcpy(dct, levels, sizeof dct);
      ReconstructFour8x8(actual, 40, pred, 24, dct, OneByScratch);
      for (int y = 0; y < 16; ++y)
        ASSERT_EQ(0, memcmp(direct + 32 * y, actual + 40 * y, 16)) << "four blocks, row " << y;
    }
  }
}

TEST(ResidualKernelsTest, BlockOffsetsAddressEveryBlockOnce) {
  constexpr int32_t kLumaStride = 96, kChromaStride = 48;
  int32_t offsets[24];
  FillBlockOffsets(offsets, kLumaStride, kChromaStride);
  for (int k = 0; k < 16; ++k) {
    const int raster = g_kuiRasterIndexOfBlock[k];
    // Block 2 in decoding order is raster block 4, the first of the second row: 4 * 96 = 384.
    EXPECT_EQ(4 * (raster % 4) + 4 * (raster / 4) * kLumaStride, offsets[k]) << "luma block " << k;
  }
  for (int plane = 0; plane < 2; ++plane) {
    // Columns 0 and 4, rows 0 and 4 of the 8x8 chroma block: every sample once.
    int covered[8][8] = {};
    for (int b = 0; b < 4; ++b) {
      const int32_t offset = offsets[16 + 4 * plane + b];
      // Both coordinates can be recovered because every column offset is smaller than the stride.
      const int x = offset % kChromaStride, y = offset / kChromaStride;
      EXPECT_EQ(4 * (b & 1), x) << "chroma block " << b;
      EXPECT_EQ(4 * (b >> 1), y) << "chroma block " << b;
      for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
          if (y + dy < 8 && x + dx < 8) ++covered[y + dy][x + dx];
    }
    for (auto& row : covered)
      for (int c : row) EXPECT_EQ(1, c);
  }
}

TEST(ResidualKernelsTest, FlatQuantiserReportsItsLargestLevel) {
  wels_test::KernelRandom random;
  for (int round = 0; round < 200; ++round) {
    int16_t coefficients[16];
    random.FillCoefficients(coefficients, 16, 3000, 30);
    // Only entry 0 is set and the other seven are zero, so a quantiser that read further entries
    // would give different levels.
    const int16_t ff[8] = {static_cast<int16_t>(random.Uniform(0, 5000))};
    const int16_t mf[8] = {static_cast<int16_t>(random.Uniform(1, 13))};
    int16_t expected[16];
    memcpy(expected, coefficients, sizeof expected);
    WelsQuant4x4Flat_c(expected, ff, mf);
    int16_t largest = 0;
    for (int16_t level : expected)
      largest = std::max<int16_t>(largest, static_cast<int16_t>(level < 0 ? -level : level));
    // No magnitude is negative, so a result that was never written is noticed even when all levels
    // are zero.
    int16_t max = -1;
    QuantScalar4x4Max(coefficients, ff, mf, &max);
    ASSERT_EQ(0, memcmp(expected, coefficients, sizeof expected));
    ASSERT_EQ(largest, max);
  }
}

}  // namespace
}  // namespace wels
