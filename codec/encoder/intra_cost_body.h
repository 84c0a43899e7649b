#ifndef CODEC_ENCODER_INTRA_COST_BODY_H_
#define CODEC_ENCODER_INTRA_COST_BODY_H_

// The 16x16 luma neighbours, predictions and mode choice (modes 0
// vertical, 1 horizontal, 2 DC) shared by the SSSE3 (SAD) and SSE4.1 (SATD)
// intra costs. Internal linkage: every
// including file gets its own copy.

#include <assert.h>
#include <emmintrin.h>
#include <stdint.h>

#include "codec/common/satd_body.h"

namespace wels {
namespace {

struct LumaEdges16 {
  const uint8_t* top;
  uint8_t left[16];
  uint8_t dc;
};

inline LumaEdges16 ReadEdges16(const uint8_t* dec, int32_t dec_stride) {
  LumaEdges16 edges;
  edges.top = dec - dec_stride;
  int32_t sum = 16;
  for (int i = 0; i < 16; ++i) {
    edges.left[i] = dec[static_cast<intptr_t>(dec_stride) * i - 1];
    sum += edges.left[i] + edges.top[i];
  }
  edges.dc = static_cast<uint8_t>(sum >> 5);
  return edges;
}

// Row y of the 16x16 prediction of `mode`.
inline __m128i PredictionRow16(const LumaEdges16& edges, int mode, int y) {
  if (mode == kPredV)
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(edges.top));
  return _mm_set1_epi8(static_cast<char>(mode == kPredH ? edges.left[y] : edges.dc));
}

inline void WritePrediction16(const LumaEdges16& edges, int mode, uint8_t* pred) {
  assert(reinterpret_cast<uintptr_t>(pred) % 16 == 0);
  for (int y = 0; y < 16; ++y)
    _mm_store_si128(reinterpret_cast<__m128i*>(pred + 16 * y), PredictionRow16(edges, mode, y));
}

// Vertical wins every tie, horizontal a tie against DC.
inline int32_t ChooseLuma16(int32_t d_v, int32_t d_h, int32_t d_dc, int32_t lambda, int32_t* best_mode) {
  const int32_t v = d_v, h = d_h + 2 * lambda, dc = d_dc + 2 * lambda;
  if (dc < h) {
    *best_mode = dc < v ? kPredDc : kPredV;
    return dc < v ? dc : v;
  }
  *best_mode = h < v ? kPredH : kPredV;
  return h < v ? h : v;
}

}  // namespace
}  // namespace wels

#endif  // CODEC_ENCODER_INTRA_COST_BODY_H_
