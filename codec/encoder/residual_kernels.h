#ifndef CODEC_ENCODER_RESIDUAL_KERNELS_H_
#define CODEC_ENCODER_RESIDUAL_KERNELS_H_

// The residual routines the macroblock coder calls directly, beside the
// kernels of the function table: the flat quantiser that reports its largest
// level, the luma DC Hadamard and its low-QP dequantisation, the chroma DC
// inverse transform, reconstruction through a scratch block, and the table of
// 4x4 block offsets. Layouts as in forward_transform.h; products are formed
// in 32 bits and stored truncated to 16 bits.

#include <stdint.h>

#include "codec/common/block_copy.h"
#include "codec/common/h264_tables.h"
#include "codec/common/reconstruction.h"

namespace wels {

// The flat-weight 4x4 dequantisation factors uiRows[QP][position % 8]:
// normAdjust4x4 times 2^(QP / 6) (H.264 clause 8.5.9 divided by 16).
struct SDequant4x4Table {
  uint16_t uiRows[52][8];
};
constexpr SDequant4x4Table MakeDequant4x4Table() {
  // Raster positions 0..7 by their normAdjust4x4 class.
  constexpr int kPositionClass[8] = {0, 2, 0, 2, 2, 1, 2, 1};
  SDequant4x4Table table = {};
  for (int qp = 0; qp < 52; ++qp) {
    for (int i = 0; i < 8; ++i) {
      table.uiRows[qp][i] = static_cast<uint16_t>(g_kiNormAdjust4x4Classes[qp % 6][kPositionClass[i]] << (qp / 6));
    }
  }
  return table;
}
inline constexpr SDequant4x4Table g_kDequant4x4 = MakeDequant4x4Table();

// The flat-weight LevelScale8x8 iRows[QP % 6][position] (16 normAdjust8x8,
// column-major like the coefficients), as the 8x8 dequantiser takes it.
struct SDequant8x8Table {
  int32_t iRows[6][64];
};
constexpr SDequant8x8Table MakeDequant8x8Table() {
  SDequant8x8Table table = {};
  for (int m = 0; m < 6; ++m) {
    for (int i = 0; i < 64; ++i) table.iRows[m][i] = 16 * g_kiNormAdjust8x8[m][i];
  }
  return table;
}
inline constexpr SDequant8x8Table g_kDequant8x8 = MakeDequant8x8Table();

// Quantises 16 coefficients with ff[0] and mf[0] as the flat quantiser does;
// *max receives the largest level magnitude.
void QuantScalar4x4Max(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max);

// The 4x4 Hadamard H X H in place (raster in and out), no scaling.
void Hadamard4x4(int16_t* values);
// The luma DC levels after Hadamard4x4 at QP 0..11:
// (v * s + 2^(1 - QP / 6)) >> (2 - QP / 6), s the DC factor of QP % 6.
void DequantLumaDcLowQp(int16_t* values, int32_t qp);
// The 2x2 chroma DC inverse transform of four levels (raster), each result
// times `factor` (g_kDequant4x4.uiRows[QPc][0]) halved.
void InverseChromaDc2x2(int16_t* values, int32_t factor);

// Reconstruction by an in-place routine (rows 32 bytes apart): the
// prediction is copied into a scratch block, reconstructed there and copied
// to the destination, both copies by `copy`.
void ReconstructViaScratch(uint8_t* dst, int32_t dst_stride, const uint8_t* pred, int32_t pred_stride,
                           int16_t* dct, PIDct8RecFunc in_place, PBlockCopyFunc copy);
// The four 8x8 blocks of a macroblock (64 coefficients each), one by one.
void ReconstructFour8x8(uint8_t* dst, int32_t dst_stride, const uint8_t* pred, int32_t pred_stride,
                        int16_t* dct, void (*one8x8)(uint8_t* dst, int32_t dst_stride, const uint8_t* pred,
                                                     int32_t pred_stride, int16_t* dct));

// Byte offsets of the 24 4x4 blocks of a macroblock: 16 luma in decoding
// order, then Cb and Cr in raster order, for the planes' strides.
void FillBlockOffsets(int32_t* offsets, int32_t luma_stride, int32_t chroma_stride);

}  // namespace wels

#endif  // CODEC_ENCODER_RESIDUAL_KERNELS_H_
