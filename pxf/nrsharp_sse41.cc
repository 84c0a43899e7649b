/*
 * Gives the shared NrSharpVector template its SSE4.1 primitives and exports the box, high-pass and
 * filter code built from them under the kernel typedefs' signatures. Bytes are widened to eight
 * 16-bit lanes, worked on there and packed back on store. Nothing is kept between calls, and the
 * caller supplies the scratch and output planes.
 */
#include <smmintrin.h>

#include "pxf/nrsharp_kernels.h"
#include "pxf/nrsharp_vector.h"

namespace pxf {
namespace {

// Eight 16-bit lanes.
struct Sse41Ops {
  using V = __m128i;
  static constexpr int N = 8;
  // Reads exactly eight bytes, one per lane, so a load that starts at width - 8 ends with the row.
  static V LoadBytes(const uint8_t* p) { return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
  static V Load16(const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store16(void* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // Unsigned saturation to bytes.
  static void StoreBytes(uint8_t* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v)); }
  static V Set1(int16_t v) { return _mm_set1_epi16(v); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
  // Rounds to nearest: (a b + 16384) >> 15. The product is held in 32 bits inside the instruction,
  // so only the final result has to fit a lane.
  static V MulHrs(V a, V b) { return _mm_mulhrs_epi16(a, b); }
  static V Min(V a, V b) { return _mm_min_epi16(a, b); }
  static V Max(V a, V b) { return _mm_max_epi16(a, b); }
  static V Abs(V a) { return _mm_abs_epi16(a); }
  // Treats the lanes as unsigned and stops at zero, so subtracting a threshold from a magnitude
  // below it gives 0 instead of a wrapped value.
  static V SubsU(V a, V b) { return _mm_subs_epu16(a, b); }
  static V Srli8(V a) { return _mm_srli_epi16(a, 8); }
  // Negates a where b is negative and clears it where b is zero, which puts a sign back on a value
  // computed from a magnitude.
  static V Sign(V a, V b) { return _mm_sign_epi16(a, b); }
  // (a k + 128) >> 8 through 32-bit products.
  static V MulRound8(V a, V k) {
    // mullo alone would keep just the low 16 bits. The shifts are arithmetic, so negative products
    // round the same way: -1000 * 22 + 128 = -21872 gives -86.
    const __m128i lo = _mm_mullo_epi16(a, k), hi = _mm_mulhi_epi16(a, k);
    const __m128i round = _mm_set1_epi32(128);
    const __m128i first = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), round), 8);
    const __m128i second = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), round), 8);
    // first holds lanes 0 to 3 and second lanes 4 to 7, so this order restores the input order;
    // values beyond 16 bits saturate.
    return _mm_packs_epi32(first, second);
  }
};

using Kernels = NrSharpVector<Sse41Ops>;

}  // namespace

void nrsharp_box_sse4(uint8_t* out, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch,
                      int src_stride) {
  Kernels::Box<1>(out, nullptr, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_box_highpass_sse4(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                               int pitch, int src_stride) {
  Kernels::Box<1>(out, hp, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_dilated_highpass_sse4(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp,
                                   int pitch, int src_stride) {
  Kernels::Box<2>(out, hp, src, width, rows, tmp, pitch, src_stride);
}

void nrsharp_filter_sse4(uint8_t* dst, uint8_t* a, const uint8_t* b, const int16_t* hp, const uint8_t* src, int width,
                         float noise_threshold, float sharp_str, int rows, uint16_t* tmp, int pitch, int src_stride,
                         int dst_stride, uint8_t* m, int skip_top, int skip_bottom) {
  Kernels::Filter(dst, a, b, hp, src, width, noise_threshold, sharp_str, rows, tmp, pitch, src_stride, dst_stride, m,
                  skip_top, skip_bottom);
}

}  // namespace pxf
