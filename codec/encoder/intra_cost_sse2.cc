// The SSE2 4x4 intra cost: vertical, horizontal and DC predictions measured
// by the 4x4 SATD against the source.
#include <assert.h>

#include "codec/encoder/intra_cost.h"
#include "codec/encoder/satd_body.h"

namespace wels {

// DC wins ties against both others, horizontal a tie against vertical. The
// totals are compared at full width: reading only their low 16 bits would
// let a large DC total (costDC 40000) pass for a negative one and win.
int32_t WelsIntraCost4x4Satd_sse2(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                  uint8_t* pred, int32_t* best_mode, int32_t cost_dc, int32_t cost_h,
                                  int32_t cost_v) {
  enum { kV = 0, kH = 1, kDc = 2 };
  assert(reinterpret_cast<uintptr_t>(pred) % 16 == 0);
  const intptr_t stride = dec_stride;
  const uint8_t* top = dec - stride;
  uint8_t left[4];
  int32_t sum = 4;
  for (int i = 0; i < 4; ++i) {
    left[i] = dec[stride * i - 1];
    sum += left[i] + top[i];
  }
  alignas(16) uint8_t predictions[3][16];
  _mm_store_si128(reinterpret_cast<__m128i*>(predictions[kV]), _mm_shuffle_epi32(Load4Bytes(top), 0));
  _mm_store_si128(reinterpret_cast<__m128i*>(predictions[kH]),
                  _mm_setr_epi8(left[0], left[0], left[0], left[0], left[1], left[1], left[1], left[1], left[2],
                                left[2], left[2], left[2], left[3], left[3], left[3], left[3]));
  _mm_store_si128(reinterpret_cast<__m128i*>(predictions[kDc]), _mm_set1_epi8(static_cast<char>(sum >> 3)));
  const int32_t v = SatdXmm<4, 4>(enc, enc_stride, predictions[kV], 4) + cost_v;
  const int32_t h = SatdXmm<4, 4>(enc, enc_stride, predictions[kH], 4) + cost_h;
  const int32_t dc = SatdXmm<4, 4>(enc, enc_stride, predictions[kDc], 4) + cost_dc;
  int mode;
  if (dc > h)
    mode = h > v ? kV : kH;
  else
    mode = dc > v ? kV : kDc;
  *best_mode = mode;
  _mm_store_si128(reinterpret_cast<__m128i*>(pred), _mm_load_si128(reinterpret_cast<const __m128i*>(predictions[mode])));
  return mode == kV ? v : mode == kH ? h : dc;
}

}  // namespace wels
