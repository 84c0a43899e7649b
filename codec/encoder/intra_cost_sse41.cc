// The SSE4.1 16x16 and chroma intra costs by 4x4 SATD. The scratch area of
// their interface is left untouched.
#include "codec/encoder/intra_cost.h"
#include "codec/encoder/intra_cost_body.h"
#include "codec/encoder/satd_body.h"

namespace wels {
namespace {

int32_t LumaSatd(const uint8_t* enc, int32_t enc_stride, const LumaEdges16& edges, int mode) {
  alignas(16) uint8_t pred[256];
  WritePrediction16(edges, mode, pred);
  return SatdXmm<16, 16>(enc, enc_stride, pred, 16);
}

enum { kChromaDc = 0, kChromaH = 1, kChromaV = 2 };

// The three 8x8 distortions of one chroma plane, by mode number.
void ChromaSatds(const uint8_t* dec, intptr_t dec_stride, const uint8_t* enc, int32_t enc_stride, int32_t d[3]) {
  const uint8_t* top = dec - dec_stride;
  uint8_t left[8];
  int32_t t0 = 0, t1 = 0, l0 = 0, l1 = 0;
  for (int i = 0; i < 4; ++i) {
    left[i] = dec[dec_stride * i - 1];
    left[i + 4] = dec[dec_stride * (i + 4) - 1];
    t0 += top[i];
    t1 += top[i + 4];
    l0 += left[i];
    l1 += left[i + 4];
  }
  const uint8_t dc[4] = {static_cast<uint8_t>((t0 + l0 + 4) >> 3), static_cast<uint8_t>((t1 + 2) >> 2),
                         static_cast<uint8_t>((l1 + 2) >> 2), static_cast<uint8_t>((t1 + l1 + 4) >> 3)};
  alignas(16) uint8_t pred[3][64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      pred[kChromaDc][8 * y + x] = dc[2 * (y >> 2) + (x >> 2)];
      pred[kChromaH][8 * y + x] = left[y];
      pred[kChromaV][8 * y + x] = top[x];
    }
  for (int mode = 0; mode < 3; ++mode)
    d[mode] = SatdXmm<8, 8>(enc, enc_stride, pred[mode], 8);
}

}  // namespace

int32_t WelsIntraCost16x16Satd_sse41(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                     int32_t* best_mode, int32_t lambda, uint8_t* /*scratch*/) {
  const LumaEdges16 edges = ReadEdges16(dec, dec_stride);
  return ChooseLuma16(LumaSatd(enc, enc_stride, edges, kLumaV), LumaSatd(enc, enc_stride, edges, kLumaH),
                      LumaSatd(enc, enc_stride, edges, kLumaDc), lambda, best_mode);
}

// Vertical wins every tie, horizontal a tie against DC.
int32_t WelsIntraCostChromaSatd_sse41(const uint8_t* dec_cb, int32_t dec_stride, const uint8_t* enc_cb,
                                      int32_t enc_stride, int32_t* best_mode, int32_t lambda, uint8_t* /*scratch*/,
                                      const uint8_t* dec_cr, const uint8_t* enc_cr) {
  int32_t cb[3], cr[3];
  ChromaSatds(dec_cb, dec_stride, enc_cb, enc_stride, cb);
  ChromaSatds(dec_cr, dec_stride, enc_cr, enc_stride, cr);
  const int32_t dc = cb[kChromaDc] + cr[kChromaDc];
  const int32_t h = cb[kChromaH] + cr[kChromaH] + 2 * lambda;
  const int32_t v = cb[kChromaV] + cr[kChromaV] + 2 * lambda;
  if (dc < h) {
    *best_mode = dc < v ? kChromaDc : kChromaV;
    return dc < v ? dc : v;
  }
  *best_mode = h < v ? kChromaH : kChromaV;
  return h < v ? h : v;
}

}  // namespace wels
