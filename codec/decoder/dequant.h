#ifndef CODEC_DECODER_DEQUANT_H_
#define CODEC_DECODER_DEQUANT_H_

// The decoder's dequantisation: the flat tables, the scaling-matrix tables
// of a slice's parameter sets, the two DC transforms and the in-place
// inverse transforms the reconstruction adds with. Coefficient blocks are
// raster ordered (4 * row + column, 8 * row + column for 8x8 blocks).
// Levels are scaled in 64 bits and stored truncated to 16 bits.

#include <stdint.h>

namespace wels {

struct SDecoderContext;

// normAdjust4x4(qp % 6, position) << (qp / 6) for the first two rows of a
// 4x4 block (rows 2 and 3 repeat them: position p uses entry p & 7).
extern const uint16_t (&g_kuiDequantCoeff)[52][8];
// LevelScale8x8 with flat weights 16 (16 x normAdjust8x8), by qp % 6.
extern const uint16_t (&g_kuiDequantCoeff8x8)[6][64];

// Scaling lists of the six 4x4 kinds (intra Y, Cb, Cr, inter Y, Cb, Cr) and
// the two 8x8 kinds (intra Y, inter Y).
enum { kListIntraY = 0, kListIntraCb, kListIntraCr, kListInterY, kListInterCb, kListInterCr };

// Builds sScaledDequant4x4/8x8 for the slice's parameter sets when they carry
// scaling matrices and sets bScalingMatrixInUse; a cache keyed on the PPS id,
// which parameter-set stores invalidate (bScaledDequantBuilt).
void WelsBuildScalingDequantTables(SDecoderContext* ctx);

// The 16 luma DC values at coefficient 16k of block k (decoding order):
// inverse Hadamard, then (f * s + 32) >> 6 with the DC factor of `qp`.
void WelsLumaDcDequantHadamard(int16_t* coef, int32_t qp, SDecoderContext* ctx);
// The four chroma DC values at coefficients 0, 16, 32, 48: 2x2 Hadamard,
// then (f * m) >> 1 with the flat DC factor of `qp`, or >> 5 with the DC
// entry of scaling list `list` (4x4 kinds) when the slice has lists.
void WelsChromaDcDequantHadamard(int16_t* coef, int32_t qp, int32_t list, SDecoderContext* ctx);

// Prediction plus residual, clipped to 0..255, at (dst, stride).
void WelsIdct8x8Add_c(uint8_t* dst, int32_t stride, const int16_t* coef);
// Adds (coef[15 - i] + 8) >> 4 to sample i of the 4x4 block (no transform).
void WelsBypassAdd4x4_c(uint8_t* dst, int32_t stride, const int16_t* coef);

// A level scaled by a factor, stored in 16 bits as the decoder keeps it.
inline int16_t ScaleLevel(int32_t level, int64_t factor) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(level * factor)));
}

}  // namespace wels

#endif  // CODEC_DECODER_DEQUANT_H_
