#include <emmintrin.h>
#include <string.h>

#include "codec/decoder/deblocking.h"

namespace wels {
namespace {

static_assert(sizeof(PPicture) == 8, "two pictures a vector");

// The four blocks' vectors (x, y) as the 32-bit lanes of one vector.
__m128i BlockVectors(const int16_t (*mv)[2], int32_t step) {
  if (step == 1) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mv));
  int32_t v[4];
  for (int32_t s = 0; s < 4; ++s) memcpy(&v[s], mv[s * step], sizeof(v[s]));
  return _mm_setr_epi32(v[0], v[1], v[2], v[3]);
}

// Pictures 2h and 2h + 1 of the four blocks.
__m128i BlockPictures(const PPicture* ref, int32_t step, int32_t h) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref + 2 * h * step)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref + (2 * h + 1) * step)));
}

// Bit k: pictures 2h + k of p and q are the same (both 32-bit halves equal).
int32_t SamePictures(const PPicture* ref_p, const PPicture* ref_q, int32_t step, int32_t h) {
  const __m128i halves = _mm_cmpeq_epi32(BlockPictures(ref_p, step, h), BlockPictures(ref_q, step, h));
  const __m128i both = _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_movemask_pd(_mm_castsi128_pd(both));
}

}  // namespace

uint32_t BlockMotionDiffers_sse2(const int16_t (*mv_p)[2], const PPicture* ref_p, const int16_t (*mv_q)[2],
                                 const PPicture* ref_q, int32_t step) {
  // |p - q| >= 4 per component: the saturated difference keeps every
  // magnitude of 4 or more at 4 or more, and its negation stays in range.
  const __m128i zero = _mm_setzero_si128();
  const __m128i d = _mm_subs_epi16(BlockVectors(mv_p, step), BlockVectors(mv_q, step));
  const __m128i far = _mm_cmpgt_epi16(_mm_max_epi16(d, _mm_subs_epi16(zero, d)), _mm_set1_epi16(3));
  const int32_t near_vectors = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(far, zero)));
  const int32_t same_pictures = SamePictures(ref_p, ref_q, step, 0) | SamePictures(ref_p, ref_q, step, 1) << 2;
  return static_cast<uint32_t>(~(near_vectors & same_pictures)) & 0xfu;
}

}  // namespace wels
