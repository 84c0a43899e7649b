// The SSE4.1 16x16 and chroma intra costs by 4x4 SATD, each from one
// transform of the source. The scratch area of their interface is left
// untouched.
#include <string.h>

#include "codec/encoder/intra_cost.h"
#include "codec/encoder/intra_cost_body.h"

namespace wels {
namespace {

// The SATDs of an N x N block (N = 16 or 8) against its three predictions,
// from the Hadamards of its top and left groups and its DC per 4x4 block.
template <int N>
void EdgeSatds(const uint8_t* dec, intptr_t dec_stride, const uint8_t* enc, int32_t enc_stride,
               const uint8_t dc[][N / 4], int32_t satd[3]) {
  int16_t top[N / 4][4], left[N / 4][4];
  for (int j = 0; j < N / 4; ++j) {
    EdgeHadamard(dec - dec_stride + 4 * j, 1, top[j]);
    EdgeHadamard(dec - 1 + dec_stride * 4 * j, dec_stride, left[j]);
  }
  PredictionSatds<N, N>(enc, enc_stride, top, left, dc, satd);
}

// The chroma DC of each 4x4 quadrant: both sums at the corners of the
// diagonal, the top one alone top-right, the left one alone bottom-left.
void ChromaSatds(const uint8_t* dec, intptr_t dec_stride, const uint8_t* enc, int32_t enc_stride, int32_t satd[3]) {
  const uint8_t* top = dec - dec_stride;
  int32_t t0 = 0, t1 = 0, l0 = 0, l1 = 0;
  for (int i = 0; i < 4; ++i) {
    t0 += top[i];
    t1 += top[i + 4];
    l0 += dec[dec_stride * i - 1];
    l1 += dec[dec_stride * (i + 4) - 1];
  }
  const uint8_t dc[2][2] = {{static_cast<uint8_t>((t0 + l0 + 4) >> 3), static_cast<uint8_t>((t1 + 2) >> 2)},
                            {static_cast<uint8_t>((l1 + 2) >> 2), static_cast<uint8_t>((t1 + l1 + 4) >> 3)}};
  EdgeSatds<8>(dec, dec_stride, enc, enc_stride, dc, satd);
}

}  // namespace

int32_t WelsIntraCost16x16Satd_sse41(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                     int32_t* best_mode, int32_t lambda, uint8_t* /*scratch*/) {
  const LumaEdges16 edges = ReadEdges16(dec, dec_stride);
  uint8_t dc[4][4];
  memset(dc, edges.dc, sizeof dc);
  int32_t satd[3];
  EdgeSatds<16>(dec, dec_stride, enc, enc_stride, dc, satd);
  return ChooseLuma16(satd[kPredV], satd[kPredH], satd[kPredDc], lambda, best_mode);
}

// Modes 0 DC, 1 horizontal, 2 vertical; vertical wins every tie,
// horizontal a tie against DC.
int32_t WelsIntraCostChromaSatd_sse41(const uint8_t* dec_cb, int32_t dec_stride, const uint8_t* enc_cb,
                                      int32_t enc_stride, int32_t* best_mode, int32_t lambda, uint8_t* /*scratch*/,
                                      const uint8_t* dec_cr, const uint8_t* enc_cr) {
  enum { kChromaDc = 0, kChromaH = 1, kChromaV = 2 };
  int32_t cb[3], cr[3];
  ChromaSatds(dec_cb, dec_stride, enc_cb, enc_stride, cb);
  ChromaSatds(dec_cr, dec_stride, enc_cr, enc_stride, cr);
  const int32_t dc = cb[kPredDc] + cr[kPredDc];
  const int32_t h = cb[kPredH] + cr[kPredH] + 2 * lambda;
  const int32_t v = cb[kPredV] + cr[kPredV] + 2 * lambda;
  if (dc < h) {
    *best_mode = dc < v ? kChromaDc : kChromaV;
    return dc < v ? dc : v;
  }
  *best_mode = h < v ? kChromaH : kChromaV;
  return h < v ? h : v;
}

}  // namespace wels
