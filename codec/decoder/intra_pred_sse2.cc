#include <emmintrin.h>

#include "codec/decoder/intra_pred.h"

namespace wels {
namespace {

// Reads and writes stay inside the block, the row above it and the column
// left of it, as the portable forms' do.

void StoreRows16(uint8_t* pred, int32_t stride, __m128i row, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y) _mm_storeu_si128(reinterpret_cast<__m128i*>(pred + y * stride), row);
}

void StoreRows8(uint8_t* pred, int32_t stride, __m128i row, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y) _mm_storel_epi64(reinterpret_cast<__m128i*>(pred + y * stride), row);
}

int32_t SumTop16(const uint8_t* top) {
  const __m128i sums = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top)), _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}

int32_t SumLeft(const uint8_t* pred, int32_t stride, int32_t first, int32_t count) {
  int32_t sum = 0;
  for (int32_t y = first; y < first + count; ++y) sum += pred[y * stride - 1];
  return sum;
}

// The plane mode of an n x n block (16 luma, 8 chroma) with its gradient
// factor: every sum fits 16 bits (|a| <= 8160, |b x|, |c y| <= 5736 for
// luma, 5420 for chroma).
template <int kN>
void PredPlane(uint8_t* pred, int32_t stride, int32_t factor) {
  const uint8_t* t = pred - stride;
  constexpr int32_t kHalf = kN / 2;
  int32_t h = 0, v = 0;
  for (int32_t i = 0; i < kHalf; ++i) {
    h += (i + 1) * (t[kHalf + i] - t[kHalf - 2 - i]);
    v += (i + 1) * (pred[(kHalf + i) * stride - 1] - pred[(kHalf - 2 - i) * stride - 1]);
  }
  const int32_t a = 16 * (pred[(kN - 1) * stride - 1] + t[kN - 1]);
  const int32_t b = (factor * h + 32) >> 6;
  const int32_t c = (factor * v + 32) >> 6;
  // Row 0's terms for x = 0..7 and 8..15; each row adds c.
  const __m128i x_lo = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i x_hi = _mm_add_epi16(x_lo, _mm_set1_epi16(8));
  const __m128i base = _mm_set1_epi16(static_cast<int16_t>(a + b * (1 - kHalf) + c * (1 - kHalf) + 16));
  const __m128i vb = _mm_set1_epi16(static_cast<int16_t>(b));
  const __m128i vc = _mm_set1_epi16(static_cast<int16_t>(c));
  __m128i lo = _mm_add_epi16(base, _mm_mullo_epi16(vb, x_lo));
  // Chroma stores the low eight only: its high half is never formed.
  __m128i hi = kN == 16 ? _mm_add_epi16(base, _mm_mullo_epi16(vb, x_hi)) : lo;
  for (int32_t y = 0; y < kN; ++y) {
    const __m128i row = _mm_packus_epi16(_mm_srai_epi16(lo, 5), _mm_srai_epi16(hi, 5));
    if (kN == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pred + y * stride), row);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(pred + y * stride), row);
    }
    lo = _mm_add_epi16(lo, vc);
    hi = _mm_add_epi16(hi, vc);
  }
}

// Chroma DC values of the four 4x4 quarters filled in: dc[0] dc[1] over
// rows 0..3, dc[2] dc[3] over rows 4..7.
void FillChromaQuarters(uint8_t* pred, int32_t stride, const int32_t dc[4]) {
  auto row = [](int32_t left, int32_t right) {
    const uint64_t pair = static_cast<uint64_t>(left) | static_cast<uint64_t>(right) << 32;
    return _mm_cvtsi64_si128(static_cast<int64_t>(pair * 0x01010101u));
  };
  StoreRows8(pred, stride, row(dc[0], dc[1]), 4);
  StoreRows8(pred + 4 * stride, stride, row(dc[2], dc[3]), 4);
}

// The sums of the top row's left and right four samples.
void SumTop4s(const uint8_t* top, int32_t* left, int32_t* right) {
  const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
  // One four-sample half in each eight-byte lane of the sum.
  const __m128i sums = _mm_sad_epu8(_mm_unpacklo_epi32(row, _mm_setzero_si128()), _mm_setzero_si128());
  *left = _mm_cvtsi128_si32(sums);
  *right = _mm_extract_epi16(sums, 4);
}

}  // namespace

void WelsI16x16PredV_sse2(uint8_t* pred, int32_t stride) {
  StoreRows16(pred, stride, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pred - stride)), 16);
}

void WelsI16x16PredH_sse2(uint8_t* pred, int32_t stride) {
  for (int32_t y = 0; y < 16; ++y) {
    const __m128i row = _mm_set1_epi8(static_cast<char>(pred[y * stride - 1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pred + y * stride), row);
  }
}

void WelsI16x16PredDc_sse2(uint8_t* pred, int32_t stride) {
  const int32_t dc = (SumTop16(pred - stride) + SumLeft(pred, stride, 0, 16) + 16) >> 5;
  StoreRows16(pred, stride, _mm_set1_epi8(static_cast<char>(dc)), 16);
}

void WelsI16x16PredPlane_sse2(uint8_t* pred, int32_t stride) { PredPlane<16>(pred, stride, 5); }

void WelsI16x16PredDcLeft_sse2(uint8_t* pred, int32_t stride) {
  StoreRows16(pred, stride, _mm_set1_epi8(static_cast<char>((SumLeft(pred, stride, 0, 16) + 8) >> 4)), 16);
}

void WelsI16x16PredDcTop_sse2(uint8_t* pred, int32_t stride) {
  StoreRows16(pred, stride, _mm_set1_epi8(static_cast<char>((SumTop16(pred - stride) + 8) >> 4)), 16);
}

void WelsIChromaPredDc_sse2(uint8_t* pred, int32_t stride) {
  int32_t st0, st1;
  SumTop4s(pred - stride, &st0, &st1);
  const int32_t sl0 = SumLeft(pred, stride, 0, 4), sl1 = SumLeft(pred, stride, 4, 4);
  const int32_t dc[4] = {(st0 + sl0 + 4) >> 3, (st1 + 2) >> 2, (sl1 + 2) >> 2, (st1 + sl1 + 4) >> 3};
  FillChromaQuarters(pred, stride, dc);
}

void WelsIChromaPredH_sse2(uint8_t* pred, int32_t stride) {
  for (int32_t y = 0; y < 8; ++y) {
    const __m128i row = _mm_set1_epi8(static_cast<char>(pred[y * stride - 1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pred + y * stride), row);
  }
}

void WelsIChromaPredV_sse2(uint8_t* pred, int32_t stride) {
  StoreRows8(pred, stride, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred - stride)), 8);
}

void WelsIChromaPredPlane_sse2(uint8_t* pred, int32_t stride) { PredPlane<8>(pred, stride, 34); }

void WelsIChromaPredDcLeft_sse2(uint8_t* pred, int32_t stride) {
  const int32_t top = (SumLeft(pred, stride, 0, 4) + 2) >> 2, bottom = (SumLeft(pred, stride, 4, 4) + 2) >> 2;
  const int32_t dc[4] = {top, top, bottom, bottom};
  FillChromaQuarters(pred, stride, dc);
}

void WelsIChromaPredDcTop_sse2(uint8_t* pred, int32_t stride) {
  int32_t st0, st1;
  SumTop4s(pred - stride, &st0, &st1);
  const int32_t left = (st0 + 2) >> 2, right = (st1 + 2) >> 2;
  const int32_t dc[4] = {left, right, left, right};
  FillChromaQuarters(pred, stride, dc);
}

}  // namespace wels
