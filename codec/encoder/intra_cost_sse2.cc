// The SSE2 4x4 intra cost: the vertical, horizontal and DC distortions by
// 4x4 SATD from one transform of the source.
#include <assert.h>

#include "codec/encoder/intra_cost.h"
#include "codec/common/satd_body.h"

namespace wels {

// DC wins ties against both others, horizontal a tie against vertical. The
// totals are compared at full width: reading only their low 16 bits would
// let a large DC total (costDC 40000) pass for a negative one and win.
int32_t WelsIntraCost4x4Satd_sse2(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                  uint8_t* pred, int32_t* best_mode, int32_t cost_dc, int32_t cost_h, int32_t cost_v) {
  assert(reinterpret_cast<uintptr_t>(pred) % 16 == 0);
  const intptr_t stride = dec_stride;
  const uint8_t* top = dec - stride;
  const uint8_t* left = dec - 1;
  int32_t sum = 4;
  for (int i = 0; i < 4; ++i)
    sum += left[stride * i] + top[i];
  int16_t top_hadamard[1][4], left_hadamard[1][4];
  EdgeHadamard(top, 1, top_hadamard[0]);
  EdgeHadamard(left, stride, left_hadamard[0]);
  const uint8_t dc[1][1] = {{static_cast<uint8_t>(sum >> 3)}};
  int32_t satd[3];
  PredictionSatds<4, 4>(enc, enc_stride, top_hadamard, left_hadamard, dc, satd);
  const int32_t v = satd[kPredV] + cost_v, h = satd[kPredH] + cost_h, dc_total = satd[kPredDc] + cost_dc;
  int mode;
  if (dc_total > h)
    mode = h > v ? kPredV : kPredH;
  else
    mode = dc_total > v ? kPredV : kPredDc;
  *best_mode = mode;
  __m128i prediction;
  if (mode == kPredV)
    prediction = _mm_shuffle_epi32(Load4Bytes(top), 0);
  else if (mode == kPredH)
    prediction = _mm_setr_epi8(left[0], left[0], left[0], left[0], left[stride], left[stride], left[stride],
                               left[stride], left[2 * stride], left[2 * stride], left[2 * stride], left[2 * stride],
                               left[3 * stride], left[3 * stride], left[3 * stride], left[3 * stride]);
  else
    prediction = _mm_set1_epi8(static_cast<char>(dc[0][0]));
  _mm_store_si128(reinterpret_cast<__m128i*>(pred), prediction);
  return mode == kPredV ? v : mode == kPredH ? h : dc_total;
}

}  // namespace wels
