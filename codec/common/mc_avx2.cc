#include <immintrin.h>

#include <type_traits>

#include "codec/common/kept_stride.h"
#include "codec/common/mc.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

// The SSSE3 form's interpolation two rows at a time, one in each 128-bit
// lane: a source row's pairs are the bottom of the output row above and the
// top of its own.
class RowPairFilter {
 public:
  explicit RowPairFilter(const uint8_t* w)
      : top_(_mm256_set1_epi16(static_cast<int16_t>(w[0] | (w[1] << 8)))),
        bottom_(_mm256_set1_epi16(static_cast<int16_t>(w[2] | (w[3] << 8)))) {}

  // 8 columns of `rows` rows (a pair a step) from s to d.
  template <typename Rows>
  void Columns(const uint8_t* s, int32_t src_stride, uint8_t* d, int32_t dst_stride, Rows rows) const {
    // (sum + 32) >> 6 as a rounding high multiply by 512: sum * 512 fits its
    // 32-bit product, and ((sum * 512 >> 14) + 1) >> 1 is the same value.
    const __m256i scale = _mm256_set1_epi16(512);
    const intptr_t src_step = 2 * static_cast<intptr_t>(src_stride);
    const intptr_t dst_step = 2 * static_cast<intptr_t>(dst_stride);
    __m128i first = Pairs(s);
    for (int32_t y = 0; y < rows; y += 2) {
      const __m128i second = Pairs(s + src_stride);
      const __m128i third = Pairs(s + src_step);
      const __m256i upper = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
      const __m256i lower = _mm256_inserti128_si256(_mm256_castsi128_si256(second), third, 1);
      const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(upper, top_), _mm256_maddubs_epi16(lower, bottom_));
      const __m256i scaled = _mm256_mulhrs_epi16(sum, scale);
      const __m256i out = _mm256_packus_epi16(scaled, scaled);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(out));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + dst_stride), _mm256_extracti128_si256(out, 1));
      s += src_step;
      d += dst_step;
      first = third;
    }
  }

  // A block whose width is a multiple of 8: the most common, a 16x16
  // partition's 8x8, with its steps known (no loop); the others in 8-column
  // groups.
  void Block(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
             int32_t height) const {
    if (width == 8 && height == 8) {
      Columns(src, src_stride, dst, dst_stride, std::integral_constant<int32_t, 8>());
    } else {
      for (int32_t x = 0; x < width; x += 8) Columns(src + x, src_stride, dst + x, dst_stride, height);
    }
  }

 private:
  // (S(x), S(x+1)) of 8 columns.
  static __m128i Pairs(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 1)));
  }

  __m256i top_;
  __m256i bottom_;
};

// Out of line, so that the whole-sample phase's copy is reached without
// these bodies' frames.
__attribute__((noinline)) void FilterRowPairs(const uint8_t* src, int32_t src_stride, uint8_t* dst,
                                              int32_t dst_stride, const uint8_t* w, int32_t width, int32_t height) {
  RowPairFilter(w).Block(src, src_stride, dst, dst_stride, width, height);
}

// Both planes at once: a row of Cb in the low lane and the same row of Cr in
// the high one, so that a source row of both is gathered once and each
// output row of both is one multiply-add pair; two output rows are packed
// into one register, a plane's two rows in each lane's halves.
class PlanePairFilter {
 public:
  explicit PlanePairFilter(const uint8_t* w)
      : top_(_mm256_set1_epi16(static_cast<int16_t>(w[0] | (w[1] << 8)))),
        bottom_(_mm256_set1_epi16(static_cast<int16_t>(w[2] | (w[3] << 8)))) {}

  // 8 columns of `rows` rows (a pair a step) of both planes.
  template <typename Rows>
  void Columns(const uint8_t* su, const uint8_t* sv, int32_t src_stride, uint8_t* du, uint8_t* dv,
               int32_t dst_stride, Rows rows) const {
    const intptr_t s1 = src_stride, s2 = 2 * s1;
    const intptr_t d1 = dst_stride, d2 = 2 * d1;
    __m256i first = Pairs(su, sv);
    for (int32_t y = 0; y < rows; y += 2, su += s2, sv += s2, du += d2, dv += d2) {
      const __m256i second = Pairs(su + s1, sv + s1);
      const __m256i third = Pairs(su + s2, sv + s2);
      const __m256i out = _mm256_packus_epi16(Row(first, second), Row(second, third));
      const __m128i u = _mm256_castsi256_si128(out);
      const __m128i v = _mm256_extracti128_si256(out, 1);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(du), u);
      _mm_storeh_pi(reinterpret_cast<__m64*>(du + d1), _mm_castsi128_ps(u));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dv), v);
      _mm_storeh_pi(reinterpret_cast<__m64*>(dv + d1), _mm_castsi128_ps(v));
      first = third;
    }
  }

 private:
  // (S(x), S(x+1)) of 8 columns, Cb's in the low lane, Cr's in the high one.
  static __m256i Pairs(const uint8_t* u, const uint8_t* v) {
    auto pairs = [](const uint8_t* p) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 1)));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(pairs(u)), pairs(v), 1);
  }

  // An output row of both planes from the pairs of its source row and the
  // one below, rounded by the high multiply of RowPairFilter.
  __m256i Row(__m256i upper, __m256i lower) const {
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(upper, top_), _mm256_maddubs_epi16(lower, bottom_));
    return _mm256_mulhrs_epi16(sum, _mm256_set1_epi16(512));
  }

  __m256i top_;
  __m256i bottom_;
};

// Width 4 of both planes at even heights, two rows a step: Cb's two rows in
// the low lane and Cr's in the high one, each lane as the SSSE3 form's
// four-column layout.
__attribute__((noinline)) void FilterPlanePairs4(const uint8_t* su, const uint8_t* sv, int32_t src_stride,
                                                 uint8_t* du, uint8_t* dv, int32_t dst_stride, const uint8_t* w,
                                                 int32_t height) {
  const __m256i top = _mm256_set1_epi16(static_cast<int16_t>(w[0] | (w[1] << 8)));
  const __m256i bottom = _mm256_set1_epi16(static_cast<int16_t>(w[2] | (w[3] << 8)));
  const __m256i scale = _mm256_set1_epi16(512);  // the rounding of RowPairFilter
  auto pairs = [](const uint8_t* p) { return _mm_unpacklo_epi8(Load4Bytes(p), Load4Bytes(p + 1)); };
  auto lanes = [](__m128i u, __m128i v) { return _mm256_inserti128_si256(_mm256_castsi128_si256(u), v, 1); };
  auto store_second = [](uint8_t* d, __m128i v) {
    const int32_t word = _mm_extract_epi32(v, 1);
    memcpy(d, &word, 4);
  };
  const intptr_t s1 = src_stride, s2 = 2 * s1;
  const intptr_t d1 = dst_stride, d2 = 2 * d1;
  __m128i first_u = pairs(su), first_v = pairs(sv);
  for (int32_t y = 0; y < height; y += 2, su += s2, sv += s2, du += d2, dv += d2) {
    const __m128i second_u = pairs(su + s1), second_v = pairs(sv + s1);
    const __m128i third_u = pairs(su + s2), third_v = pairs(sv + s2);
    const __m256i upper = lanes(_mm_unpacklo_epi64(first_u, second_u), _mm_unpacklo_epi64(first_v, second_v));
    const __m256i lower = lanes(_mm_unpacklo_epi64(second_u, third_u), _mm_unpacklo_epi64(second_v, third_v));
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(upper, top), _mm256_maddubs_epi16(lower, bottom));
    const __m256i scaled = _mm256_mulhrs_epi16(sum, scale);
    const __m256i out = _mm256_packus_epi16(scaled, scaled);
    const __m128i u = _mm256_castsi256_si128(out);
    const __m128i v = _mm256_extracti128_si256(out, 1);
    Store4Bytes(du, u);
    store_second(du + d1, u);
    Store4Bytes(dv, v);
    store_second(dv + d1, v);
    first_u = third_u;
    first_v = third_v;
  }
}

// Widths that are multiples of 8, even heights; 8x8 (a 16x16 partition's)
// with its steps known.
__attribute__((noinline)) void FilterPlanePairs(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride,
                                                uint8_t* dst_u, uint8_t* dst_v, int32_t dst_stride,
                                                const uint8_t* w, int32_t width, int32_t height) {
  const PlanePairFilter filter(w);
  if (width == 8 && height == 8) {
    filter.Columns(src_u, src_v, src_stride, dst_u, dst_v, dst_stride, std::integral_constant<int32_t, 8>());
    return;
  }
  for (int32_t x = 0; x < width; x += 8)
    filter.Columns(src_u + x, src_v + x, src_stride, dst_u + x, dst_v + x, dst_stride, height);
}

// The whole-sample phase of both planes 8 columns wide, two rows of each a
// step, the second addressed from the first's pointers.
template <typename Rows>
void CopyPlanes8(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u, uint8_t* dst_v,
                 int32_t dst_stride, Rows rows) {
  auto copy = [](uint8_t* d, const uint8_t* s) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
  };
  const intptr_t s1 = src_stride, s2 = KeptStride(2 * s1);
  const intptr_t d1 = dst_stride, d2 = KeptStride(2 * d1);
  int32_t y = 0;
#pragma GCC unroll 4
  for (; y + 2 <= rows; y += 2, src_u += s2, src_v += s2, dst_u += d2, dst_v += d2) {
    copy(dst_u, src_u);
    copy(dst_u + d1, src_u + s1);
    copy(dst_v, src_v);
    copy(dst_v + d1, src_v + s1);
  }
  if (y < rows) {
    copy(dst_u, src_u);
    copy(dst_v, src_v);
  }
}

}  // namespace

// Widths that are multiples of 8 and even heights by FilterRowPairs, the
// others by the SSSE3 form, the whole-sample phase by its copy.
void WelsMcChroma_avx2(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t mvx,
                       int32_t mvy, int32_t width, int32_t height) {
  const int32_t dx = mvx & 7;
  const int32_t dy = mvy & 7;
  if (dx == 0 && dy == 0) {
    WelsLumaCopy_sse2(src, src_stride, dst, dst_stride, width, height);
    return;
  }
  if (width % 8 != 0 || height % 2 != 0) {
    WelsMcChroma_ssse3(src, src_stride, dst, dst_stride, mvx, mvy, width, height);
    return;
  }
  FilterRowPairs(src, src_stride, dst, dst_stride, g_kuiMcChromaWeights[dy * 8 + dx], width, height);
}

// The phase tested once for both planes; width 8's whole-sample phase and
// the filter of width 4 and of widths that are multiples of 8 at even
// heights over both planes at once, the other blocks plane by plane as the
// plane forms.
void WelsMcChromaPair_avx2(const uint8_t* src_u, const uint8_t* src_v, int32_t src_stride, uint8_t* dst_u,
                           uint8_t* dst_v, int32_t dst_stride, int32_t mvx, int32_t mvy, int32_t width,
                           int32_t height) {
  const int32_t dx = mvx & 7;
  const int32_t dy = mvy & 7;
  if (dx == 0 && dy == 0) {
    if (width == 8 && height == 8) {
      CopyPlanes8(src_u, src_v, src_stride, dst_u, dst_v, dst_stride, std::integral_constant<int32_t, 8>());
    } else if (width == 8) {
      CopyPlanes8(src_u, src_v, src_stride, dst_u, dst_v, dst_stride, height);
    } else {
      WelsLumaCopy_sse2(src_u, src_stride, dst_u, dst_stride, width, height);
      WelsLumaCopy_sse2(src_v, src_stride, dst_v, dst_stride, width, height);
    }
    return;
  }
  if (width == 4 && height % 2 == 0) {
    FilterPlanePairs4(src_u, src_v, src_stride, dst_u, dst_v, dst_stride, g_kuiMcChromaWeights[dy * 8 + dx],
                      height);
    return;
  }
  if (width % 8 != 0 || height % 2 != 0) {
    WelsMcChroma_ssse3(src_u, src_stride, dst_u, dst_stride, mvx, mvy, width, height);
    WelsMcChroma_ssse3(src_v, src_stride, dst_v, dst_stride, mvx, mvy, width, height);
    return;
  }
  FilterPlanePairs(src_u, src_v, src_stride, dst_u, dst_v, dst_stride, g_kuiMcChromaWeights[dy * 8 + dx], width,
                   height);
}

}  // namespace wels
