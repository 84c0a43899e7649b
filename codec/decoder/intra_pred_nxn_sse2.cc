#include <emmintrin.h>
#include <string.h>

#include "codec/decoder/intra_pred.h"

namespace wels {
namespace {

// The 4x4 and 8x8 luma modes. Each reads the samples its portable form
// reads and no others: the top-right run only where the mode or the flag
// takes it, the top-left sample only where the mode or the flag does. The
// directional modes lay their reference samples out as one byte sequence,
// form its two- and three-tap means in whole vectors, and store each row as
// a window of one of them.

// (a + 2 b + c + 2) >> 2 per byte: the floor mean of a and c, then its
// rounded mean with b.
__m128i Filter3(__m128i a, __m128i b, __m128i c) {
  const __m128i odd = _mm_and_si128(_mm_xor_si128(a, c), _mm_set1_epi8(1));
  return _mm_avg_epu8(_mm_sub_epi8(_mm_avg_epu8(a, c), odd), b);
}

int32_t Filter3(int32_t a, int32_t b, int32_t c) { return (a + 2 * b + c + 2) >> 2; }

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}

__m128i Vector64(uint64_t v) { return _mm_cvtsi64_si128(static_cast<int64_t>(v)); }

uint64_t Splat64(uint32_t sample) { return sample * 0x0101010101010101ull; }

// The column left of the block, its top sample in the lowest byte.
uint32_t LeftColumn4(const uint8_t* pred, int32_t stride) {
  return static_cast<uint32_t>(pred[-1]) | static_cast<uint32_t>(pred[stride - 1]) << 8 |
         static_cast<uint32_t>(pred[2 * stride - 1]) << 16 | static_cast<uint32_t>(pred[3 * stride - 1]) << 24;
}

uint64_t LeftColumn8(const uint8_t* pred, int32_t stride) {
  return LeftColumn4(pred, stride) | static_cast<uint64_t>(LeftColumn4(pred + 4 * stride, stride)) << 32;
}

template <int kN>
void StoreRow(uint8_t* row, __m128i samples) {
  if (kN == 4) {
    const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(samples));
    memcpy(row, &v, sizeof(v));
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row), samples);
  }
}

// kRows rows, `step` apart: row r takes the kN bytes of `v` from byte
// kFirst + kShift * r.
template <int kN, int kRows, int kFirst, int kShift>
void StoreWindows(uint8_t* row, int32_t step, __m128i v) {
  StoreRow<kN>(row, _mm_srli_si128(v, kFirst));
  if constexpr (kRows > 1) StoreWindows<kN, kRows - 1, kFirst + kShift, kShift>(row + step, step, v);
}

template <int kN>
void FillRows(uint8_t* pred, int32_t stride, __m128i row) {
  StoreWindows<kN, kN, 0, 0>(pred, stride, row);
}

template <int kN>
void FillDc(uint8_t* pred, int32_t stride, uint32_t dc) {
  FillRows<kN>(pred, stride, Vector64(Splat64(dc)));
}

// The sum of the low eight bytes.
uint32_t SumOfBytes(__m128i samples) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_sad_epu8(samples, _mm_setzero_si128())));
}

// The row above a 4x4 block with its top-right run (or the last top sample
// standing for it), byte 8 repeating byte 7 for the last diagonal tap.
__m128i TopRow4(const uint8_t* top, bool top_right) {
  const uint64_t row = top_right ? Load64(top) : Load32(top) | Splat64(top[3]) << 32;
  return _mm_unpacklo_epi64(Vector64(row), Vector64(row >> 56));
}

// The corner of a 4x4 block, bottom-up: L3 L2 L1 L0 TL T0 T1 T2 T3 in bytes
// 0..8 (TL the top-left sample).
__m128i Corner4(const uint8_t* pred, int32_t stride) {
  const uint8_t* top = pred - stride;
  const uint64_t above = top[-1] | static_cast<uint64_t>(Load32(top)) << 8;
  return _mm_or_si128(_mm_cvtsi32_si128(static_cast<int32_t>(__builtin_bswap32(LeftColumn4(pred, stride)))),
                      _mm_slli_si128(Vector64(above), 4));
}

// Diagonal down-left: row y is the three-tap means from top sample y on.
template <int kN>
void DiagonalDownLeft(uint8_t* pred, int32_t stride, __m128i top, __m128i top_next) {
  StoreWindows<kN, kN, 0, 1>(pred, stride, Filter3(top, top_next, _mm_srli_si128(top_next, 1)));
}

// Vertical-left: even rows the two-tap means, odd rows the three-tap
// means, each pair of rows one sample further along the top.
template <int kN>
void VerticalLeft(uint8_t* pred, int32_t stride, __m128i top) {
  const __m128i next = _mm_srli_si128(top, 1);
  StoreWindows<kN, kN / 2, 0, 1>(pred, 2 * stride, _mm_avg_epu8(top, next));
  StoreWindows<kN, kN / 2, 0, 1>(pred + stride, 2 * stride, Filter3(top, next, _mm_srli_si128(top, 2)));
}

// Horizontal-up from the left column top-down, its last sample repeated in
// bytes kN..15: row y interleaves the two- and three-tap means from left
// sample y on.
template <int kN>
void HorizontalUp(uint8_t* pred, int32_t stride, __m128i left) {
  const __m128i next = _mm_srli_si128(left, 1);
  const __m128i pairs =
      _mm_unpacklo_epi8(_mm_avg_epu8(left, next), Filter3(left, next, _mm_srli_si128(left, 2)));
  if (kN == 4) {
    StoreWindows<4, 4, 0, 2>(pred, stride, pairs);
  } else {
    // Rows 4..7 run past the sixteenth byte, into the repeated last sample.
    StoreWindows<8, 4, 0, 2>(pred, stride, pairs);
    StoreWindows<8, 4, 0, 2>(pred + 4 * stride, stride, _mm_unpackhi_epi64(pairs, left));
  }
}

// The filtered row above an 8x8 block: 16 samples, the top-right run
// repeating the last top sample where it is not available.
__m128i FilteredTop8(const uint8_t* top, bool top_left, bool top_right) {
  const __m128i far =
      top_right ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + 8)) : Vector64(Splat64(top[7]));
  const __m128i row = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), far);
  const __m128i before = _mm_or_si128(_mm_slli_si128(row, 1), _mm_cvtsi32_si128(top_left ? top[-1] : top[0]));
  const __m128i after = _mm_or_si128(_mm_srli_si128(row, 1), _mm_slli_si128(_mm_srli_si128(row, 15), 15));
  return Filter3(before, row, after);
}

// The filtered left column of an 8x8 block with `above` over its top
// sample, top-down (L0 in byte 0) or bottom-up (L7 in byte 0).
template <bool kBottomUp>
__m128i FilteredLeft8(const uint8_t* pred, int32_t stride, uint64_t above) {
  const uint64_t down = LeftColumn8(pred, stride);
  if (kBottomUp) {
    const uint64_t up = __builtin_bswap64(down);
    return Filter3(Vector64(up << 8 | (up & 0xff)), Vector64(up), Vector64(up >> 8 | above << 56));
  }
  return Filter3(Vector64(down << 8 | above), Vector64(down), Vector64(down >> 8 | (down & 0xff00000000000000ull)));
}

uint64_t AboveLeft8(const uint8_t* pred, int32_t stride, bool top_left) {
  return top_left ? pred[-stride - 1] : pred[-1];
}

// The filtered corner of an 8x8 block, bottom-up, in two overlapping
// windows: `edge` L7..L0 TL T0..T6, `next` (one byte on) L6..L0 TL T0..T7.
struct SCorner8 {
  __m128i edge;
  __m128i next;
};

SCorner8 FilteredCorner8(const uint8_t* pred, int32_t stride, bool top_right) {
  const uint8_t* top = pred - stride;
  const __m128i filtered_top = FilteredTop8(top, true, top_right);
  const int32_t corner = Filter3(pred[-1], top[-1], top[0]);
  const __m128i edge = _mm_unpacklo_epi64(FilteredLeft8<true>(pred, stride, top[-1]),
                                          _mm_or_si128(_mm_slli_si128(filtered_top, 1), _mm_cvtsi32_si128(corner)));
  const __m128i next = _mm_or_si128(_mm_srli_si128(edge, 1), _mm_slli_si128(_mm_srli_si128(filtered_top, 7), 15));
  return {edge, next};
}

}  // namespace

void WelsI4x4PredDc_sse2(uint8_t* pred, int32_t stride) {
  const uint64_t edge = Load32(pred - stride) | static_cast<uint64_t>(LeftColumn4(pred, stride)) << 32;
  FillDc<4>(pred, stride, (SumOfBytes(Vector64(edge)) + 4) >> 3);
}

void WelsI4x4PredDdl_sse2(uint8_t* pred, int32_t stride) {
  const __m128i top = TopRow4(pred - stride, true);
  DiagonalDownLeft<4>(pred, stride, top, _mm_srli_si128(top, 1));
}

void WelsI4x4PredDdr_sse2(uint8_t* pred, int32_t stride) {
  const __m128i edge = Corner4(pred, stride);
  // Row y: the three-tap means centred from byte 4 - y (TL) on.
  StoreWindows<4, 4, 4, -1>(pred, stride, Filter3(_mm_slli_si128(edge, 1), edge, _mm_srli_si128(edge, 1)));
}

void WelsI4x4PredVr_sse2(uint8_t* pred, int32_t stride) {
  const __m128i edge = Corner4(pred, stride);
  const __m128i next = _mm_srli_si128(edge, 1);
  const __m128i mean2 = _mm_avg_epu8(edge, next);
  const __m128i mean3 = Filter3(_mm_slli_si128(edge, 1), edge, next);
  // Rows 0 and 1 start at byte 4; rows 2 and 3 one byte before, where
  // byte 3 takes the left column's three-tap means.
  const __m128i byte3 = _mm_cvtsi32_si128(static_cast<int32_t>(0xff000000u));
  const __m128i even = _mm_or_si128(_mm_andnot_si128(byte3, mean2), _mm_and_si128(byte3, mean3));
  const __m128i odd = _mm_or_si128(_mm_andnot_si128(byte3, mean3), _mm_and_si128(byte3, _mm_slli_si128(mean3, 1)));
  StoreWindows<4, 2, 4, -1>(pred, 2 * stride, even);
  StoreWindows<4, 2, 4, -1>(pred + stride, 2 * stride, odd);
}

void WelsI4x4PredHd_sse2(uint8_t* pred, int32_t stride) {
  const __m128i edge = Corner4(pred, stride);
  const __m128i next = _mm_srli_si128(edge, 1);
  const __m128i mean3_next = _mm_srli_si128(Filter3(_mm_slli_si128(edge, 1), edge, next), 1);
  // The two- and three-tap means interleaved up the left column to TL,
  // then the three-tap means along the top; row y starts 2 (3 - y) in.
  const __m128i sequence = _mm_unpacklo_epi64(_mm_unpacklo_epi8(_mm_avg_epu8(edge, next), mean3_next),
                                              _mm_srli_si128(mean3_next, 4));
  StoreWindows<4, 4, 6, -2>(pred, stride, sequence);
}

void WelsI4x4PredVl_sse2(uint8_t* pred, int32_t stride) { VerticalLeft<4>(pred, stride, TopRow4(pred - stride, true)); }

void WelsI4x4PredHu_sse2(uint8_t* pred, int32_t stride) {
  const uint32_t left = LeftColumn4(pred, stride);
  HorizontalUp<4>(pred, stride, Vector64(left | Splat64(left >> 24) << 32));
}

void WelsI4x4PredDcLeft_sse2(uint8_t* pred, int32_t stride) {
  FillDc<4>(pred, stride, (SumOfBytes(_mm_cvtsi32_si128(static_cast<int32_t>(LeftColumn4(pred, stride)))) + 2) >> 2);
}

void WelsI4x4PredDcTop_sse2(uint8_t* pred, int32_t stride) {
  FillDc<4>(pred, stride, (SumOfBytes(_mm_cvtsi32_si128(static_cast<int32_t>(Load32(pred - stride)))) + 2) >> 2);
}

void WelsI4x4PredDdlNoTopRight_sse2(uint8_t* pred, int32_t stride) {
  const __m128i top = TopRow4(pred - stride, false);
  DiagonalDownLeft<4>(pred, stride, top, _mm_srli_si128(top, 1));
}

void WelsI4x4PredVlNoTopRight_sse2(uint8_t* pred, int32_t stride) {
  VerticalLeft<4>(pred, stride, TopRow4(pred - stride, false));
}

void WelsI8x8PredV_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right) {
  FillRows<8>(pred, stride, FilteredTop8(pred - stride, top_left, top_right));
}

void WelsI8x8PredH_sse2(uint8_t* pred, int32_t stride, bool top_left, bool) {
  const __m128i left = FilteredLeft8<false>(pred, stride, AboveLeft8(pred, stride, top_left));
  const __m128i pairs = _mm_unpacklo_epi8(left, left);
  const __m128i upper = _mm_unpacklo_epi16(pairs, pairs), lower = _mm_unpackhi_epi16(pairs, pairs);
  // Each vector two rows of one sample each.
  StoreWindows<8, 2, 0, 8>(pred, stride, _mm_unpacklo_epi32(upper, upper));
  StoreWindows<8, 2, 0, 8>(pred + 2 * stride, stride, _mm_unpackhi_epi32(upper, upper));
  StoreWindows<8, 2, 0, 8>(pred + 4 * stride, stride, _mm_unpacklo_epi32(lower, lower));
  StoreWindows<8, 2, 0, 8>(pred + 6 * stride, stride, _mm_unpackhi_epi32(lower, lower));
}

void WelsI8x8PredDc_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right) {
  const __m128i top = FilteredTop8(pred - stride, top_left, top_right);
  const __m128i left = FilteredLeft8<false>(pred, stride, AboveLeft8(pred, stride, top_left));
  const __m128i sums = _mm_sad_epu8(_mm_unpacklo_epi64(top, left), _mm_setzero_si128());
  FillDc<8>(pred, stride,
            (static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4)) + 8) >> 4);
}

void WelsI8x8PredDdl_sse2(uint8_t* pred, int32_t stride, bool top_left, bool) {
  const __m128i top = FilteredTop8(pred - stride, top_left, true);
  // Byte 15 repeated for the last diagonal tap.
  const __m128i next = _mm_or_si128(_mm_srli_si128(top, 1), _mm_slli_si128(_mm_srli_si128(top, 15), 15));
  DiagonalDownLeft<8>(pred, stride, top, next);
}

void WelsI8x8PredDdr_sse2(uint8_t* pred, int32_t stride, bool, bool top_right) {
  const SCorner8 c = FilteredCorner8(pred, stride, top_right);
  // Row y: the three-tap means centred from `edge` byte 8 - y (TL) on.
  StoreWindows<8, 8, 7, -1>(pred, stride, Filter3(c.edge, c.next, _mm_srli_si128(c.next, 1)));
}

void WelsI8x8PredVr_sse2(uint8_t* pred, int32_t stride, bool, bool top_right) {
  const SCorner8 c = FilteredCorner8(pred, stride, top_right);
  const __m128i after = _mm_srli_si128(c.next, 1);
  const __m128i mean2 = _mm_avg_epu8(c.next, after);  // centred between `next` bytes j and j + 1
  const __m128i mean3 = Filter3(c.edge, c.next, after);  // centred on `next` byte j
  // Rows 0 and 1 start at TL (byte 7 of `next`); each later pair one byte
  // before, taking the left column's three-tap means at every other sample:
  // even rows those centred on bytes 2, 4, 6, odd rows on 1, 3, 5.
  const __m128i low_three = _mm_cvtsi32_si128(0x00ffffff);
  const __m128i even_bytes = _mm_packus_epi16(_mm_and_si128(mean3, _mm_set1_epi16(0xff)), _mm_setzero_si128());
  const __m128i odd_bytes = _mm_packus_epi16(_mm_srli_epi16(mean3, 8), _mm_setzero_si128());
  const __m128i even = _mm_or_si128(_mm_and_si128(_mm_srli_si128(even_bytes, 1), low_three),
                                    _mm_slli_si128(_mm_srli_si128(mean2, 7), 3));
  const __m128i odd =
      _mm_or_si128(_mm_and_si128(odd_bytes, low_three), _mm_slli_si128(_mm_srli_si128(mean3, 7), 3));
  StoreWindows<8, 4, 3, -1>(pred, 2 * stride, even);
  StoreWindows<8, 4, 3, -1>(pred + stride, 2 * stride, odd);
}

void WelsI8x8PredHd_sse2(uint8_t* pred, int32_t stride, bool, bool top_right) {
  const SCorner8 c = FilteredCorner8(pred, stride, top_right);
  const __m128i mean3_next = Filter3(c.edge, c.next, _mm_srli_si128(c.next, 1));
  // The two- and three-tap means interleaved up the left column to TL,
  // then the three-tap means along the top; row y starts 2 (7 - y) in.
  const __m128i low = _mm_unpacklo_epi8(_mm_avg_epu8(c.edge, c.next), mean3_next);
  const __m128i high = _mm_unpacklo_epi64(_mm_srli_si128(low, 8), _mm_srli_si128(mean3_next, 8));
  StoreWindows<8, 4, 6, -2>(pred, stride, high);
  StoreWindows<8, 4, 6, -2>(pred + 4 * stride, stride, low);
}

void WelsI8x8PredVl_sse2(uint8_t* pred, int32_t stride, bool top_left, bool) {
  VerticalLeft<8>(pred, stride, FilteredTop8(pred - stride, top_left, true));
}

void WelsI8x8PredHu_sse2(uint8_t* pred, int32_t stride, bool top_left, bool) {
  const __m128i left = FilteredLeft8<false>(pred, stride, AboveLeft8(pred, stride, top_left));
  const uint64_t samples = static_cast<uint64_t>(_mm_cvtsi128_si64(left));
  HorizontalUp<8>(pred, stride, _mm_unpacklo_epi64(left, Vector64(Splat64(static_cast<uint32_t>(samples >> 56)))));
}

void WelsI8x8PredDcLeft_sse2(uint8_t* pred, int32_t stride, bool top_left, bool) {
  const __m128i left = FilteredLeft8<false>(pred, stride, AboveLeft8(pred, stride, top_left));
  FillDc<8>(pred, stride, (SumOfBytes(left) + 4) >> 3);
}

void WelsI8x8PredDcTop_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right) {
  FillDc<8>(pred, stride, (SumOfBytes(FilteredTop8(pred - stride, top_left, top_right)) + 4) >> 3);
}

void WelsI8x8PredDdlNoTopRight_sse2(uint8_t* pred, int32_t stride, bool top_left, bool) {
  const __m128i top = FilteredTop8(pred - stride, top_left, false);
  const __m128i next = _mm_or_si128(_mm_srli_si128(top, 1), _mm_slli_si128(_mm_srli_si128(top, 15), 15));
  DiagonalDownLeft<8>(pred, stride, top, next);
}

void WelsI8x8PredVlNoTopRight_sse2(uint8_t* pred, int32_t stride, bool top_left, bool) {
  VerticalLeft<8>(pred, stride, FilteredTop8(pred - stride, top_left, false));
}

}  // namespace wels
