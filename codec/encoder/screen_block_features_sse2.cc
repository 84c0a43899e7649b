// The block features of CPU_FEATURE_SSE2: byte sums by SAD against zero,
// and the frame's features eight positions a step from 16-bit column sums.
#include <emmintrin.h>

#include "codec/encoder/screen_block_features.h"
#include "codec/encoder/screen_features_body.h"

namespace wels {
namespace {

int32_t SumOf8Wide(const uint8_t* ref, int32_t stride) {
  __m128i sum = _mm_setzero_si128();
  for (int32_t y = 0; y < 8; ++y, ref += stride) {
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref)), _mm_setzero_si128()));
  }
  return _mm_cvtsi128_si32(sum);
}

int32_t SumOf16Wide(const uint8_t* ref, int32_t stride) {
  __m128i sum = _mm_setzero_si128();
  for (int32_t y = 0; y < 16; ++y, ref += stride) {
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ref)), _mm_setzero_si128()));
  }
  return _mm_cvtsi128_si32(_mm_add_epi64(sum, _mm_srli_si128(sum, 8)));
}

// The 8-wide window sums of columns lo (x .. x + 7) and hi (x + 8 .. x + 15)
// for the positions x .. x + 7.
template <int K>
__m128i Window(__m128i lo, __m128i hi) {
  return _mm_or_si128(_mm_srli_si128(lo, 2 * K), _mm_slli_si128(hi, 16 - 2 * K));
}
__m128i WindowSums8(__m128i lo, __m128i hi) {
  __m128i s = _mm_add_epi16(lo, Window<1>(lo, hi));
  s = _mm_add_epi16(s, _mm_add_epi16(Window<2>(lo, hi), Window<3>(lo, hi)));
  s = _mm_add_epi16(s, _mm_add_epi16(Window<4>(lo, hi), Window<5>(lo, hi)));
  return _mm_add_epi16(s, _mm_add_epi16(Window<6>(lo, hi), Window<7>(lo, hi)));
}

// The 16-wide window sums for the positions x .. x + 7 from the column sums
// of x .. x + 23 (a, b, c; 16-bit, wrapping only past 65535, which 16
// columns of 16 rows never reach).
__m128i WindowSums16(__m128i a, __m128i b, __m128i c) { return _mm_add_epi16(WindowSums8(a, b), WindowSums8(b, c)); }

// The column sums of `rows` rows for 8 columns.
__m128i ColumnSums(const uint8_t* ref, int32_t stride, int32_t rows) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  for (int32_t y = 0; y < rows; ++y, ref += stride) {
    sum = _mm_add_epi16(sum, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref)), zero));
  }
  return sum;
}

}  // namespace

int32_t SumOf8x8SingleBlock_sse2(const uint8_t* ref, int32_t stride) { return SumOf8Wide(ref, stride); }
int32_t SumOf16x16SingleBlock_sse2(const uint8_t* ref, int32_t stride) { return SumOf16Wide(ref, stride); }

void SumOf8x8BlockOfFrame_sse2(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                               uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  WalkFrameFeatures(ref, width, height, stride, 8, feature_of_block, times_of_feature_value,
                    [](const uint8_t* p, int32_t s) { return WindowSums8(ColumnSums(p, s, 8), ColumnSums(p + 8, s, 8)); });
}

void SumOf16x16BlockOfFrame_sse2(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                                 uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  WalkFrameFeatures(ref, width, height, stride, 16, feature_of_block, times_of_feature_value,
                    [](const uint8_t* p, int32_t s) {
                      return WindowSums16(ColumnSums(p, s, 16), ColumnSums(p + 8, s, 16), ColumnSums(p + 16, s, 16));
                    });
}

void InitializeHashforFeature_sse2(const uint32_t* times_of_feature_value, int32_t list_size,
                                   uint16_t* location_pointer, uint16_t** location_of_feature,
                                   uint16_t** value_pointer_list) {
  // Four values a step: the exclusive prefix sums of their counts, as byte
  // offsets (4 bytes a location) from the running base.
  uint8_t* base = reinterpret_cast<uint8_t*>(location_pointer);
  int32_t v = 0;
  for (; v + 4 <= list_size; v += 4) {
    const __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(times_of_feature_value + v));
    __m128i inclusive = _mm_add_epi32(counts, _mm_slli_si128(counts, 4));
    inclusive = _mm_add_epi32(inclusive, _mm_slli_si128(inclusive, 8));
    const __m128i offsets = _mm_slli_epi32(_mm_sub_epi32(inclusive, counts), 2);
    const __m128i zero = _mm_setzero_si128();
    const __m128i at = _mm_set1_epi64x(static_cast<int64_t>(reinterpret_cast<uintptr_t>(base)));
    const __m128i low = _mm_add_epi64(at, _mm_unpacklo_epi32(offsets, zero));
    const __m128i high = _mm_add_epi64(at, _mm_unpackhi_epi32(offsets, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(location_of_feature + v), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(location_of_feature + v + 2), high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(value_pointer_list + v), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(value_pointer_list + v + 2), high);
    base += 4 * static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(inclusive, 12)));
  }
  InitializeHashforFeature_c(times_of_feature_value + v, list_size - v, reinterpret_cast<uint16_t*>(base),
                             location_of_feature + v, value_pointer_list + v);
}

void FillQpelLocationByFeatureValue_sse2(const uint16_t* feature_of_block, int32_t width, int32_t height,
                                         uint16_t** value_pointer_list) {
  // The locations of eight positions a step, (x * 4, y * 4) as 32-bit words.
  const __m128i step = _mm_set1_epi32(32);
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t* row = feature_of_block + y * width;
    const __m128i y_word = _mm_set1_epi32(y * 4 << 16);
    __m128i first = _mm_or_si128(_mm_setr_epi32(0, 4, 8, 12), y_word);
    __m128i second = _mm_or_si128(_mm_setr_epi32(16, 20, 24, 28), y_word);
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
      alignas(16) uint32_t words[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(words), first);
      _mm_store_si128(reinterpret_cast<__m128i*>(words + 4), second);
      for (int32_t i = 0; i < 8; ++i) {
        uint16_t*& slot = value_pointer_list[row[x + i]];
        slot[0] = static_cast<uint16_t>(words[i]);
        slot[1] = static_cast<uint16_t>(words[i] >> 16);
        slot += 2;
      }
      first = _mm_add_epi32(first, step);
      second = _mm_add_epi32(second, step);
    }
    for (; x < width; ++x) {
      uint16_t*& slot = value_pointer_list[row[x]];
      slot[0] = static_cast<uint16_t>(x * 4);
      slot[1] = static_cast<uint16_t>(y * 4);
      slot += 2;
    }
  }
}

}  // namespace wels
