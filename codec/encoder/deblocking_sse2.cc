// The boundary strengths of an inter macroblock four segments at a time:
// one 32-bit lane per 4x4 block of a row or a column, its coded mask, its
// vector and, on the macroblock's edges, its reference index; the results
// of the portable form for any counts, vectors and references.
#include <emmintrin.h>
#include <string.h>

#include "codec/common/sse2_helpers.h"
#include "codec/encoder/deblocking.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/motion_vector.h"

namespace wels {
namespace {

constexpr uint8_t kBsIntraMbEdge = 4;

// All ones in the lanes whose count (one byte each) is not 0.
__m128i Coded(uint32_t four_counts) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i none = _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(four_counts)), zero);
  const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(none, none), _mm_unpacklo_epi8(none, none));
  return _mm_xor_si128(wide, _mm_cmpeq_epi32(zero, zero));
}

uint32_t Row(const int8_t* counts, int r) {
  uint32_t four;
  memcpy(&four, counts + 4 * r, 4);
  return four;
}

uint32_t Column(const int8_t* counts, int c) {
  const auto at = [&](int r) { return static_cast<uint32_t>(static_cast<uint8_t>(counts[4 * r + c])); };
  return at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
}

__m128i VectorRow(const SMVUnitXY* mv, int r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mv + 4 * r)); }

__m128i VectorColumn(const SMVUnitXY* mv, int c) {
  int32_t v[4];
  for (int r = 0; r < 4; ++r) memcpy(&v[r], mv + 4 * r + c, 4);
  return _mm_setr_epi32(v[0], v[1], v[2], v[3]);
}

// All ones in the lanes whose vectors differ by 4 or more in a component;
// the saturating differences keep every such magnitude at 4 or more.
__m128i Moved(__m128i a, __m128i b) {
  const __m128i magnitude = _mm_max_epi16(_mm_subs_epi16(a, b), _mm_subs_epi16(b, a));
  const __m128i far = _mm_cmpgt_epi16(magnitude, _mm_set1_epi16(3));
  const __m128i zero = _mm_setzero_si128();
  return _mm_xor_si128(_mm_cmpeq_epi32(far, zero), _mm_cmpeq_epi32(zero, zero));
}

// 2 where coded, else 1 where moved, else 0, into four bytes.
void Store(uint8_t* bs, __m128i coded, __m128i moved) {
  const __m128i v = _mm_or_si128(_mm_and_si128(coded, _mm_set1_epi32(2)),
                                 _mm_andnot_si128(coded, _mm_and_si128(moved, _mm_set1_epi32(1))));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
  const int32_t four = _mm_cvtsi128_si32(bytes);
  memcpy(bs, &four, 4);
}

__m128i DifferentReferences(int32_t q0, int32_t q1, int32_t p0, int32_t p1) {
  const __m128i q = _mm_setr_epi32(q0, q0, q1, q1), p = _mm_setr_epi32(p0, p0, p1, p1);
  const __m128i zero = _mm_setzero_si128();
  return _mm_xor_si128(_mm_cmpeq_epi32(q, p), _mm_cmpeq_epi32(zero, zero));
}

// The edge between the macroblock and its left (dir 0) or top (dir 1)
// neighbour.
void MbEdge(const SMB* mb, const SMB* neighbour, int dir, uint8_t* bs) {
  if ((neighbour->uiMbType & MB_TYPE_INTRA_MASK) != 0) {
    memset(bs, kBsIntraMbEdge, 4);
    return;
  }
  const int8_t* q_ref = mb->pRefIndex;
  const int8_t* p_ref = neighbour->pRefIndex;
  if (dir == 0) {
    const __m128i coded = _mm_or_si128(Coded(Column(mb->pNonZeroCount, 0)), Coded(Column(neighbour->pNonZeroCount, 3)));
    const __m128i moved = _mm_or_si128(Moved(VectorColumn(mb->sMv, 0), VectorColumn(neighbour->sMv, 3)),
                                       DifferentReferences(q_ref[0], q_ref[2], p_ref[1], p_ref[3]));
    Store(bs, coded, moved);
  } else {
    const __m128i coded = _mm_or_si128(Coded(Row(mb->pNonZeroCount, 0)), Coded(Row(neighbour->pNonZeroCount, 3)));
    const __m128i moved = _mm_or_si128(Moved(VectorRow(mb->sMv, 0), VectorRow(neighbour->sMv, 3)),
                                       DifferentReferences(q_ref[0], q_ref[1], p_ref[2], p_ref[3]));
    Store(bs, coded, moved);
  }
}

}  // namespace

void ComputeInterBs_sse2(const SDeblockingFilter* filter, SMB* mb, uint8_t bs[2][4][4], uint32_t mb_type, bool left,
                         bool top) {
  memset(bs, 0, 2 * 4 * 4);
  if (left) MbEdge(mb, mb - 1, 0, bs[0][0]);
  if (top) MbEdge(mb, mb - filter->iMbStride, 1, bs[1][0]);
  if (mb_type & MB_TYPE_SKIP) return;
  filter->pfNonZeroCountToFlags(reinterpret_cast<uint8_t*>(mb->pNonZeroCount));
  // As the portable form: no reference comparison inside the macroblock,
  // and no vector comparison when it moves as one.
  const bool same_vector = (mb_type & MB_TYPE_16x16) != 0;
  __m128i coded[4], vectors[4];
  for (int r = 0; r < 4; ++r) {
    coded[r] = Coded(Row(mb->pNonZeroCount, r));
    vectors[r] = VectorRow(mb->sMv, r);
  }
  const auto edges = [&](int dir) {
    for (int edge = 1; edge < 4; ++edge) {
      if (mb->uiTransformSize8x8Flag && edge != 2) continue;
      const __m128i moved = same_vector ? _mm_setzero_si128() : Moved(vectors[edge], vectors[edge - 1]);
      Store(bs[dir][edge], _mm_or_si128(coded[edge], coded[edge - 1]), moved);
    }
  };
  edges(1);
  Transpose4x4Epi32(coded);
  Transpose4x4Epi32(vectors);
  edges(0);
}

}  // namespace wels
