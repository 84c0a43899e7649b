#include <emmintrin.h>

#include "codec/common/sse2_helpers.h"
#include "codec/common/intra_prediction.h"

namespace wels {
namespace {

void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

__m128i Splat(int value) { return _mm_set1_epi8(static_cast<char>(value)); }

// The sum of the 16 bytes of v.
int SumBytes(__m128i v) {
  const __m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
  return _mm_cvtsi128_si32(s) + _mm_extract_epi16(s, 4);
}

// The left neighbours are read one byte each and kept in general
// registers: a vector load of a buffer just written byte by byte would wait
// for the stores to retire.
int SumLeft(const uint8_t* ref, int32_t stride, int count) {
  int sum = 0;
  for (int y = 0; y < count; ++y)
    sum += ref[y * stride - 1];
  return sum;
}

// The left neighbours of rows 0..3 in the four low bytes.
__m128i LeftFour(const uint8_t* ref, int32_t stride) {
  uint32_t word = 0;
  for (int y = 0; y < 4; ++y)
    word |= uint32_t{ref[y * stride - 1]} << (8 * y);
  return _mm_cvtsi32_si128(static_cast<int>(word));
}

// The plane mode in 16-bit lanes: row y, columns 0..7 (and 8..15 for
// luma) start at a + b (x - c0) + c (y - c0) + 16 and step by c per row;
// the sums stay far inside 16 bits, the clip comes with the packing.
void Plane(uint8_t* pred, const uint8_t* ref, int32_t stride, int size) {
  const int half = size / 2;
  const uint8_t* top = ref - stride;
  int h = 0, v = 0;
  for (int k = 0; k < half; ++k) {
    h += (k + 1) * (top[half + k] - top[half - 2 - k]);
    v += (k + 1) * (ref[(half + k) * stride - 1] - ref[(half - 2 - k) * stride - 1]);
  }
  const int scale = size == 16 ? 5 : 34;
  const int a = 16 * (ref[(size - 1) * stride - 1] + top[size - 1]);
  const int b = (scale * h + 32) >> 6, c = (scale * v + 32) >> 6;
  const __m128i columns = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i step_b = _mm_mullo_epi16(columns, _mm_set1_epi16(static_cast<int16_t>(b)));
  __m128i left = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(a - b * (half - 1) - c * (half - 1) + 16)), step_b);
  __m128i right = _mm_add_epi16(left, _mm_set1_epi16(static_cast<int16_t>(8 * b)));
  const __m128i step_c = _mm_set1_epi16(static_cast<int16_t>(c));
  for (int y = 0; y < size; ++y) {
    const __m128i row = _mm_packus_epi16(_mm_srai_epi16(left, 5), _mm_srai_epi16(right, 5));
    if (size == 16)
      Store16(pred + 16 * y, row);
    else
      _mm_storel_epi64(reinterpret_cast<__m128i*>(pred + 8 * y), row);
    left = _mm_add_epi16(left, step_c);
    right = _mm_add_epi16(right, step_c);
  }
}

}  // namespace

void WelsPredIntra4x4V_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Store16(pred, _mm_shuffle_epi32(Load4Bytes(ref - stride), 0));
}

void WelsPredIntra4x4H_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  // Each left sample repeated over its row's four bytes.
  const __m128i left = LeftFour(ref, stride);
  const __m128i pairs = _mm_unpacklo_epi8(left, left);
  Store16(pred, _mm_unpacklo_epi16(pairs, pairs));
}

void WelsPredIntra4x4Dc_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Store16(pred, Splat((SumBytes(Load4Bytes(ref - stride)) + SumLeft(ref, stride, 4) + 4) >> 3));
}

void WelsPredIntra16x16V_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref - stride));
  for (int y = 0; y < 16; ++y)
    Store16(pred + 16 * y, top);
}

void WelsPredIntra16x16H_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  for (int y = 0; y < 16; ++y)
    Store16(pred + 16 * y, Splat(ref[y * stride - 1]));
}

void WelsPredIntra16x16Dc_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const int sum = SumBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ref - stride))) +
                  SumLeft(ref, stride, 16);
  const __m128i dc = Splat((sum + 16) >> 5);
  for (int y = 0; y < 16; ++y)
    Store16(pred + 16 * y, dc);
}

void WelsPredIntra16x16Plane_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) { Plane(pred, ref, stride, 16); }

void WelsPredIntraChromaV_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  const __m128i two_rows = _mm_unpacklo_epi64(Load8Bytes(ref - stride), Load8Bytes(ref - stride));
  for (int y = 0; y < 8; y += 2)
    Store16(pred + 8 * y, two_rows);
}

void WelsPredIntraChromaPlane_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride) { Plane(pred, ref, stride, 8); }

}  // namespace wels
