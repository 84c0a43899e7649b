#include <assert.h>
#include <emmintrin.h>

#include <utility>

#include "codec/encoder/coefficient_scan.h"
#include "codec/encoder/scan_orders.h"

namespace wels {
namespace {

[[maybe_unused]] bool Aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

__m128i Load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(int16_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

// Word lanes `first` .. `last` of v, the others zero.
__m128i Lanes(__m128i v, int first, int last) {
  alignas(16) int16_t mask[8];
  for (int k = 0; k < 8; ++k)
    mask[k] = static_cast<int16_t>(k >= first && k <= last ? -1 : 0);
  return _mm_and_si128(v, _mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
}

// The 4x4 zig-zag in two registers. With a = dct[0..7] and b = dct[8..15]
// it reads a0 a1 a4 b0 a5 a2 a3 a6 and b1 b4 b5 b2 a7 b3 b6 b7: the dword
// order (0, 2, 1, 3) of each half, one word moved in from the other half.
void Zigzag4x4(const int16_t* dct, __m128i* low, __m128i* high) {
  assert(Aligned16(dct));
  const __m128i a = Load(dct), b = Load(dct + 8);
  const __m128i t = _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0));  // a0 a1 a4 a5 a2 a3 a6 a7
  const __m128i v = _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0));  // b0 b1 b4 b5 b2 b3 b6 b7
  *low = _mm_insert_epi16(_mm_or_si128(Lanes(t, 0, 2), Lanes(_mm_slli_si128(t, 2), 4, 7)), _mm_extract_epi16(b, 0), 3);
  *high = _mm_insert_epi16(_mm_or_si128(Lanes(_mm_srli_si128(v, 2), 0, 3), Lanes(v, 5, 7)), _mm_extract_epi16(a, 7), 4);
}

// One word of the output, moved with PEXTRW / PINSRW from its source lane.
template <int kOut>
__m128i MoveWord(__m128i out, const __m128i* in) {
  constexpr int kFrom = kScanOrders.zigzag8x8[kOut];
  return _mm_insert_epi16(out, _mm_extract_epi16(in[kFrom / 8], kFrom % 8), kOut % 8);
}

template <int kVector, int... kLane>
__m128i GatherVector(const __m128i* in, std::integer_sequence<int, kLane...>) {
  __m128i out = _mm_setzero_si128();
  ((out = MoveWord<8 * kVector + kLane>(out, in)), ...);
  return out;
}

template <int... kVector>
void Gather8x8(int16_t* level, const __m128i* in, std::integer_sequence<int, kVector...>) {
  ((Store(level + 8 * kVector, GatherVector<kVector>(in, std::make_integer_sequence<int, 8>()))), ...);
}

}  // namespace

void WelsScan4x4_sse2(int16_t* level, const int16_t* dct) {
  assert(Aligned16(level));
  __m128i low, high;
  Zigzag4x4(dct, &low, &high);
  Store(level, low);
  Store(level + 8, high);
}

// Positions 1..15 of the zig-zag, then a zero.
void WelsScan4x4Ac_sse2(int16_t* level, const int16_t* dct) {
  assert(Aligned16(level));
  __m128i low, high;
  Zigzag4x4(dct, &low, &high);
  Store(level, _mm_or_si128(_mm_srli_si128(low, 2), _mm_slli_si128(high, 14)));
  Store(level + 8, _mm_srli_si128(high, 2));
}

void WelsScan8x8_sse2(int16_t* level, const int16_t* dct) {
  assert(Aligned16(level) && Aligned16(dct));
  __m128i in[8];
  for (int v = 0; v < 8; ++v)
    in[v] = Load(dct + 8 * v);
  Gather8x8(level, in, std::make_integer_sequence<int, 8>());
}

}  // namespace wels
