// The canceller's kernels four bins (or samples) at a time; the last bin of
// a spectrum singly. All but the overdrive give the portable results up to
// the order of summation.

#include <emmintrin.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/fft128.h"
#include "webrtc/modules/audio_processing/aec/aec_kernel_bins.h"
#include "webrtc/modules/audio_processing/aec/aec_kernels.h"

namespace webrtc {
namespace aec_sse2 {
namespace {

// Turns lanes (a, b, c, d) into (d, c, b, a).
__m128 Reverse(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// Adds four partial sums, one per lane, so the rounding can differ slightly from the portable
// loop's bin-by-bin total.
float HorizontalSum(__m128 v) {
  float lanes[4];
  _mm_storeu_ps(lanes, v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

void FilterFar(int num_partitions, int x_pos, const AecPartitions& x, const AecPartitions& h,
               AecSpectrum y) {
  for (int i = 0; i < num_partitions; ++i) {
    // Partitions are 65 floats apart, so most of them do not start on a 16-byte boundary; the
    // loads below have to be the unaligned kind.
    const int xi = ((i + x_pos) % num_partitions) * kAecBins;
    const int hi = i * kAecBins;
    for (int j = 0; j < kAecBlock; j += 4) {
      const __m128 x_re = _mm_loadu_ps(&x[0][xi + j]);
      const __m128 x_im = _mm_loadu_ps(&x[1][xi + j]);
      const __m128 h_re = _mm_loadu_ps(&h[0][hi + j]);
      const __m128 h_im = _mm_loadu_ps(&h[1][hi + j]);
      const __m128 re = _mm_sub_ps(_mm_mul_ps(x_re, h_re), _mm_mul_ps(x_im, h_im));
      const __m128 im = _mm_add_ps(_mm_mul_ps(x_re, h_im), _mm_mul_ps(x_im, h_re));
      _mm_storeu_ps(&y[0][j], _mm_add_ps(_mm_loadu_ps(&y[0][j]), re));
      _mm_storeu_ps(&y[1][j], _mm_add_ps(_mm_loadu_ps(&y[1][j]), im));
    }
    // The loop stops at bin 63. A further group of four would reach past bin 64 into the next
    // partition and past the end of y.
    aec_bins::FilterFar(x, h, xi, hi, kAecBlock, y);
  }
}

void ScaleErrorSignal(float mu, float threshold, const float x_pow[kAecBins], AecSpectrum e) {
  const __m128 k1e_10 = _mm_set1_ps(1e-10f);
  const __m128 mu_v = _mm_set1_ps(mu);
  const __m128 threshold_v = _mm_set1_ps(threshold);
  for (int i = 0; i < kAecBlock; i += 4) {
    const __m128 power = _mm_add_ps(_mm_loadu_ps(&x_pow[i]), k1e_10);
    __m128 re = _mm_div_ps(_mm_loadu_ps(&e[0][i]), power);
    __m128 im = _mm_div_ps(_mm_loadu_ps(&e[1][i]), power);
    const __m128 magnitude = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
    // Each lane becomes all ones where the magnitude is over the threshold and all zeros
    // elsewhere, which stands in for the scalar branch.
    const __m128 over = _mm_cmpgt_ps(magnitude, threshold_v);
    const __m128 limit = _mm_div_ps(threshold_v, _mm_add_ps(magnitude, k1e_10));
    // Picks the limit in lanes over the threshold and 1 in the others. The limit is computed for
    // all lanes, and 1e-10 keeps that division finite at magnitude 0, where its result is thrown
    // away.
    const __m128 scale = _mm_or_ps(_mm_and_ps(over, limit), _mm_andnot_ps(over, _mm_set1_ps(1.f)));
    re = _mm_mul_ps(_mm_mul_ps(re, scale), mu_v);
    im = _mm_mul_ps(_mm_mul_ps(im, scale), mu_v);
    _mm_storeu_ps(&e[0][i], re);
    _mm_storeu_ps(&e[1][i], im);
  }
  aec_bins::ScaleErrorSignal(mu, threshold, x_pow, kAecBlock, e);
}

void FilterAdaptation(const Fft128* fft, int num_partitions, int x_pos, const AecPartitions& x,
                      const AecSpectrum e, AecPartitions& h) {
  // The aligned loads and stores on this buffer fault if it is not on a 16-byte boundary.
  alignas(16) float packed[kAecBlock2];
  const __m128 scale = _mm_set1_ps(2.0f / kAecBlock2);
  for (int i = 0; i < num_partitions; ++i) {
    const int xi = ((i + x_pos) % num_partitions) * kAecBins;
    const int hi = i * kAecBins;
    for (int j = 0; j < kAecBlock; j += 4) {
      const __m128 x_re = _mm_loadu_ps(&x[0][xi + j]);
      const __m128 x_im = _mm_loadu_ps(&x[1][xi + j]);
      const __m128 e_re = _mm_loadu_ps(&e[0][j]);
      const __m128 e_im = _mm_loadu_ps(&e[1][j]);
      // conj(X)·E
      const __m128 re = _mm_add_ps(_mm_mul_ps(x_re, e_re), _mm_mul_ps(x_im, e_im));
      const __m128 im = _mm_sub_ps(_mm_mul_ps(x_re, e_im), _mm_mul_ps(x_im, e_re));
      // Interleaves the planes into the packed order: re0, im0, re1, im1 here, and re2, im2, re3,
      // im3 in the next store.
      _mm_store_ps(&packed[2 * j], _mm_unpacklo_ps(re, im));
      _mm_store_ps(&packed[2 * j + 4], _mm_unpackhi_ps(re, im));
    }
    // Has to follow the loop, whose first store put the imaginary part of bin 0 into this slot.
    // Only the real part of conj(X)·E is needed at bin 64.
    packed[1] = x[0][xi + kAecBlock] * e[0][kAecBlock] + x[1][xi + kAecBlock] * e[1][kAecBlock];
    fft->Inverse(packed);
    // Keeps the first 64 time samples of the gradient, the part a 64-sample partition can
    // represent; the rest is circular wrap-around.
    memset(packed + kAecBlock, 0, sizeof(float) * kAecBlock);
    // Only the first half is scaled by 1/64, since the second half has just been zeroed.
    for (int j = 0; j < kAecBlock; j += 4) {
      _mm_store_ps(&packed[j], _mm_mul_ps(_mm_load_ps(&packed[j]), scale));
    }
    fft->Forward(packed);
    // Bin 0 has no imaginary part; packed[1] is the real part of bin 64.
    const float h_im_0 = h[1][hi];
    // Undoes the interleaving: of the eight floats in a and b, the even positions are the real
    // parts and the odd ones the imaginary parts.
    for (int j = 0; j < kAecBlock; j += 4) {
      const __m128 a = _mm_load_ps(&packed[2 * j]);
      const __m128 b = _mm_load_ps(&packed[2 * j + 4]);
      const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
      _mm_storeu_ps(&h[0][hi + j], _mm_add_ps(_mm_loadu_ps(&h[0][hi + j]), re));
      _mm_storeu_ps(&h[1][hi + j], _mm_add_ps(_mm_loadu_ps(&h[1][hi + j]), im));
    }
    // The first pass added packed[1], the real part of bin 64, to the imaginary part of bin 0.
    // Restoring the saved value undoes that, and the next line puts packed[1] where it belongs.
    h[1][hi] = h_im_0;
    h[0][hi + kAecBlock] += packed[1];
  }
}

// 2^(power · log2(x)) for x in (0, 1] with polynomial forms of both.
static __m128 PowApproximation(__m128 x, __m128 power) {
  // The float is taken apart as 2^e · m with m in [1, 2), so that log2(x) = e + log2(m) and only
  // log2(m) needs a polynomial.
  const __m128i bits = _mm_castps_si128(x);
  // Exponent: the exponent bits shifted under the mantissa of 2^23 give
  // 2^23 + e + 127 as a float.
  const __m128i exponent_bits = _mm_srli_epi32(bits, 23);
  const __m128 two23 = _mm_castsi128_ps(_mm_set1_epi32(0x4B000000));
  // For x = 0.5 the exponent bits are 126: 8388608 + 126 - 8388735 = -1. These integers stay below
  // 2^24, so the subtraction is exact.
  const __m128 exponent = _mm_sub_ps(_mm_or_ps(_mm_castsi128_ps(exponent_bits), two23),
                                     _mm_set1_ps(8388608.f + 127.f));
  // Keeps the 23 mantissa bits and gives them the exponent of 1.0, which places m in [1, 2).
  const __m128 mantissa = _mm_or_ps(
      _mm_castsi128_ps(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF))), _mm_set1_ps(1.f));
  // A polynomial in m, evaluated from the highest power down. It is multiplied by m - 1 below,
  // which makes the logarithm exactly 0 at m = 1, so powers of two get an exact log2.
  __m128 p = _mm_set1_ps(-0.034436006f);
  p = _mm_add_ps(_mm_mul_ps(p, mantissa), _mm_set1_ps(0.31821337f));
  p = _mm_add_ps(_mm_mul_ps(p, mantissa), _mm_set1_ps(-1.2315303f));
  p = _mm_add_ps(_mm_mul_ps(p, mantissa), _mm_set1_ps(2.5988452f));
  p = _mm_add_ps(_mm_mul_ps(p, mantissa), _mm_set1_ps(-3.324199f));
  p = _mm_add_ps(_mm_mul_ps(p, mantissa), _mm_set1_ps(3.11579f));
  const __m128 log2_x =
      _mm_add_ps(_mm_mul_ps(_mm_sub_ps(mantissa, _mm_set1_ps(1.f)), p), exponent);

  __m128 y = _mm_mul_ps(power, log2_x);
  // Keeps n + 127 from going negative below, which would spill into the sign bit. A zero gain
  // reads as log2 = -127; with a power of 1 or more it is held at -126.99999, giving n = -127, a
  // zero exponent field and a result of 0.
  y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-126.99999f)), _mm_set1_ps(129.f));
  // Under the default rounding to nearest, subtracting 0.5 gives a floor: y = -1.25 becomes -1.75,
  // n = -2 and r = 0.75. A whole y may land on either side, as y = -1 gives n = -2 and r = 1, so r
  // covers 0 to 1 with both ends.
  const __m128i n = _mm_cvtps_epi32(_mm_sub_ps(y, _mm_set1_ps(0.5f)));
  const __m128 r = _mm_sub_ps(y, _mm_cvtepi32_ps(n));
  // Writes n + 127 into the exponent field, which is the float 2^n.
  const __m128 two_n = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23));
  // A polynomial for 2^r. At r = 0 it gives 1.0017247, so a gain of 1 comes out slightly above 1;
  // comparisons with powf need a tolerance.
  __m128 q = _mm_add_ps(_mm_mul_ps(r, _mm_set1_ps(0.33718944f)), _mm_set1_ps(0.6576363f));
  q = _mm_add_ps(_mm_mul_ps(q, r), _mm_set1_ps(1.0017247f));
  return _mm_mul_ps(two_n, q);
}

void Overdrive(float overdrive, float fallback_gain, float gains[kAecBins]) {
  const float* weight = AecWeightCurve();
  const float* curve = AecOverdriveCurve();
  const __m128 fallback = _mm_set1_ps(fallback_gain);
  const __m128 overdrive_v = _mm_set1_ps(overdrive);
  const __m128 one = _mm_set1_ps(1.f);
  for (int i = 0; i < kAecBlock; i += 4) {
    __m128 g = _mm_loadu_ps(&gains[i]);
    const __m128 w = _mm_loadu_ps(&weight[i]);
    const __m128 above = _mm_cmpgt_ps(g, fallback);
    // Computed for all four lanes; the mask then keeps it only where the gain exceeds the
    // fallback, and the other gains pass unchanged to the power step.
    const __m128 pulled =
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, w), g), _mm_mul_ps(w, fallback));
    g = _mm_or_ps(_mm_and_ps(above, pulled), _mm_andnot_ps(above, g));
    const __m128 power = _mm_mul_ps(overdrive_v, _mm_loadu_ps(&curve[i]));
    _mm_storeu_ps(&gains[i], PowApproximation(g, power));
  }
  // The last bin goes through powf, so it matches the portable result while the 64 bins before it
  // are approximations.
  aec_bins::Overdrive(overdrive, fallback_gain, kAecBlock, gains);
}

void Suppress(const float gains[kAecBins], AecSpectrum spectrum) {
  for (int i = 0; i < kAecBlock; i += 4) {
    const __m128 g = _mm_loadu_ps(&gains[i]);
    // 0 - g yields +0 for a zero gain where the scalar -g yields -0. Products may then differ in
    // the sign of a zero, yet they compare equal.
    const __m128 negated = _mm_sub_ps(_mm_setzero_ps(), g);
    _mm_storeu_ps(&spectrum[0][i], _mm_mul_ps(_mm_loadu_ps(&spectrum[0][i]), g));
    _mm_storeu_ps(&spectrum[1][i], _mm_mul_ps(_mm_loadu_ps(&spectrum[1][i]), negated));
  }
  spectrum[0][kAecBlock] *= gains[kAecBlock];
  spectrum[1][kAecBlock] *= -gains[kAecBlock];
}

void ComputeCoherence(const CoherenceSpectra* s, float cohde[kAecBins], float cohxd[kAecBins]) {
  const __m128 k1e_10 = _mm_set1_ps(1e-10f);
  for (int i = 0; i < kAecBlock; i += 4) {
    const __m128 sdd = _mm_loadu_ps(&s->sdd[i]);
    const __m128 see = _mm_loadu_ps(&s->see[i]);
    const __m128 sxx = _mm_loadu_ps(&s->sxx[i]);
    const __m128 sde_re = _mm_loadu_ps(&s->sde[0][i]);
    const __m128 sde_im = _mm_loadu_ps(&s->sde[1][i]);
    const __m128 sxd_re = _mm_loadu_ps(&s->sxd[0][i]);
    const __m128 sxd_im = _mm_loadu_ps(&s->sxd[1][i]);
    const __m128 de =
        _mm_add_ps(_mm_mul_ps(sde_re, sde_re), _mm_mul_ps(sde_im, sde_im));
    const __m128 xd =
        _mm_add_ps(_mm_mul_ps(sxd_re, sxd_re), _mm_mul_ps(sxd_im, sxd_im));
    // The small constant is added to the product of the powers, so a bin with no energy gives
    // coherence 0 and not 0/0.
    _mm_storeu_ps(&cohde[i], _mm_div_ps(de, _mm_add_ps(_mm_mul_ps(sdd, see), k1e_10)));
    _mm_storeu_ps(&cohxd[i], _mm_div_ps(xd, _mm_add_ps(_mm_mul_ps(sxx, sdd), k1e_10)));
  }
  aec_bins::ComputeCoherence(s, kAecBlock, cohde, cohxd);
}

void UpdateCoherenceSpectra(int multiplier, bool extended_filter, const AecSpectrum error,
                            const AecSpectrum near, const AecSpectrum far,
                            CoherenceSpectra* s, int* divergence_state,
                            int* extreme_divergence) {
  const float a = aec_bins::CoherenceSmoothingOld(multiplier, extended_filter);
  const float b = aec_bins::CoherenceSmoothingNew(multiplier, extended_filter);
  const __m128 a_v = _mm_set1_ps(a);
  const __m128 b_v = _mm_set1_ps(b);
  const __m128 floor_v = _mm_set1_ps(15.f);
  __m128 sdd_sum_v = _mm_setzero_ps();
  __m128 see_sum_v = _mm_setzero_ps();
  // Every spectrum goes through this one rule, old · a + fresh · b, with the same pair of
  // constants as the portable form.
  auto smooth = [&](__m128 old, __m128 fresh) {
    return _mm_add_ps(_mm_mul_ps(a_v, old), _mm_mul_ps(b_v, fresh));
  };
  for (int i = 0; i < kAecBlock; i += 4) {
    const __m128 d_re = _mm_loadu_ps(&near[0][i]);
    const __m128 d_im = _mm_loadu_ps(&near[1][i]);
    const __m128 e_re = _mm_loadu_ps(&error[0][i]);
    const __m128 e_im = _mm_loadu_ps(&error[1][i]);
    const __m128 x_re = _mm_loadu_ps(&far[0][i]);
    const __m128 x_im = _mm_loadu_ps(&far[1][i]);
    const __m128 sdd = smooth(_mm_loadu_ps(&s->sdd[i]),
                              _mm_add_ps(_mm_mul_ps(d_re, d_re), _mm_mul_ps(d_im, d_im)));
    const __m128 see = smooth(_mm_loadu_ps(&s->see[i]),
                              _mm_add_ps(_mm_mul_ps(e_re, e_re), _mm_mul_ps(e_im, e_im)));
    // The floor acts on the fresh far-end power before smoothing, as in the single-bin form;
    // applying it afterwards would give different values.
    const __m128 sxx = smooth(
        _mm_loadu_ps(&s->sxx[i]),
        _mm_max_ps(_mm_add_ps(_mm_mul_ps(x_re, x_re), _mm_mul_ps(x_im, x_im)), floor_v));
    _mm_storeu_ps(&s->sdd[i], sdd);
    _mm_storeu_ps(&s->see[i], see);
    _mm_storeu_ps(&s->sxx[i], sxx);
    _mm_storeu_ps(&s->sde[0][i],
                  smooth(_mm_loadu_ps(&s->sde[0][i]),
                         _mm_add_ps(_mm_mul_ps(d_re, e_re), _mm_mul_ps(d_im, e_im))));
    _mm_storeu_ps(&s->sde[1][i],
                  smooth(_mm_loadu_ps(&s->sde[1][i]),
                         _mm_sub_ps(_mm_mul_ps(d_re, e_im), _mm_mul_ps(d_im, e_re))));
    _mm_storeu_ps(&s->sxd[0][i],
                  smooth(_mm_loadu_ps(&s->sxd[0][i]),
                         _mm_add_ps(_mm_mul_ps(d_re, x_re), _mm_mul_ps(d_im, x_im))));
    _mm_storeu_ps(&s->sxd[1][i],
                  smooth(_mm_loadu_ps(&s->sxd[1][i]),
                         _mm_sub_ps(_mm_mul_ps(d_re, x_im), _mm_mul_ps(d_im, x_re))));
    // Adds up the values just stored, so the divergence decision sees this block's update.
    sdd_sum_v = _mm_add_ps(sdd_sum_v, sdd);
    see_sum_v = _mm_add_ps(see_sum_v, see);
  }
  // Bin 64 must be updated before its sdd and see are added to the sums below; otherwise the
  // decision would mix in the previous block's values.
  aec_bins::UpdateCoherenceSpectra(a, b, error, near, far, kAecBlock, s);
  aec_bins::SetDivergence(HorizontalSum(sdd_sum_v) + s->sdd[kAecBlock],
                          HorizontalSum(see_sum_v) + s->see[kAecBlock], divergence_state,
                          extreme_divergence);
}

void StoreAsComplex(const float packed[kAecBlock2], AecSpectrum spectrum) {
  for (int i = 0; i < kAecBlock; i += 4) {
    const __m128 a = _mm_loadu_ps(&packed[2 * i]);
    const __m128 b = _mm_loadu_ps(&packed[2 * i + 4]);
    _mm_storeu_ps(&spectrum[0][i], _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(&spectrum[1][i], _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  // The first pass stored packed[1] as the imaginary part of bin 0. It is really the real part of
  // bin 64, so this and the next line must follow the loop.
  spectrum[1][0] = 0.f;
  spectrum[0][kAecBlock] = packed[1];
  spectrum[1][kAecBlock] = 0.f;
}

int PartitionDelay(int num_partitions, const AecPartitions& h) {
  float largest = 0.f;
  int delay = 0;
  for (int i = 0; i < num_partitions; ++i) {
    const int hi = i * kAecBins;
    __m128 sum = _mm_setzero_ps();
    for (int j = 0; j < kAecBlock; j += 4) {
      const __m128 re = _mm_loadu_ps(&h[0][hi + j]);
      const __m128 im = _mm_loadu_ps(&h[1][hi + j]);
      sum = _mm_add_ps(sum, _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
    }
    const int j = hi + kAecBlock;
    // Bin 64 is added apart from the four lane sums. When two partitions differ only by rounding,
    // the choice may therefore differ from the portable one.
    const float energy = HorizontalSum(sum) + h[0][j] * h[0][j] + h[1][j] * h[1][j];
    if (energy > largest) {
      largest = energy;
      delay = i;
    }
  }
  return delay;
}

void WindowData(float windowed[kAecBlock2], const float x[kAecBlock2]) {
  const float* window = AecSqrtHanning();
  for (int i = 0; i < kAecBlock; i += 4) {
    // The falling load starts at window[61 - i]: i = 0 reads entries 61 to 64 and i = 60 reads 1
    // to 4, so both ends stay inside the 65-entry table.
    const __m128 rising = _mm_loadu_ps(&window[i]);
    // window[64 - i], window[63 - i], window[62 - i], window[61 - i]
    const __m128 falling = Reverse(_mm_loadu_ps(&window[kAecBlock - i - 3]));
    _mm_storeu_ps(&windowed[i], _mm_mul_ps(_mm_loadu_ps(&x[i]), rising));
    _mm_storeu_ps(&windowed[kAecBlock + i],
                  _mm_mul_ps(_mm_loadu_ps(&x[kAecBlock + i]), falling));
  }
}

}  // namespace aec_sse2
}  // namespace webrtc
