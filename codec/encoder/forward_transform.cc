/*
 * Computes the residual, source minus prediction, and transforms it in portable C++, then picks
 * the kernels for a processor. The two-dimensional transforms run a one-dimensional pass over one
 * direction, keep the result in a local array and run the same pass over the other. The four-block
 * forms call the single-block ones at quadrant offsets, and the block order they leave in the
 * coefficient buffer is the one the luma DC Hadamard relies on. The SIMD forms have to match these
 * results exactly, so widths, shifts and rounding here are part of the contract.
 */
#include "codec/encoder/forward_transform.h"

#include "codec/common/cpu_features.h"

namespace wels {
namespace {

// H.264 4x4 forward core transform, one dimension.
void Forward4(int32_t e0, int32_t e1, int32_t e2, int32_t e3, int32_t out[4]) {
  // Sums feed the even outputs and differences the odd ones, which equals multiplying by the rows
  // (1,1,1,1), (2,1,-1,-2), (1,-1,-1,1) and (1,-2,2,-1). An input of 1,0,0,0 gives 1,2,1,1.
  const int32_t s03 = e0 + e3;
  const int32_t d03 = e0 - e3;
  const int32_t s12 = e1 + e2;
  const int32_t d12 = e1 - e2;
  out[0] = s03 + s12;
  out[1] = 2 * d03 + d12;
  out[2] = s03 - s12;
  out[3] = d03 - 2 * d12;
}

// The 8x8 forward transform, one dimension, with its floor shifts.
void Forward8(const int32_t s[8], int32_t y[8]) {
  const int32_t a0 = s[0] + s[7], a1 = s[1] + s[6], a2 = s[2] + s[5], a3 = s[3] + s[4];
  const int32_t a4 = s[0] - s[7], a5 = s[1] - s[6], a6 = s[2] - s[5], a7 = s[3] - s[4];
  const int32_t b0 = a0 + a3, b1 = a1 + a2, b2 = a0 - a3, b3 = a1 - a2;
  // The shifts round down, so negating the input does not simply negate the output: a4 = 1
  // contributes 1 + 0 = 1 to b4, but a4 = -1 contributes -1 + -1 = -2. Rewriting them as divisions
  // would change results.
  const int32_t b4 = a5 + a6 + (a4 + (a4 >> 1));
  const int32_t b5 = a4 - a7 - (a6 + (a6 >> 1));
  const int32_t b6 = a4 + a7 - (a5 + (a5 >> 1));
  const int32_t b7 = a5 - a6 + (a7 + (a7 >> 1));
  y[0] = b0 + b1;
  y[4] = b0 - b1;
  y[2] = b2 + (b3 >> 1);
  y[6] = (b2 >> 1) - b3;
  y[1] = b4 + (b7 >> 2);
  y[7] = (b4 >> 2) - b7;
  y[3] = b5 + (b6 >> 2);
  y[5] = b6 - (b5 >> 2);
}

// Clamps as the signed 32-to-16-bit pack of the SSE2 Hadamard does.
int16_t Saturate16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

}  // namespace

void WelsDctT4_c(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred, int32_t pred_stride) {
  int32_t t[4][4];
  for (int i = 0; i < 4; ++i) {
    const uint8_t* s = src + i * src_stride;
    const uint8_t* p = pred + i * pred_stride;
    Forward4(s[0] - p[0], s[1] - p[1], s[2] - p[2], s[3] - p[3], t[i]);
  }
  // Without shifts, the order of the two passes does not matter. A coefficient is at most 36 * 255
  // = 9180 in magnitude, so the narrowing loses nothing.
  for (int j = 0; j < 4; ++j) {
    int32_t out[4];
    Forward4(t[0][j], t[1][j], t[2][j], t[3][j], out);
    for (int v = 0; v < 4; ++v)
      dct[4 * v + j] = static_cast<int16_t>(out[v]);
  }
}

void WelsDctFourT4_c(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                     int32_t pred_stride) {
  // Blocks go top-left, top-right, bottom-left, bottom-right: k = 3 reads at x = 4, y = 4 and
  // writes from dct + 48.
  for (int k = 0; k < 4; ++k) {
    const int x = (k & 1) * 4;
    const int y = (k >> 1) * 4;
    WelsDctT4_c(dct + 16 * k, src + y * src_stride + x, src_stride, pred + y * pred_stride + x, pred_stride);
  }
}

void WelsDctT8_c(int16_t* dct, const uint8_t* src, int32_t src_stride, const uint8_t* pred, int32_t pred_stride) {
  // Vertical pass first, kept in 16 bits; the shifts make the order matter.
  int16_t t[8][8];
  for (int j = 0; j < 8; ++j) {
    int32_t column[8], out[8];
    for (int i = 0; i < 8; ++i)
      column[i] = src[i * src_stride + j] - pred[i * pred_stride + j];
    Forward8(column, out);
    for (int v = 0; v < 8; ++v)
      t[v][j] = static_cast<int16_t>(out[v]);
  }
  for (int v = 0; v < 8; ++v) {
    int32_t row[8], out[8];
    for (int j = 0; j < 8; ++j)
      row[j] = t[v][j];
    Forward8(row, out);
    // Storing v as the fast index gives the column-major layout, which the SIMD forms get by not
    // transposing back after their second pass.
    for (int u = 0; u < 8; ++u)
      dct[8 * u + v] = static_cast<int16_t>(out[u]);
  }
}

void WelsDctFourT8_c(int16_t* dct, const uint8_t* src, const uint8_t* pred) {
  constexpr int32_t kSrcPitch = 16;
  constexpr int32_t kPredPitch = 32;
  for (int k = 0; k < 4; ++k) {
    const int x = (k & 1) * 8;
    const int y = (k >> 1) * 8;
    WelsDctT8_c(dct + 64 * k, src + y * kSrcPitch + x, kSrcPitch, pred + y * kPredPitch + x, kPredPitch);
  }
}

void WelsHadamardT4Dc_c(int16_t* luma_dc, const int16_t* dct) {
  // Block k = 4q + s: quadrant q and block s within it, both in the order
  // top-left, top-right, bottom-left, bottom-right.
  int32_t d[4][4];
  for (int k = 0; k < 16; ++k) {
    const int q = k >> 2, s = k & 3;
    // Puts each DC at its block's place in the macroblock: k = 6 has q = 1 and s = 2, hence row 1,
    // column 2.
    d[(q >> 1) * 2 + (s >> 1)][(q & 1) * 2 + (s & 1)] = dct[16 * k];
  }
  static constexpr int kSign[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
  for (int v = 0; v < 4; ++v) {
    for (int u = 0; u < 4; ++u) {
      int32_t sum = 0;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          sum += kSign[v][y] * kSign[u][x] * d[y][x];
      // Adding 1 before the floor shift rounds halves upwards: a sum of 1 gives 1 and a sum of -1
      // gives 0.
      luma_dc[4 * v + u] = Saturate16((sum + 1) >> 1);
    }
  }
}

void WelsTransformSkip4x4_c(int16_t* out, const uint8_t* src, int32_t src_stride, const uint8_t* pred,
                            int32_t pred_stride) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out[15 - (4 * i + j)] = static_cast<int16_t>(4 * (src[i * src_stride + j] - pred[i * pred_stride + j]));
}

void WelsInitForwardTransformFuncs(SForwardTransformKernels* kernels, uint32_t cpu_features) {
  kernels->pfDctT4 = WelsDctT4_c;
  kernels->pfDctFourT4 = WelsDctFourT4_c;
  kernels->pfDctFourT8 = WelsDctFourT8_c;
  kernels->pfHadamardT4Dc = WelsHadamardT4Dc_c;
  kernels->pfTransformSkip4x4 = WelsTransformSkip4x4_c;
  // The tests run from older to newer instruction sets and look at one bit each, so reordering
  // them would let a slower form win. The Hadamard has no AVX2 form and keeps what the earlier
  // steps stored.
  if (cpu_features & CPU_FEATURE_MMXEX)
    kernels->pfDctT4 = WelsDctT4_mmx;
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfDctT4 = WelsDctT4_sse2;
    kernels->pfDctFourT4 = WelsDctFourT4_sse2;
    kernels->pfDctFourT8 = WelsDctFourT8_sse2;
    kernels->pfHadamardT4Dc = WelsHadamardT4Dc_sse2;
  }
  if (cpu_features & CPU_FEATURE_AVX2) {
    kernels->pfDctT4 = WelsDctT4_avx2;
    kernels->pfDctFourT4 = WelsDctFourT4_avx2;
    kernels->pfDctFourT8 = WelsDctFourT8_avx2;
  }
}

}  // namespace wels
