/*
 * Gives the shared NrSharpVector template its AVX2 primitives and wraps the resulting box,
 * high-pass and filter code in functions that match the kernel typedefs. Values are widened to
 * sixteen 16-bit lanes for the arithmetic and narrowed again on store. The wrappers keep no state
 * between calls; the box ones differ in tap gap and in whether a high-pass plane is passed.
 */
#include <immintrin.h>

#include "pxf/nrsharp_kernels.h"
#include "pxf/nrsharp_vector.h"

namespace pxf {
namespace {

// Sixteen 16-bit lanes. The packing and unpacking steps work per 128-bit
// half; StoreBytes puts the halves back in order.
struct Avx2Ops {
  using V = __m256i;
  static constexpr int N = 16;
  static V LoadBytes(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static V Load16(const void* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store16(void* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  // Unsigned saturation to bytes.
  static void StoreBytes(uint8_t* p, V v) {
    // packus works per half, so the 64-bit quarters come out as low, low, high, high. 0xd8 picks
    // quarters 0, 2, 1, 3, which puts all sixteen bytes in order in the lower half; without it
    // lanes 0 to 7 would be stored twice.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0xd8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
  }
  static V Set1(int16_t v) { return _mm256_set1_epi16(v); }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V Mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
  // (a b + 16384) >> 15 per lane, so a factor of 57 * 64 = 3648 equals the box rounding (57 a +
  // 256) >> 9.
  static V MulHrs(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
  static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
  static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
  static V Abs(V a) { return _mm256_abs_epi16(a); }
  // Stops at zero where b is larger: 5 - 9 gives 0, not 65532.
  static V SubsU(V a, V b) { return _mm256_subs_epu16(a, b); }
  static V Srli8(V a) { return _mm256_srli_epi16(a, 8); }
  static V Sign(V a, V b) { return _mm256_sign_epi16(a, b); }
  // (a k + 128) >> 8 through 32-bit products; unpacking and packing per
  // half keep the lane order.
  static V MulRound8(V a, V k) {
    // The product can exceed 16 bits: 1999 * 140 = 279860, which becomes 1093 after rounding.
    // Pairing low and high halves keeps it whole until the shift.
    const __m256i lo = _mm256_mullo_epi16(a, k), hi = _mm256_mulhi_epi16(a, k);
    const __m256i round = _mm256_set1_epi32(128);
    const __m256i first = _mm256_srai_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(lo, hi), round), 8);
    const __m256i second = _mm256_srai_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(lo, hi), round), 8);
    return _mm256_packs_epi32(first, second);
  }
};

using Kernels = NrSharpVector<Avx2Ops>;

}  // namespace

void nrsharp_box_avx2(uint8_t* out, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch,
                      int src_stride) {
  Kernels::Box<1>(out, nullptr, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_box_highpass_avx2(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                               int pitch, int src_stride) {
  Kernels::Box<1>(out, hp, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_dilated_highpass_avx2(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                                   int pitch, int src_stride) {
  Kernels::Box<2>(out, hp, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_filter_avx2(uint8_t* dst, uint8_t* a, const uint8_t* b, const int16_t* hp, const uint8_t* src, int width,
                         float noise_threshold, float sharp_str, int rows, uint16_t* tmp, int pitch, int src_stride,
                         int dst_stride, uint8_t* m, int skip_top, int skip_bottom) {
  Kernels::Filter(dst, a, b, hp, src, width, noise_threshold, sharp_str, rows, tmp, pitch, src_stride, dst_stride, m,
                  skip_top, skip_bottom);
}

}  // namespace pxf
