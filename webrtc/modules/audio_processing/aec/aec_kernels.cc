/*
 * Holds the portable kernels, the curves they share with the vector forms, and the table through
 * which the kernels are called. InstallAecKernels builds the curves, fills the table with the
 * portable forms and then replaces them when the processor reports SSE2. The filter kernels pair a
 * rotating far-end buffer with filter partitions in fixed order, and spectra pass between Fft128's
 * packed layout and two planes of 65 bins. Apart from the curves and the table, results live in
 * the caller's arrays.
 */
#include "webrtc/modules/audio_processing/aec/aec_kernels.h"

#include "webrtc/modules/audio_processing/aec/aec_kernel_bins.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/fft128.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {
namespace {

float MulRe(float a_re, float a_im, float b_re, float b_im) { return a_re * b_re - a_im * b_im; }
float MulIm(float a_re, float a_im, float b_re, float b_im) { return a_re * b_im + a_im * b_re; }

struct Tables {
  float weight[kAecBins];
  float overdrive[kAecBins];
  float sqrt_hanning[kAecBins];
  Tables() {
    // Set apart because the rule would take the square root of -1/63 at k = 0. From there the
    // curve runs from 0.1 at k = 1 to 0.4 at k = 64.
    weight[0] = 0.f;
    for (int k = 1; k < kAecBins; ++k) {
      weight[k] = static_cast<float>(round((0.3 * sqrt((k - 1) / 63.0) + 0.1) * 1e4) / 1e4);
    }
    for (int k = 0; k < kAecBins; ++k) {
      overdrive[k] = static_cast<float>(round((sqrt(k / 64.0) + 1) * 1e4) / 1e4);
      // Entry 64 is the peak, sin(π/2) = 1. The falling half of the window starts from it, so the
      // table needs 65 entries for 64 samples.
      sqrt_hanning[k] = static_cast<float>(sin(M_PI * k / 128));
    }
  }
};

const Tables& SharedTables() {
  // A function-local static is built once even when several threads arrive together.
  static const Tables tables;
  return tables;
}

}  // namespace

const float* AecWeightCurve() { return SharedTables().weight; }
const float* AecOverdriveCurve() { return SharedTables().overdrive; }
const float* AecSqrtHanning() { return SharedTables().sqrt_hanning; }

namespace aec_portable {

void FilterFar(int num_partitions, int x_pos, const AecPartitions& x, const AecPartitions& h,
               AecSpectrum y) {
  for (int i = 0; i < num_partitions; ++i) {
    // With 12 partitions and x_pos 10, i = 0, 1, 2 read far-end partitions 10, 11, 0.
    const int x_partition = (i + x_pos) % num_partitions;
    const int xi = x_partition * kAecBins;
    const int hi = i * kAecBins;
    for (int j = 0; j < kAecBins; ++j) aec_bins::FilterFar(x, h, xi, hi, j, y);
  }
}

void ScaleErrorSignal(float mu, float threshold, const float x_pow[kAecBins], AecSpectrum e) {
  for (int i = 0; i < kAecBins; ++i) aec_bins::ScaleErrorSignal(mu, threshold, x_pow, i, e);
}

// Each partition's gradient is formed in the frequency domain, cut to its first 64 time samples
// and transformed back before it is added to h. Without the cut, circular wrap-around would leak
// into the filter.
void FilterAdaptation(const Fft128* fft, int num_partitions, int x_pos, const AecPartitions& x,
                      const AecSpectrum e, AecPartitions& h) {
  float packed[kAecBlock2];
  for (int i = 0; i < num_partitions; ++i) {
    const int xi = ((i + x_pos) % num_partitions) * kAecBins;
    const int hi = i * kAecBins;
    for (int j = 0; j < kAecBlock; ++j) {
      // Negating the imaginary part of x makes this the product with its conjugate.
      packed[2 * j] = MulRe(x[0][xi + j], -x[1][xi + j], e[0][j], e[1][j]);
      packed[2 * j + 1] = MulIm(x[0][xi + j], -x[1][xi + j], e[0][j], e[1][j]);
    }
    // Replaces the imaginary part of bin 0 that the loop left in packed[1]; the packed layout
    // keeps the real part of bin 64 there. It must therefore follow the loop.
    packed[1] = MulRe(x[0][xi + kAecBlock], -x[1][xi + kAecBlock], e[0][kAecBlock],
                      e[1][kAecBlock]);
    fft->Inverse(packed);
    memset(packed + kAecBlock, 0, sizeof(float) * kAecBlock);
    // 2/128 = 1/64 normalises the transform pair. Only the first half needs it, the second being
    // zero already.
    const float scale = 2.0f / kAecBlock2;
    for (int j = 0; j < kAecBlock; ++j) packed[j] *= scale;
    fft->Forward(packed);
    h[0][hi] += packed[0];
    h[0][hi + kAecBlock] += packed[1];
    for (int j = 1; j < kAecBlock; ++j) {
      h[0][hi + j] += packed[2 * j];
      h[1][hi + j] += packed[2 * j + 1];
    }
  }
}

void Overdrive(float overdrive, float fallback_gain, float gains[kAecBins]) {
  for (int i = 0; i < kAecBins; ++i) aec_bins::Overdrive(overdrive, fallback_gain, i, gains);
}

// The result is the conjugate of the scaled spectrum: (3, 4) with gain 0.5 becomes (1.5, -2).
void Suppress(const float gains[kAecBins], AecSpectrum spectrum) {
  for (int i = 0; i < kAecBins; ++i) {
    spectrum[0][i] *= gains[i];
    spectrum[1][i] *= -gains[i];
  }
}

void ComputeCoherence(const CoherenceSpectra* s, float cohde[kAecBins], float cohxd[kAecBins]) {
  for (int i = 0; i < kAecBins; ++i) aec_bins::ComputeCoherence(s, i, cohde, cohxd);
}

void UpdateCoherenceSpectra(int multiplier, bool extended_filter, const AecSpectrum error,
                            const AecSpectrum near, const AecSpectrum far,
                            CoherenceSpectra* s, int* divergence_state,
                            int* extreme_divergence) {
  const float a = aec_bins::CoherenceSmoothingOld(multiplier, extended_filter);
  const float b = aec_bins::CoherenceSmoothingNew(multiplier, extended_filter);
  float sdd_sum = 0.f;
  float see_sum = 0.f;
  for (int i = 0; i < kAecBins; ++i) {
    aec_bins::UpdateCoherenceSpectra(a, b, error, near, far, i, s);
    // Sums the values just smoothed, not the block's raw power, so the divergence decision follows
    // the smoothed spectra.
    sdd_sum += s->sdd[i];
    see_sum += s->see[i];
  }
  aec_bins::SetDivergence(sdd_sum, see_sum, divergence_state, extreme_divergence);
}

void StoreAsComplex(const float packed[kAecBlock2], AecSpectrum spectrum) {
  spectrum[0][0] = packed[0];
  spectrum[1][0] = 0.f;
  for (int i = 1; i < kAecBlock; ++i) {
    spectrum[0][i] = packed[2 * i];
    spectrum[1][i] = packed[2 * i + 1];
  }
  spectrum[0][kAecBlock] = packed[1];
  spectrum[1][kAecBlock] = 0.f;
}

int PartitionDelay(int num_partitions, const AecPartitions& h) {
  float largest = 0.f;
  int delay = 0;
  for (int i = 0; i < num_partitions; ++i) {
    const int hi = i * kAecBins;
    float energy = 0.f;
    for (int j = 0; j < kAecBins; ++j) {
      energy += h[0][hi + j] * h[0][hi + j] + h[1][hi + j] * h[1][hi + j];
    }
    // The strict comparison keeps the earliest partition on a tie and leaves 0 for an all-zero
    // filter.
    if (energy > largest) {
      largest = energy;
      delay = i;
    }
  }
  return delay;
}

void WindowData(float windowed[kAecBlock2], const float x[kAecBlock2]) {
  const float* window = AecSqrtHanning();
  for (int i = 0; i < kAecBlock; ++i) {
    windowed[i] = x[i] * window[i];
    // Runs from window[64] down to window[1]. The squares of the rising and falling weights at the
    // same i sum to 1, so windowing twice and overlapping by 64 samples restores the level.
    windowed[kAecBlock + i] = x[kAecBlock + i] * window[kAecBlock - i];
  }
}

}  // namespace aec_portable

// The table holds no kernels until InstallAecKernels has run, so that must come before any call
// through it.
AecKernels& AecKernelTable() {
  static AecKernels table;
  return table;
}

void InstallAecKernels() {
  // Allocated once and not deleted, so the lock stays usable while static objects are destroyed at
  // exit.
  static rtc::Mutex* const install_lock = new rtc::Mutex();
  rtc::MutexLock lock(install_lock);
  // Builds the curves here, so that their cost does not fall on the first audio block.
  SharedTables();
  AecKernels& k = AecKernelTable();
  k.filter_far = aec_portable::FilterFar;
  k.scale_error_signal = aec_portable::ScaleErrorSignal;
  k.filter_adaptation = aec_portable::FilterAdaptation;
  k.overdrive = aec_portable::Overdrive;
  k.suppress = aec_portable::Suppress;
  k.compute_coherence = aec_portable::ComputeCoherence;
  k.update_coherence_spectra = aec_portable::UpdateCoherenceSpectra;
  k.store_as_complex = aec_portable::StoreAsComplex;
  k.partition_delay = aec_portable::PartitionDelay;
  k.window_data = aec_portable::WindowData;
  // Entries are swapped one by one. A core running during a later install may briefly get a
  // portable form again, which has the same contract.
  if (CpuHasFeature(kSSE2)) {
    k.filter_far = aec_sse2::FilterFar;
    k.scale_error_signal = aec_sse2::ScaleErrorSignal;
    k.filter_adaptation = aec_sse2::FilterAdaptation;
    k.overdrive = aec_sse2::Overdrive;
    k.suppress = aec_sse2::Suppress;
    k.compute_coherence = aec_sse2::ComputeCoherence;
    k.update_coherence_spectra = aec_sse2::UpdateCoherenceSpectra;
    k.store_as_complex = aec_sse2::StoreAsComplex;
    k.partition_delay = aec_sse2::PartitionDelay;
    k.window_data = aec_sse2::WindowData;
  }
}

}  // namespace webrtc
