/*
 * Computes the residual steps that are called directly, not through the function table. The
 * quantiser and the Hadamard transform reuse the portable kernels, while the DC routines work in
 * place on their level arrays. The two reconstruction helpers fit together: a wrapper around the
 * scratch routine can be passed as the 8x8 routine for a whole macroblock.
 */
#include "codec/encoder/residual_kernels.h"

#include <stdlib.h>
#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/common/sample_math.h"
#include "codec/encoder/quantisation.h"

namespace wels {
namespace {

constexpr int32_t kScratchPitch = 32;

}  // namespace

void QuantScalar4x4Max(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max) {
  WelsQuant4x4Flat_c(dct, ff, mf);
  int32_t largest = 0;
  for (int i = 0; i < 16; ++i) {
    const int32_t magnitude = abs(dct[i]);
    if (magnitude > largest) largest = magnitude;
  }
  *max = static_cast<int16_t>(largest);
}

// A factor of 1 turns the combined transform and dequantisation into the bare transform.
void Hadamard4x4(int16_t* values) { WelsDequantIHadamard4x4_c(values, 1); }

void DequantLumaDcLowQp(int16_t* values, int32_t qp) {
  const int32_t scale = g_kiNormAdjust4x4Classes[qp % 6][0];
  const int32_t shift = 2 - qp / 6;
  // Beyond QP 11 this shift count would be negative. At QP 0 a value of 7 gives (7 * 10 + 2) >> 2
  // = 18.
  const int32_t round = 1 << (1 - qp / 6);
  for (int i = 0; i < 16; ++i) values[i] = Wrap16((values[i] * scale + round) >> shift);
}

void InverseChromaDc2x2(int16_t* values, int32_t factor) {
  const int32_t s02 = values[0] + values[2], d02 = values[0] - values[2];
  const int32_t s13 = values[1] + values[3], d13 = values[1] - values[3];
  values[0] = Wrap16(((s02 + s13) * factor) >> 1);
  values[1] = Wrap16(((s02 - s13) * factor) >> 1);
  values[2] = Wrap16(((d02 + d13) * factor) >> 1);
  values[3] = Wrap16(((d02 - d13) * factor) >> 1);
}

void ReconstructViaScratch(uint8_t* dst, int32_t dst_stride, const uint8_t* pred, int32_t pred_stride,
                           int16_t* dct, PIDct8RecFunc in_place, PBlockCopyFunc copy) {
  alignas(16) uint8_t scratch[16 * kScratchPitch];
  copy(scratch, kScratchPitch, pred, pred_stride);
  in_place(scratch, dct);
  copy(dst, dst_stride, scratch, kScratchPitch);
}

void ReconstructFour8x8(uint8_t* dst, int32_t dst_stride, const uint8_t* pred, int32_t pred_stride,
                        int16_t* dct, void (*one8x8)(uint8_t* dst, int32_t dst_stride, const uint8_t* pred,
                                                     int32_t pred_stride, int16_t* dct)) {
  for (int k = 0; k < 4; ++k) {
    // Block 3 starts at column 8, row 8, and its coefficients at 192.
    const int x = 8 * (k & 1), y = 8 * (k >> 1);
    one8x8(dst + y * dst_stride + x, dst_stride, pred + y * pred_stride + x, pred_stride, dct + 64 * k);
  }
}

void FillBlockOffsets(int32_t* offsets, int32_t luma_stride, int32_t chroma_stride) {
  const int32_t s = luma_stride;
  const int32_t luma[16] = {0,      4,          4 * s,       4 * s + 4,   8,           12,
                            4 * s + 8, 4 * s + 12, 8 * s,   8 * s + 4,   12 * s,      12 * s + 4,
                            8 * s + 8, 8 * s + 12, 12 * s + 8, 12 * s + 12};
  memcpy(offsets, luma, sizeof luma);
  // Each chroma 4x4 block lies 4 columns or 4 rows from its neighbour.
  const int32_t chroma[4] = {0, 4, 4 * chroma_stride, 4 * chroma_stride + 4};
  memcpy(offsets + 16, chroma, sizeof chroma);
  // Cb and Cr share the same four offsets, since each is relative to its own plane.
  memcpy(offsets + 20, chroma, sizeof chroma);
}

}  // namespace wels
