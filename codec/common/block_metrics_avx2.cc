// The AVX2 SATDs (the SSE4.1 arithmetic on 256-bit registers) and the 16-wide
// multi-candidate SADs, two rows per step (three-candidate forms copy the
// third SAD into the fourth entry).
#include <assert.h>
#include <immintrin.h>

#include "codec/common/block_metrics.h"
#include "codec/common/satd_body.h"

namespace wels {
namespace {

// Measures one 16-wide source block against three or four candidates in a single pass, and
// forwards the SATD forms to SatdByteStageYmm. TwoRows joins two 16-byte rows in one register, the
// first in the low half, using loads that need no alignment. MultiSad16 accumulates from such
// pairs, while Triple and Quad check the alignment of results and fix its layout.
inline __m256i TwoRows(const uint8_t* p, intptr_t pitch) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pitch)), 1);
}

// H must be even, because a step consumes two rows and an odd H would read one row past the block.
// The N candidates share one pitch, and sums receives N totals in candidate order.
template <int H, int N>
void MultiSad16(const uint8_t* src, const uint8_t* const* candidates, intptr_t pitch, int32_t* sums) {
  __m256i acc[N];
  for (int c = 0; c < N; ++c)
    acc[c] = _mm256_setzero_si256();
#pragma GCC unroll 8
  for (int y = 0; y < H; y += 2) {
    // Source rows lie 16 bytes apart, so a pair is 32 contiguous bytes: y = 2 covers src + 32 to
    // src + 63.
    const __m256i s = TwoRows(src + 16 * y, 16);
#pragma GCC unroll 4
    // The SAD instruction leaves four 64-bit lanes, each holding the sum for eight bytes, at most
    // 8 x 255 = 2040. The upper 32 bits of a lane stay zero, so 32-bit additions are enough.
    for (int c = 0; c < N; ++c)
      acc[c] = _mm256_add_epi32(acc[c], _mm256_sad_epu8(s, TwoRows(candidates[c] + pitch * y, pitch)));
  }
  for (int c = 0; c < N; ++c) {
    // Folds the four lanes into one total. Lanes of 10, 20, 30 and 40 become 40 and 60 here, then
    // 100 once the upper half is shifted down and added.
    const __m128i halves = _mm_add_epi32(_mm256_castsi256_si128(acc[c]), _mm256_extracti128_si256(acc[c], 1));
    sums[c] = _mm_cvtsi128_si32(_mm_add_epi32(halves, _mm_srli_si128(halves, 8)));
  }
}

template <int H>
void Triple(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, intptr_t pitch,
            int32_t* results) {
  assert(reinterpret_cast<uintptr_t>(results) % 16 == 0);
  const uint8_t* const candidates[3] = {c0, c1, c2};
  int32_t sums[3];
  MultiSad16<H, 3>(src, candidates, pitch, sums);
  // Stores four entries at once, so results needs room for four values even with three candidates.
  // The temporary sums array lets the third total be repeated in the last lane.
  _mm_store_si128(reinterpret_cast<__m128i*>(results), _mm_setr_epi32(sums[0], sums[1], sums[2], sums[2]));
}

template <int H>
void Quad(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, const uint8_t* c3,
          intptr_t pitch, int32_t* results) {
  assert(reinterpret_cast<uintptr_t>(results) % 16 == 0);
  // Four totals fill the layout exactly, so MultiSad16 writes straight into results.
  const uint8_t* const candidates[4] = {c0, c1, c2, c3};
  MultiSad16<H, 4>(src, candidates, pitch, results);
}

}  // namespace

#define WELS_SATD_FORM(W, H)                                                                                       \
  int32_t WelsSampleSatd##W##x##H##_avx2(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b) { \
    return SatdByteStageYmm<W, H>(a, stride_a, b, stride_b);                                                       \
  }
WELS_SATD_FORM(16, 16)
WELS_SATD_FORM(16, 8)
WELS_SATD_FORM(8, 16)
WELS_SATD_FORM(8, 8)
#undef WELS_SATD_FORM

#define WELS_AVX2_FORM(W, H)                                                                                          \
  void WelsSampleSadTriple##W##x##H##_avx2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1,                  \
                                           const uint8_t* c2, intptr_t candidate_stride, int32_t* results) {          \
    Triple<H>(src, c0, c1, c2, candidate_stride, results);                                                            \
  }                                                                                                                   \
  void WelsSampleSadQuad##W##x##H##_avx2(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, \
                                         const uint8_t* c3, intptr_t candidate_stride, int32_t* results) {            \
    Quad<H>(src, c0, c1, c2, c3, candidate_stride, results);                                                          \
  }
WELS_AVX2_FORM(16, 16)
WELS_AVX2_FORM(16, 8)
#undef WELS_AVX2_FORM

}  // namespace wels
