/*
 * Turns parsed coefficient levels into residual samples and adds them to the prediction. The flat
 * factor tables are computed at compile time; WelsBuildScalingDequantTables derives weighted ones
 * into the context and sets bScalingMatrixInUse, which both DC transforms read to choose their
 * factor and shift. It therefore has to run for a slice before the DC transforms do. The functions
 * that add residuals take no context and work on coefficients that are already scaled.
 */
#include "codec/decoder/dequant.h"

#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

struct SFlatDequant {
  uint16_t uiCoeff4x4[52][8];
  uint16_t uiCoeff8x8[6][64];
};

constexpr SFlatDequant MakeFlatDequant() {
  SFlatDequant t{};
  for (int32_t qp = 0; qp < 52; ++qp) {
    for (int32_t p = 0; p < 8; ++p) {
      // The factor doubles every 6 QP steps: qp 28 takes row 28 % 6 = 4 shifted left by 28 / 6 =
      // 4.
      t.uiCoeff4x4[qp][p] = static_cast<uint16_t>(g_kuiNormAdjust4x4[qp % 6][p] << (qp / 6));
    }
  }
  for (int32_t m = 0; m < 6; ++m) {
    // Has no qp / 6 shift, so whoever uses this table must apply it.
    for (int32_t p = 0; p < 64; ++p) t.uiCoeff8x8[m][p] = static_cast<uint16_t>(16 * g_kiNormAdjust8x8[m][p]);
  }
  return t;
}

constexpr SFlatDequant kFlatDequant = MakeFlatDequant();

uint8_t Clip255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// One row or column of the 8x8 inverse transform (clause 8.5.13.2).
void Idct8(const int32_t* in, int32_t step, int32_t* out, int32_t out_step) {
  // All eight inputs are read before the first output is written. Outputs k and 7 - k are the sum
  // and the difference of the same even and odd part.
  const int32_t d0 = in[0], d1 = in[step], d2 = in[2 * step], d3 = in[3 * step];
  const int32_t d4 = in[4 * step], d5 = in[5 * step], d6 = in[6 * step], d7 = in[7 * step];
  const int32_t a0 = d0 + d4, a4 = d0 - d4;
  const int32_t a2 = (d2 >> 1) - d6, a6 = d2 + (d6 >> 1);
  const int32_t b0 = a0 + a6, b2 = a4 + a2, b4 = a4 - a2, b6 = a0 - a6;
  const int32_t a1 = -d3 + d5 - d7 - (d7 >> 1);
  const int32_t a3 = d1 + d7 - d3 - (d3 >> 1);
  const int32_t a5 = -d1 + d7 + d5 + (d5 >> 1);
  const int32_t a7 = d3 + d5 + d1 + (d1 >> 1);
  const int32_t b1 = a1 + (a7 >> 2), b7 = a7 - (a1 >> 2);
  const int32_t b3 = a3 + (a5 >> 2), b5 = (a3 >> 2) - a5;
  out[0] = b0 + b7;
  out[out_step] = b2 + b5;
  out[2 * out_step] = b4 + b3;
  out[3 * out_step] = b6 + b1;
  out[4 * out_step] = b6 - b1;
  out[5 * out_step] = b4 - b3;
  out[6 * out_step] = b2 - b5;
  out[7 * out_step] = b0 - b7;
}

// Coefficient group of the luma block at (column, row) of the macroblock.
int32_t LumaGroup(int32_t col, int32_t row) { return 8 * (row / 2) + 4 * (col / 2) + 2 * (row % 2) + (col % 2); }

}  // namespace

// Bound to a compile-time constant, so the tables can be used even during static initialisation of
// other files.
const uint16_t (&g_kuiDequantCoeff)[52][8] = kFlatDequant.uiCoeff4x4;
const uint16_t (&g_kuiDequantCoeff8x8)[6][64] = kFlatDequant.uiCoeff8x8;

void WelsBuildScalingDequantTables(SDecoderContext* ctx) {
  const SSps* sps = ctx->pCurDqLayer->pSps;
  const SPps* pps = ctx->pCurDqLayer->pPps;
  // The cached tables are left as they are here, so a later slice that uses the same PPS with
  // lists can still reuse them.
  if (!sps->bSeqScalingMatrixPresentFlag && !pps->bPicScalingMatrixPresentFlag) {
    ctx->bScalingMatrixInUse = false;
    return;
  }
  ctx->bScalingMatrixInUse = true;
  if (ctx->bScaledDequantBuilt && ctx->iScaledDequantPpsId == static_cast<int32_t>(pps->iPpsId)) return;
  // Lists in the PPS take precedence over those in the SPS.
  const uint8_t (*lists4)[16] = pps->bPicScalingMatrixPresentFlag ? pps->iScalingList4x4 : sps->iScalingList4x4;
  const uint8_t (*lists8)[64] = pps->bPicScalingMatrixPresentFlag ? pps->iScalingList8x8 : sps->iScalingList8x8;
  for (int32_t i = 0; i < 6; ++i) {
    for (int32_t qp = 0; qp < 52; ++qp) {
      for (int32_t k = 0; k < 16; ++k) {
        // Needs 32 bits: at qp 51 a base of 14 becomes 14 << 8 = 3584, and a weight of 255 makes
        // it 913920.
        ctx->sScaledDequant4x4[i][qp][k] = static_cast<uint32_t>(g_kuiDequantCoeff[qp][k & 7]) * lists4[i][k];
      }
      for (int32_t k = 0; k < 64; ++k) {
        // Depends on qp % 6 only, so rows qp and qp + 6 are equal and the shift by qp / 6 is left
        // to the user of the table.
        ctx->sScaledDequant8x8[i][qp][k] =
            static_cast<uint16_t>(g_kiNormAdjust8x8[qp % 6][k] * lists8[i][k]);
      }
    }
  }
  ctx->bScaledDequantBuilt = true;
  ctx->iScaledDequantPpsId = static_cast<int32_t>(pps->iPpsId);
}

void WelsLumaDcDequantHadamard(int16_t* coef, int32_t qp, SDecoderContext* ctx) {
  // All 16 values are copied out first because the results go back to the same positions. Column
  // 2, row 1 is block 6, read from coef[96].
  int32_t c[16];
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t col = 0; col < 4; ++col) c[4 * r + col] = coef[16 * LumaGroup(col, r)];
  }
  int32_t t[16];
  for (int32_t r = 0; r < 4; ++r) {
    const int32_t* x = c + 4 * r;
    const int32_t s01 = x[0] + x[1], d01 = x[0] - x[1], s23 = x[2] + x[3], d23 = x[2] - x[3];
    t[4 * r] = s01 + s23;
    t[4 * r + 1] = s01 - s23;
    t[4 * r + 2] = d01 - d23;
    t[4 * r + 3] = d01 + d23;
  }
  // A list entry already contains its weight, so the flat factor is multiplied by 16 to match.
  // With a flat factor of 10, s is 160, and a lone DC of 4 gives every block (4 * 160 + 32) >> 6 =
  // 10.
  const int64_t s = ctx->bScalingMatrixInUse ? static_cast<int64_t>(ctx->sScaledDequant4x4[0][qp][0])
                                             : 16 * static_cast<int64_t>(g_kuiDequantCoeff[qp][0]);
  for (int32_t col = 0; col < 4; ++col) {
    const int32_t s01 = t[col] + t[4 + col], d01 = t[col] - t[4 + col];
    const int32_t s23 = t[8 + col] + t[12 + col], d23 = t[8 + col] - t[12 + col];
    const int32_t f[4] = {s01 + s23, s01 - s23, d01 - d23, d01 + d23};
    for (int32_t r = 0; r < 4; ++r) {
      coef[16 * LumaGroup(col, r)] = static_cast<int16_t>(static_cast<uint16_t>(
          static_cast<uint64_t>((f[r] * s + 32) >> 6)));
    }
  }
}

void WelsChromaDcDequantHadamard(int16_t* coef, int32_t qp, int32_t list, SDecoderContext* ctx) {
  const int32_t c0 = coef[0], c1 = coef[16], c2 = coef[32], c3 = coef[48];
  const int16_t sums[4] = {static_cast<int16_t>(c0 + c1 + c2 + c3), static_cast<int16_t>(c0 - c1 + c2 - c3),
                           static_cast<int16_t>(c0 + c1 - c2 - c3), static_cast<int16_t>(c0 - c1 - c2 + c3)};
  const bool lists = ctx->bScalingMatrixInUse;
  const int64_t factor = lists ? ctx->sScaledDequant4x4[list][qp][0] : g_kuiDequantCoeff[qp][0];
  for (int32_t k = 0; k < 4; ++k) {
    // The four extra shift bits remove the list's weight of 16: a sum of 5 gives 5 * 10 >> 1 = 25
    // flat and 5 * 160 >> 5 = 25 with a weight of 16.
    const int64_t v = (sums[k] * factor) >> (lists ? 5 : 1);
    coef[16 * k] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
  }
}

void WelsIdct8x8Add_c(uint8_t* dst, int32_t stride, const int16_t* coef) {
  // Without an AC coefficient both passes leave every value at the DC.
  uint64_t ac = static_cast<uint16_t>(coef[1] | coef[2] | coef[3]);
  for (int32_t i = 4; i < 64; i += 4) {
    uint64_t four = 0;
    // Tests four coefficients at once; memcpy avoids any alignment demand on coef.
    memcpy(&four, coef + i, sizeof(four));
    ac |= four;
  }
  if (ac == 0) {
    const int32_t residual = (coef[0] + 32) >> 6;
    for (int32_t r = 0; r < 8; ++r) {
      for (int32_t c = 0; c < 8; ++c) dst[r * stride + c] = Clip255(dst[r * stride + c] + residual);
    }
    return;
  }
  int32_t in[64], tmp[64], out[64];
  // Widened so that the sums inside the transform do not wrap at 16 bits.
  for (int32_t i = 0; i < 64; ++i) in[i] = coef[i];
  for (int32_t r = 0; r < 8; ++r) Idct8(in + 8 * r, 1, tmp + 8 * r, 1);
  for (int32_t c = 0; c < 8; ++c) Idct8(tmp + c, 8, out + c, 8);
  for (int32_t r = 0; r < 8; ++r) {
    // Rounding happens once, after both passes, so the DC shortcut above gives the same samples as
    // this path.
    for (int32_t c = 0; c < 8; ++c) dst[r * stride + c] = Clip255(dst[r * stride + c] + ((out[8 * r + c] + 32) >> 6));
  }
}

void WelsBypassAdd4x4_c(uint8_t* dst, int32_t stride, const int16_t* coef) {
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) {
      // Rounds to the nearest multiple of 16, so levels from -8 to 7 add nothing.
      dst[r * stride + c] = Clip255(dst[r * stride + c] + ((coef[15 - (4 * r + c)] + 8) >> 4));
    }
  }
}

}  // namespace wels
