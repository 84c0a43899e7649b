#ifndef CODEC_ENCODER_QUANT_TABLES_H_
#define CODEC_ENCODER_QUANT_TABLES_H_

// The 4x4 and 8x8 quantisation tables of the macroblock coder, by position modulo 8
// as the quantisers take them: level = ((|w| + ff) * mf) >> 16.
//
// The multiplier of a position is the one whose level, dequantised by the
// decoder's normAdjust4x4 factor and put through its inverse transform,
// gives back the coefficient's residual: 2^21 / (V * G) at QP 0..5, with
// G = 16, 25, 20 the gains of the forward and inverse transform together
// for the three position classes, halved for every 6 QP beyond 6 (doubled
// below). The rounding offset is one sixth of the quantiser step; at QP + 6
// it is one third of the step at QP, the intra rounding.

#include <stdint.h>

#include "codec/common/h264_tables.h"

namespace wels {

// Rows of 16 bytes each, 16-byte aligned as the SIMD quantisers load them.
struct alignas(16) SQuantTables {
  int16_t iMf[52][8];
  int16_t iFf[58][8];
};

constexpr SQuantTables MakeQuantTables() {
  // Raster positions 0..7 by their class: 0 both frequencies even, 1 both
  // odd, 2 mixed.
  constexpr int kPositionClass[8] = {0, 2, 0, 2, 2, 1, 2, 1};
  constexpr int kGain[3] = {16, 25, 20};
  SQuantTables tables = {};
  for (int qp = 0; qp < 58; ++qp) {
    for (int i = 0; i < 8; ++i) {
      const int c = kPositionClass[i];
      const int64_t v = g_kiNormAdjust4x4Classes[qp % 6][c];
      // MF of the standard form (|w| * MF) >> (15 + QP / 6), rounded.
      const int64_t mf_standard = ((int64_t{1} << 21) + v * kGain[c] / 2) / (v * kGain[c]);
      const int shift = qp / 6;
      // The step in coefficient units is 2^(15 + shift) / MF.
      const int64_t step_num = int64_t{1} << (15 + shift);
      tables.iFf[qp][i] = static_cast<int16_t>((step_num + 3 * mf_standard) / (6 * mf_standard));
      if (qp < 52) {
        const int64_t mf = shift == 0 ? 2 * mf_standard : (mf_standard + ((int64_t{1} << (shift - 1)) >> 1)) >> (shift - 1);
        tables.iMf[qp][i] = static_cast<int16_t>(mf);
      }
    }
  }
  return tables;
}
inline constexpr SQuantTables g_kQuant4x4 = MakeQuantTables();

// The 8x8 tables by coefficient position (column by column), derived the
// same way: 2^23 / (V * G) in the standard form, with V the decoder's
// normAdjust8x8 factor and G the product of the forward transform's row
// gains 8, 289/32, 5, 289/32, 8, 289/32, 5, 289/32 of the position's two
// frequencies, which the inverse transform undoes. Inter rounding only.
struct alignas(32) SQuant8x8Tables {
  int16_t iMf[52][64];
  int16_t iFf[52][64];
};

constexpr SQuant8x8Tables MakeQuant8x8Tables() {
  constexpr int64_t kRowGainX32[8] = {256, 289, 160, 289, 256, 289, 160, 289};
  SQuant8x8Tables tables = {};
  for (int qp = 0; qp < 52; ++qp) {
    for (int i = 0; i < 64; ++i) {
      const int64_t v = g_kiNormAdjust8x8[qp % 6][i];
      const int64_t gain_x1024 = kRowGainX32[i >> 3] * kRowGainX32[i & 7];
      const int64_t den = v * gain_x1024;
      const int64_t mf_standard = ((int64_t{1} << 33) + den / 2) / den;
      const int shift = qp / 6;
      const int64_t step_num = int64_t{1} << (15 + shift);
      tables.iFf[qp][i] = static_cast<int16_t>((step_num + 3 * mf_standard) / (6 * mf_standard));
      const int64_t mf = shift == 0 ? 2 * mf_standard : (mf_standard + ((int64_t{1} << (shift - 1)) >> 1)) >> (shift - 1);
      tables.iMf[qp][i] = static_cast<int16_t>(mf);
    }
  }
  return tables;
}
inline constexpr SQuant8x8Tables g_kQuant8x8 = MakeQuant8x8Tables();

// The tables of a QP: inter rounding, and intra rounding from QP + 6.
inline const int16_t* QuantMf(int32_t qp) { return g_kQuant4x4.iMf[qp]; }
inline const int16_t* QuantFfInter(int32_t qp) { return g_kQuant4x4.iFf[qp]; }
inline const int16_t* QuantFfIntra(int32_t qp) { return g_kQuant4x4.iFf[qp + 6]; }
inline const int16_t* Quant8x8Mf(int32_t qp) { return g_kQuant8x8.iMf[qp]; }
inline const int16_t* Quant8x8FfInter(int32_t qp) { return g_kQuant8x8.iFf[qp]; }

}  // namespace wels

#endif  // CODEC_ENCODER_QUANT_TABLES_H_
