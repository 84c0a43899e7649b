#include <emmintrin.h>

#include "webrtc/common_audio/fft128_tables.h"
#include "webrtc/common_audio/fft128_vector_path.h"
#include "webrtc/common_audio/real_dft_float_internal.h"

namespace webrtc {

namespace {

constexpr size_t kN = 128;
constexpr size_t kNc = 32;

// (x1, x0, x3, x2): the parts of each complex value swapped.
__m128 SwapParts(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
}
// The two complex values of the register in the other order.
__m128 SwapValues(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));
}

// A stage whose groups hold at least two butterflies, two at a time.
void ComplexStageSse2(float* a, bool conjugate, size_t groups) {
  const size_t half = kN / 4 / groups;
  for (size_t g = 0; g < groups; ++g) {
    float wr, wi;
    real_dft::GroupTwiddle(kFft128Twiddles, g, conjugate, &wr, &wi);
    const __m128 wr4 = _mm_set1_ps(wr);
    const __m128 wi4 = _mm_setr_ps(-wi, wi, -wi, wi);
    float* first = a + 4 * g * half;
    float* second = first + 2 * half;
    for (size_t j = 0; j < half; j += 2) {
      const __m128 f = _mm_loadu_ps(first + 2 * j);
      const __m128 s = _mm_loadu_ps(second + 2 * j);
      const __m128 x = _mm_add_ps(_mm_mul_ps(s, wr4), _mm_mul_ps(SwapParts(s), wi4));
      _mm_storeu_ps(second + 2 * j, _mm_sub_ps(f, x));
      _mm_storeu_ps(first + 2 * j, _mm_add_ps(f, x));
    }
  }
}

void ComplexTransformSse2(float* a, bool conjugate) {
  size_t groups = 1;
  for (; kN / 4 / groups >= 2; groups *= 2)
    ComplexStageSse2(a, conjugate, groups);
  real_dft::ComplexStage(kN, a, kFft128Twiddles, conjugate, groups);
}

// The real-data steps over bins (j/2, j/2 + 1) and their mirrors at a time;
// the last of the 31 bins is left to the scalar step.
template <bool kInverse>
void RealStepSse2(float* a) {
  const float* c = kFft128Cosines;
  const __m128 minus_plus = _mm_setr_ps(-1, 1, -1, 1);
  const __m128 plus_minus = _mm_setr_ps(1, -1, 1, -1);
  const __m128 half = _mm_set1_ps(0.5f);
  size_t kk = 0;
  size_t j = 2;
  for (; j + 2 < kN / 2; j += 4) {
    const size_t k = kN - j - 2;  // holds bins k/2 + 1 and k/2
    const __m128 cos_high = _mm_setr_ps(c[kNc - kk - 1], c[kNc - kk - 1], c[kNc - kk - 2],
                                        c[kNc - kk - 2]);
    const __m128 wkr = _mm_sub_ps(half, cos_high);
    const __m128 wki = _mm_setr_ps(c[kk + 1], c[kk + 1], c[kk + 2], c[kk + 2]);
    kk += 2;
    const __m128 jv = _mm_loadu_ps(a + j);
    const __m128 kv = SwapValues(_mm_loadu_ps(a + k));
    const __m128 x = _mm_add_ps(jv, _mm_mul_ps(kv, minus_plus));
    const __m128 turned = _mm_mul_ps(wki, SwapParts(x));
    const __m128 y = _mm_add_ps(_mm_mul_ps(wkr, x),
                                _mm_mul_ps(turned, kInverse ? plus_minus : minus_plus));
    _mm_storeu_ps(a + j, _mm_sub_ps(jv, y));
    _mm_storeu_ps(a + k, SwapValues(_mm_add_ps(kv, _mm_mul_ps(y, plus_minus))));
  }
  for (; j < kN / 2; j += 2) {
    kk += 1;
    real_dft::RealStepPair(kN, a, kNc, c, j, kk, kInverse);
  }
}

}  // namespace

void Fft128ForwardSse2(float* a) {
  ComplexTransformSse2(a, false);
  real_dft::BitReverse(kN, a);
  RealStepSse2<false>(a);
  const float xi = a[0] - a[1];
  a[0] += a[1];
  a[1] = xi;
}

void Fft128InverseSse2(float* a) {
  a[1] = 0.5f * (a[0] - a[1]);
  a[0] -= a[1];
  RealStepSse2<true>(a);
  ComplexTransformSse2(a, true);
  real_dft::BitReverse(kN, a);
}

}  // namespace webrtc
