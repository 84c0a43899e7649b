/*
 * Computes a single spectrum bin for filtering, error scaling, overdrive and coherence, so that
 * the portable and SSE2 kernels share one definition. The smoothing constants and the divergence
 * decision are shared in the same way. No state is kept here: results go into arrays and flags the
 * caller owns.
 */
#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_KERNEL_BINS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_KERNEL_BINS_H_

#include <math.h>

#include <algorithm>

#include "webrtc/modules/audio_processing/aec/aec_kernels.h"

// One bin of the kernels that work bin by bin: the portable forms run them
// over every bin, the vector forms over the last bin, which the four-wide
// loops leave.

namespace webrtc {
namespace aec_bins {

// Adds to y, so y must be cleared before the first partition. x and h have separate offsets
// because the far-end partitions rotate while the filter's do not.
inline void FilterFar(const AecPartitions& x, const AecPartitions& h, int xi, int hi, int j,
                      AecSpectrum y) {
  y[0][j] += x[0][xi + j] * h[0][hi + j] - x[1][xi + j] * h[1][hi + j];
  y[1][j] += x[0][xi + j] * h[1][hi + j] + x[1][xi + j] * h[0][hi + j];
}

inline void ScaleErrorSignal(float mu, float threshold, const float x_pow[kAecBins], int i,
                             AecSpectrum e) {
  e[0][i] /= (x_pow[i] + 1e-10f);
  e[1][i] /= (x_pow[i] + 1e-10f);
  float magnitude = sqrtf(e[0][i] * e[0][i] + e[1][i] * e[1][i]);
  // A magnitude of 2 with a threshold of 0.5 gives a factor of 0.25: the length is cut and the
  // phase kept.
  if (magnitude > threshold) {
    magnitude = threshold / (magnitude + 1e-10f);
    e[0][i] *= magnitude;
    e[1][i] *= magnitude;
  }
  e[0][i] *= mu;
  e[1][i] *= mu;
}

inline void Overdrive(float overdrive, float fallback_gain, int i, float gains[kAecBins]) {
  const float w = AecWeightCurve()[i];
  // At bin 64, w is 0.4 and the curve 2: gain 0.9 with fallback 0.4 becomes 0.16 + 0.54 = 0.7,
  // then 0.49 at overdrive 1.
  if (gains[i] > fallback_gain) gains[i] = w * fallback_gain + (1 - w) * gains[i];
  gains[i] = powf(gains[i], overdrive * AecOverdriveCurve()[i]);
}

inline void ComputeCoherence(const CoherenceSpectra* s, int i, float cohde[kAecBins],
                             float cohxd[kAecBins]) {
  cohde[i] = (s->sde[0][i] * s->sde[0][i] + s->sde[1][i] * s->sde[1][i]) /
             (s->sdd[i] * s->see[i] + 1e-10f);
  cohxd[i] = (s->sxd[0][i] * s->sxd[0][i] + s->sxd[1][i] * s->sxd[1][i]) /
             (s->sxx[i] * s->sdd[i] + 1e-10f);
}

inline void UpdateCoherenceSpectra(float a, float b, const AecSpectrum error,
                                   const AecSpectrum near, const AecSpectrum far, int i,
                                   CoherenceSpectra* s) {
  s->sdd[i] = a * s->sdd[i] + b * (near[0][i] * near[0][i] + near[1][i] * near[1][i]);
  s->see[i] = a * s->see[i] + b * (error[0][i] * error[0][i] + error[1][i] * error[1][i]);
  // The floor applies before smoothing, so a silent far end draws sxx toward 15 and not toward
  // zero.
  s->sxx[i] = a * s->sxx[i] + b * std::max(far[0][i] * far[0][i] + far[1][i] * far[1][i], 15.f);
  s->sde[0][i] = a * s->sde[0][i] + b * (near[0][i] * error[0][i] + near[1][i] * error[1][i]);
  s->sde[1][i] = a * s->sde[1][i] + b * (near[0][i] * error[1][i] - near[1][i] * error[0][i]);
  s->sxd[0][i] = a * s->sxd[0][i] + b * (near[0][i] * far[0][i] + near[1][i] * far[1][i]);
  s->sxd[1][i] = a * s->sxd[1][i] + b * (near[0][i] * far[1][i] - near[1][i] * far[0][i]);
}

// The smoothing pair (a, b) of the coherence spectra.
inline float CoherenceSmoothingOld(int multiplier, bool extended_filter) {
  return multiplier == 1 ? 0.9f : (extended_filter ? 0.92f : 0.93f);
}
// Has to mirror the function above: each pair sums to 1, as in 0.92 + 0.08, which keeps the
// spectra's level unbiased.
inline float CoherenceSmoothingNew(int multiplier, bool extended_filter) {
  return multiplier == 1 ? 0.1f : (extended_filter ? 0.08f : 0.07f);
}

// The old state is read before it is replaced, which gives hysteresis: with sdd_sum at 100,
// divergence starts above 100 and ends only at about 95.2 or less.
inline void SetDivergence(float sdd_sum, float see_sum, int* divergence_state,
                          int* extreme_divergence) {
  *divergence_state = (*divergence_state ? 1.05f : 1.0f) * see_sum > sdd_sum;
  *extreme_divergence = see_sum > 19.95f * sdd_sum;
}

}  // namespace aec_bins
}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_KERNEL_BINS_H_
