// The 16-wide average for 64-byte cache lines: aligned loads only, each
// source row realigned by a byte shift; one row loop per pair of
// misalignments, chosen once per call.
#include <assert.h>
#include <tmmintrin.h>

#include "codec/common/planes_width.h"

namespace wels {
namespace {

__m128i LoadAligned(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// Bytes kShift .. kShift + 15 of the aligned block at `p` and the next one.
template <int kShift>
__m128i Realigned(const uint8_t* p) {
  if (kShift == 0)
    return LoadAligned(p);
  return _mm_alignr_epi8(LoadAligned(p + 16), LoadAligned(p), kShift);
}

// First at misalignment kA, second at (kA + kD) mod 16.
template <int kA, int kD>
void Rows(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride, const uint8_t* second,
          int32_t height) {
  constexpr int kB = (kA + kD) & 15;
  for (int32_t y = 0; y < height; ++y) {
    const __m128i a = Realigned<kA>(first + y * src_stride);
    const __m128i b = Realigned<kB>(second + y * src_stride);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + y * dst_stride), _mm_avg_epu8(a, b));
  }
}

using RowLoop = void (*)(uint8_t*, intptr_t, const uint8_t*, intptr_t, const uint8_t*, int32_t);

constexpr RowLoop kLoops[32] = {
    Rows<0, 0>,  Rows<0, 1>,  Rows<1, 0>,  Rows<1, 1>,  Rows<2, 0>,  Rows<2, 1>,  Rows<3, 0>,  Rows<3, 1>,
    Rows<4, 0>,  Rows<4, 1>,  Rows<5, 0>,  Rows<5, 1>,  Rows<6, 0>,  Rows<6, 1>,  Rows<7, 0>,  Rows<7, 1>,
    Rows<8, 0>,  Rows<8, 1>,  Rows<9, 0>,  Rows<9, 1>,  Rows<10, 0>, Rows<10, 1>, Rows<11, 0>, Rows<11, 1>,
    Rows<12, 0>, Rows<12, 1>, Rows<13, 0>, Rows<13, 1>, Rows<14, 0>, Rows<14, 1>, Rows<15, 0>, Rows<15, 1>,
};

}  // namespace

// The second source lies 0 or 1 bytes past the first modulo 16 (the planes
// share their alignment, the callers shift the second by at most a column).
void WelsPlanesAverageW16Line64_ssse3(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                      const uint8_t* second, int32_t height) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(first) & 15;
  const uintptr_t d = (reinterpret_cast<uintptr_t>(second) - reinterpret_cast<uintptr_t>(first)) & 15;
  assert(d <= 1);
  const uintptr_t k = (reinterpret_cast<uintptr_t>(first) + reinterpret_cast<uintptr_t>(second)) & 31;
  assert(k == 2 * a + d);
  (void)a;
  (void)d;
  kLoops[k](dst, dst_stride, first - (reinterpret_cast<uintptr_t>(first) & 15), src_stride,
            second - (reinterpret_cast<uintptr_t>(second) & 15), height);
}

}  // namespace wels
