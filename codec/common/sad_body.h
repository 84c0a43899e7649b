#ifndef CODEC_COMMON_SAD_BODY_H_
#define CODEC_COMMON_SAD_BODY_H_

// Block SADs on 128-bit registers, included by the MMX-flag, SSE2, SSE3,
// SSSE3 and AVX files so that each compiles them with its own encoding.
// Internal linkage: every including file gets its own copy.
//
// A register holds one 16-sample row, two 8-sample rows or four 4-sample
// rows; each SAD instruction leaves at most 8 x 255 per 64-bit half, so the
// 32-bit sums never wrap.

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "codec/common/sse2_helpers.h"
#include "codec/common/cache_line_split.h"

namespace wels {
namespace {

inline bool Aligned16(const void* p) {
  return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

struct UnalignedRows {
  static __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
};

struct AlignedRows {
  static __m128i Load16(const uint8_t* p) {
    assert(Aligned16(p));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  }
};

// The rows y.. of a W-wide block that fill one register.
template <int W, class Load>
inline __m128i RowGroup(const uint8_t* p, intptr_t pitch) {
  if (W == 16)
    return Load::Load16(p);
  if (W == 8)
    return _mm_unpacklo_epi64(Load8Bytes(p), Load8Bytes(p + pitch));
  const __m128i r01 = _mm_unpacklo_epi32(Load4Bytes(p), Load4Bytes(p + pitch));
  const __m128i r23 = _mm_unpacklo_epi32(Load4Bytes(p + 2 * pitch), Load4Bytes(p + 3 * pitch));
  return _mm_unpacklo_epi64(r01, r23);
}

inline int32_t SumHalves(__m128i sads) {
  return _mm_cvtsi128_si32(_mm_add_epi32(sads, _mm_srli_si128(sads, 8)));
}

// SAD of two W x H blocks; LoadA reads the first block's 16-sample rows.
template <int W, int H, class LoadA = UnalignedRows, class LoadB = UnalignedRows>
inline int32_t BlockSad(const uint8_t* a, intptr_t stride_a, const uint8_t* b, intptr_t stride_b) {
  constexpr int kRows = 16 / W;
  __m128i sum = _mm_setzero_si128();
#pragma GCC unroll 16
  for (int y = 0; y < H; y += kRows)
    sum = _mm_add_epi32(sum, _mm_sad_epu8(RowGroup<W, LoadA>(a + stride_a * y, stride_a),
                                          RowGroup<W, LoadB>(b + stride_b * y, stride_b)));
  return SumHalves(sum);
}

// SADs of the source (pitch 16) against N candidates sharing one pitch.
template <int W, int H, int N, class LoadSource, class LoadCandidate = UnalignedRows>
inline void MultiSad(const uint8_t* src, const uint8_t* const* candidates, intptr_t pitch, int32_t* sums) {
  constexpr int kRows = 16 / W;
  __m128i acc[N];
  for (int c = 0; c < N; ++c)
    acc[c] = _mm_setzero_si128();
  // Unrolled, so that the accumulators stay in registers.
#pragma GCC unroll 16
  for (int y = 0; y < H; y += kRows) {
    const __m128i s = RowGroup<W, LoadSource>(src + 16 * y, 16);
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c)
      acc[c] = _mm_add_epi32(acc[c], _mm_sad_epu8(s, RowGroup<W, LoadCandidate>(candidates[c] + pitch * y, pitch)));
  }
  for (int c = 0; c < N; ++c)
    sums[c] = SumHalves(acc[c]);
}

// Three results; with kCopyThird the fourth entry of the 16-byte aligned
// array receives the third SAD in one store.
template <int W, int H, bool kCopyThird, class LoadSource, class LoadCandidate = UnalignedRows>
inline void TripleSad(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, intptr_t pitch,
                      int32_t* results) {
  const uint8_t* const candidates[3] = {c0, c1, c2};
  int32_t sums[3];
  MultiSad<W, H, 3, LoadSource, LoadCandidate>(src, candidates, pitch, sums);
  if (kCopyThird) {
    assert(Aligned16(results));
    _mm_store_si128(reinterpret_cast<__m128i*>(results), _mm_setr_epi32(sums[0], sums[1], sums[2], sums[2]));
  } else {
    results[0] = sums[0];
    results[1] = sums[1];
    results[2] = sums[2];
  }
}

template <int W, int H, class LoadSource, class LoadCandidate = UnalignedRows>
inline void QuadSad(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, const uint8_t* c3,
                    intptr_t pitch, int32_t* results) {
  const uint8_t* const candidates[4] = {c0, c1, c2, c3};
  MultiSad<W, H, 4, LoadSource, LoadCandidate>(src, candidates, pitch, results);
}

inline uint64_t AlignedWord(const uint8_t* p) {
  uint64_t word;
  memcpy(&word, p, 8);
  return word;
}

// SAD of 8-sample rows whose candidate rows are rebuilt from aligned words:
// the row minus its aligned base is the same for every row, whatever the
// pitch.
template <int H>
int32_t SadSplit8(const uint8_t* src, intptr_t src_pitch, const uint8_t* candidate, intptr_t pitch) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(candidate);
  const int shift = static_cast<int>(address & 7) * 8;  // 8..56: the row is never aligned here
  const uint8_t* base = candidate - (address & 7);
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < H; y += 2) {
    uint64_t rows[2];
    for (int i = 0; i < 2; ++i) {
      const uint8_t* word = base + pitch * (y + i);
      rows[i] = (AlignedWord(word) >> shift) | (AlignedWord(word + 8) << (64 - shift));
    }
    const __m128i c = _mm_set_epi64x(static_cast<int64_t>(rows[1]), static_cast<int64_t>(rows[0]));
    const __m128i s = RowGroup<8, UnalignedRows>(src + src_pitch * y, src_pitch);
    sum = _mm_add_epi32(sum, _mm_sad_epu8(s, c));
  }
  return SumHalves(sum);
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_SAD_BODY_H_
