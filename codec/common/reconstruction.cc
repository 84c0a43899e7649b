/*
 * Turns quantised H.264 levels back into samples with portable kernels, and chooses which kernels
 * callers run. Dequantisation scales a coefficient block in place, an inverse transform makes a
 * residual from it, and the rounded residual is added to the prediction and clipped to 0..255. The
 * 4x4 inverse-transform entry points share one helper, whether the prediction has its own buffer
 * or already sits in the destination. The two init functions fill tables of function pointers,
 * portable forms first, then the SIMD forms whose CPU bit is set, so a table must be filled before
 * its slots are called.
 */
#include "codec/common/reconstruction.h"

#include "codec/common/coded_blocks.h"
#include "codec/common/cpu_features.h"
#include "codec/common/sample_math.h"

namespace wels {
namespace {

// H.264 clause 8.5.12.2, one dimension.
void Inverse4(int32_t c0, int32_t c1, int32_t c2, int32_t c3, int32_t out[4]) {
  const int32_t e0 = c0 + c2;
  const int32_t e1 = c0 - c2;
  const int32_t e2 = (c1 >> 1) - c3;
  const int32_t e3 = c1 + (c3 >> 1);
  out[0] = e0 + e3;
  out[1] = e1 + e2;
  out[2] = e1 - e2;
  out[3] = e0 - e3;
}

// Rows in 16 bits, then columns in 32 bits; adds (g + 32) >> 6 to pred.
void InverseTransformAdd4x4(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                            const int16_t* dct) {
  // The column pass reads wrapped numbers when a row result leaves 16 bits. A lone DC of 64 gives
  // 64 in t[0..3], then 64 in all of g, and (64 + 32) >> 6 adds 1 to all 16 samples.
  int16_t t[16];
  for (int r = 0; r < 4; ++r) {
    int32_t out[4];
    Inverse4(dct[4 * r], dct[4 * r + 1], dct[4 * r + 2], dct[4 * r + 3], out);
    for (int x = 0; x < 4; ++x)
      t[4 * r + x] = Wrap16(out[x]);
  }
  for (int x = 0; x < 4; ++x) {
    int32_t g[4];
    Inverse4(t[x], t[4 + x], t[8 + x], t[12 + x], g);
    for (int y = 0; y < 4; ++y)
      rec[y * stride + x] = Clip255(pred[y * pred_stride + x] + ((g[y] + 32) >> 6));
  }
}

// H.264 clause 8.5.13.2, one dimension; in[k] is element k of the row.
void Inverse8(const int32_t in[8], int32_t out[8]) {
  const int32_t a0 = in[0] + in[4];
  const int32_t a2 = in[0] - in[4];
  const int32_t a4 = (in[2] >> 1) - in[6];
  const int32_t a6 = in[2] + (in[6] >> 1);
  const int32_t b0 = a0 + a6;
  const int32_t b2 = a2 + a4;
  const int32_t b4 = a2 - a4;
  const int32_t b6 = a0 - a6;
  const int32_t a1 = in[5] - in[3] - in[7] - (in[7] >> 1);
  const int32_t a3 = in[1] + in[7] - in[3] - (in[3] >> 1);
  const int32_t a5 = in[7] - in[1] + in[5] + (in[5] >> 1);
  const int32_t a7 = in[3] + in[5] + in[1] + (in[1] >> 1);
  const int32_t b1 = a1 + (a7 >> 2);
  const int32_t b7 = a7 - (a1 >> 2);
  const int32_t b3 = a3 + (a5 >> 2);
  const int32_t b5 = (a3 >> 2) - a5;
  // Outputs k and 7 - k are the sum and the difference of one pair: an even-input term and an
  // odd-input term.
  out[0] = b0 + b7;
  out[1] = b2 + b5;
  out[2] = b4 + b3;
  out[3] = b6 + b1;
  out[4] = b6 - b1;
  out[5] = b4 - b3;
  out[6] = b2 - b5;
  out[7] = b0 - b7;
}

constexpr int32_t kPitch32 = 32;

}  // namespace

// Index i & 7 repeats every two rows, so rows 0 and 2 use multipliers 0..3 and rows 1 and 3 use
// 4..7.
void WelsDequant4x4_c(int16_t* dct, const uint16_t* multipliers) {
  for (int i = 0; i < 16; ++i)
    dct[i] = WrapMul16(dct[i], multipliers[i & 7]);
}

void WelsDequant4x4Flat_c(int16_t* dct, const uint16_t* multipliers) {
  for (int i = 0; i < 16; ++i)
    dct[i] = WrapMul16(dct[i], multipliers[0]);
}

void WelsDequantFour4x4_c(int16_t* dct, const uint16_t* multipliers) {
  for (int i = 0; i < 64; ++i)
    dct[i] = WrapMul16(dct[i], multipliers[i & 7]);
}

void WelsDequantIHadamard4x4_c(int16_t* dct, uint16_t multiplier) {
  // The 4x4 Hadamard in both dimensions (rows h0..h3 = ++++, ++--, +--+, +-+-).
  static constexpr int kSign[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
  // The sums need their own array: each reads all 16 inputs, so storing into dct early would
  // corrupt the later ones. The largest magnitude, 16 * 32768 = 524288, fits 32 bits.
  int32_t out[16];
  for (int v = 0; v < 4; ++v) {
    for (int u = 0; u < 4; ++u) {
      int32_t sum = 0;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          sum += kSign[v][y] * kSign[u][x] * dct[4 * y + x];
      out[4 * v + u] = sum;
    }
  }
  for (int i = 0; i < 16; ++i)
    dct[i] = WrapMul16(out[i], multiplier);
}

void WelsDequant8x8_c(int16_t* dct, const int32_t (*level_scale)[64], int32_t qp) {
  const int32_t q6 = qp / 6;
  const int32_t* scale = level_scale[qp % 6];
  for (int i = 0; i < 64; ++i) {
    // H.264 clause 8.5.13.1; the product wraps in 32 bits rather than
    // overflow when a caller's table holds more than the default.
    const uint32_t product = static_cast<uint32_t>(dct[i]) * static_cast<uint32_t>(scale[i]);
    // From QP 36 on, the right shift 6 - q6 would be zero or negative, so scaling becomes a left
    // shift. At QP 0 a level of 7 with scale 320 gives (2240 + 32) >> 6 = 35.
    if (q6 >= 6)
      dct[i] = Wrap16(static_cast<int32_t>(product << (q6 - 6)));
    else
      dct[i] = Wrap16(static_cast<int32_t>(product + (1u << (5 - q6))) >> (6 - q6));
  }
}

void WelsIDctT4Rec_c(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride, const int16_t* dct) {
  InverseTransformAdd4x4(rec, stride, pred, pred_stride, dct);
}

void WelsIDctFourT4Rec_c(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                         const int16_t* dct) {
  for (int k = 0; k < 4; ++k) {
    const int x = (k & 1) * 4;
    const int y = (k >> 1) * 4;
    InverseTransformAdd4x4(rec + y * stride + x, stride, pred + y * pred_stride + x, pred_stride, dct + 16 * k);
  }
}

void WelsIDctRecI16x16Dc_c(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                           const int16_t* dc) {
  // Each DC covers a 4x4 square: the sample at x 9, y 6 takes dc[4 * 1 + 2]. No transform is run
  // because both passes would return a lone DC unchanged.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      rec[y * stride + x] = Clip255(pred[y * pred_stride + x] + ((dc[4 * (y >> 2) + (x >> 2)] + 32) >> 6));
}

void WelsIDctT8Rec_c(uint8_t* rec, int16_t* dct) {
  // Horizontal pass over each vertical frequency v (row v holds dct[8u + v]),
  // kept in 16 bits in place of the coefficients.
  for (int v = 0; v < 8; ++v) {
    // The inputs are copied out first because the results go back to the same places in dct; this
    // is how the call consumes its coefficients.
    int32_t in[8], out[8];
    for (int u = 0; u < 8; ++u)
      in[u] = dct[8 * u + v];
    Inverse8(in, out);
    for (int x = 0; x < 8; ++x)
      dct[8 * x + v] = Wrap16(out[x]);
  }
  // Vertical pass in 32 bits: column x holds dct[8x + v] for v = 0..7.
  for (int x = 0; x < 8; ++x) {
    int32_t in[8], g[8];
    for (int v = 0; v < 8; ++v)
      in[v] = dct[8 * x + v];
    Inverse8(in, g);
    for (int y = 0; y < 8; ++y)
      rec[kPitch32 * y + x] = Clip255(rec[kPitch32 * y + x] + ((g[y] + 32) >> 6));
  }
}

void WelsIDctFourT8Rec_c(uint8_t* rec, int16_t* dct) {
  for (int k = 0; k < 4; ++k)
    WelsIDctT8Rec_c(rec + (k >> 1) * 8 * kPitch32 + (k & 1) * 8, dct + 64 * k);
}

void WelsTransformSkipRec4x4_c(uint8_t* rec, int32_t stride, const uint8_t* pred, int32_t pred_stride,
                               const int16_t* coef) {
  // Coefficients are taken in reverse, so coef[15] lands on the top-left sample; a value of 8
  // there adds (8 + 8) >> 4 = 1.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      rec[y * stride + x] = Clip255(pred[y * pred_stride + x] + ((coef[15 - (4 * y + x)] + 8) >> 4));
}

// One buffer can be both prediction and result because the residual comes from coef alone and each
// sample is read just before its own store.
void WelsIdct4x4Add_c(uint8_t* dst, int32_t stride, const int16_t* coef) {
  InverseTransformAdd4x4(dst, stride, dst, stride, coef);
}

void WelsIdctFour4x4_c(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts) {
  ForEachCodedBlock(dst, stride, coef, non_zero_counts, WelsIdct4x4Add_c);
}

void WelsInitReconstructionFuncs(SReconstructionKernels* kernels, uint32_t cpu_features) {
  kernels->pfDequant4x4 = WelsDequant4x4_c;
  kernels->pfDequant4x4Flat = WelsDequant4x4Flat_c;
  kernels->pfDequantFour4x4 = WelsDequantFour4x4_c;
  kernels->pfDequantIHadamard4x4 = WelsDequantIHadamard4x4_c;
  kernels->pfDequant8x8 = WelsDequant8x8_c;
  kernels->pfIDctT4Rec = WelsIDctT4Rec_c;
  kernels->pfIDctFourT4Rec = WelsIDctFourT4Rec_c;
  kernels->pfIDctRecI16x16Dc = WelsIDctRecI16x16Dc_c;
  kernels->pfIDctT8Rec = WelsIDctT8Rec_c;
  kernels->pfIDctFourT8Rec = WelsIDctFourT8Rec_c;
  kernels->pfTransformSkipRec4x4 = WelsTransformSkipRec4x4_c;
  // These blocks simply overwrite slots, so moving one changes which form wins. The flat
  // dequantisation and transform-skip slots stay portable whatever the flags.
  if (cpu_features & CPU_FEATURE_MMXEX)
    kernels->pfIDctT4Rec = WelsIDctT4Rec_mmx;
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfDequant4x4 = WelsDequant4x4_sse2;
    kernels->pfDequantFour4x4 = WelsDequantFour4x4_sse2;
    kernels->pfDequantIHadamard4x4 = WelsDequantIHadamard4x4_sse2;
    kernels->pfDequant8x8 = WelsDequant8x8_sse2;
    kernels->pfIDctT4Rec = WelsIDctT4Rec_sse2;
    kernels->pfIDctFourT4Rec = WelsIDctFourT4Rec_sse2;
    kernels->pfIDctRecI16x16Dc = WelsIDctRecI16x16Dc_sse2;
    kernels->pfIDctT8Rec = WelsIDctT8Rec_sse2;
    kernels->pfIDctFourT8Rec = WelsIDctFourT8Rec_sse2;
  }
  if (cpu_features & CPU_FEATURE_AVX) {
    kernels->pfIDctT8Rec = WelsIDctT8Rec_avx;
    kernels->pfIDctFourT8Rec = WelsIDctFourT8Rec_avx;
  }
  if (cpu_features & CPU_FEATURE_AVX2) {
    kernels->pfDequant8x8 = WelsDequant8x8_avx2;
    kernels->pfIDctT4Rec = WelsIDctT4Rec_avx2;
    kernels->pfIDctFourT4Rec = WelsIDctFourT4Rec_avx2;
  }
}

void WelsInitIdctAddFuncs(SIdctAddKernels* kernels, uint32_t cpu_features) {
  kernels->pfIdct4x4Add = WelsIdct4x4Add_c;
  kernels->pfIdctFour4x4 = WelsIdctFour4x4_c;
  if (cpu_features & CPU_FEATURE_MMXEX) {
    kernels->pfIdct4x4Add = WelsIdct4x4Add_mmx;
    kernels->pfIdctFour4x4 = WelsIdctFour4x4_mmx;
  }
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfIdct4x4Add = WelsIdct4x4Add_sse2;
    kernels->pfIdctFour4x4 = WelsIdctFour4x4_sse2;
  }
  // This four-block form ignores the counts, so once it is selected a block with count 0 must hold
  // only zeros, or its AC values are added too.
  if (cpu_features & CPU_FEATURE_AVX2) {
    kernels->pfIdct4x4Add = WelsIdct4x4Add_avx2;
    kernels->pfIdctFour4x4 = WelsIdctFour4x4_avx2;
  }
}

}  // namespace wels
