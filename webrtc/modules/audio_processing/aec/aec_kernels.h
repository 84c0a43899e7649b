#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_KERNELS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_KERNELS_H_

#include <atomic>

namespace webrtc {

class Fft128;

constexpr int kAecBlock = 64;    // samples per block
constexpr int kAecBlock2 = 128;  // an extended block: the previous and the current one
constexpr int kAecBins = 65;     // spectrum bins of a 128-point transform
constexpr int kAecNormalPartitions = 12;
constexpr int kAecExtendedPartitions = 32;
constexpr int kAecMaxPartitionBins = kAecExtendedPartitions * kAecBins;

// A complex spectrum as two planes, real parts then imaginary parts.
typedef float AecSpectrum[2][kAecBins];
// Partition spectra one after another in each plane.
typedef float AecPartitions[2][kAecMaxPartitionBins];

// The smoothed power and cross spectra of the suppressor's coherence.
struct CoherenceSpectra {
  float sde[2][kAecBins];  // near end and linear output
  float sxd[2][kAecBins];  // far end and near end
  float sxx[kAecBins];
  float sdd[kAecBins];
  float see[kAecBins];
};

// The canceller's numeric kernels. Every core calls them through one
// process-wide table; creating a core installs the portable forms and then,
// when CpuHasFeature reports SSE2, the vector forms, all under one lock, so a
// core running meanwhile always reads a whole, valid pointer.
struct AecKernels {
  // y += sum over partitions i of X[(x_pos + i) mod P] · H[i].
  std::atomic<void (*)(int num_partitions, int x_pos, const AecPartitions& x,
                       const AecPartitions& h, AecSpectrum y)> filter_far;
  // E / (Pfar + 1e-10), magnitude limited to the threshold, times mu.
  std::atomic<void (*)(float mu, float threshold, const float x_pow[kAecBins], AecSpectrum e)>
      scale_error_signal;
  // H[i] += the causal part of conj(X[(x_pos + i) mod P]) · E.
  std::atomic<void (*)(const Fft128* fft, int num_partitions, int x_pos, const AecPartitions& x,
                       const AecSpectrum e, AecPartitions& h)> filter_adaptation;
  // Gains pulled toward the fallback gain, raised to the overdrive powers.
  std::atomic<void (*)(float overdrive, float fallback_gain, float gains[kAecBins])> overdrive;
  // Real parts times the gains, imaginary parts times the negated gains.
  std::atomic<void (*)(const float gains[kAecBins], AecSpectrum spectrum)> suppress;
  std::atomic<void (*)(const CoherenceSpectra* spectra, float cohde[kAecBins],
                       float cohxd[kAecBins])> compute_coherence;
  // Smooths the spectra with the block's windowed error, near and far
  // spectra; sets the divergence state and the extreme divergence flag.
  std::atomic<void (*)(int multiplier, bool extended_filter, const AecSpectrum error,
                       const AecSpectrum near, const AecSpectrum far, CoherenceSpectra* spectra,
                       int* divergence_state, int* extreme_divergence)> update_coherence_spectra;
  // A packed 128-point spectrum as 65 complex bins.
  std::atomic<void (*)(const float packed[kAecBlock2], AecSpectrum spectrum)> store_as_complex;
  // The partition with the largest filter energy (the first on ties; 0 when none).
  std::atomic<int (*)(int num_partitions, const AecPartitions& h)> partition_delay;
  // 128 samples times the rising, then the falling square-root Hann window.
  std::atomic<void (*)(float windowed[kAecBlock2], const float x[kAecBlock2])> window_data;
};

// The table every core uses.
AecKernels& AecKernelTable();
// Installs the portable kernels, then the SSE2 ones when the processor has them.
void InstallAecKernels();

// The shared tables, built from their rules at first use.
// Weight curve W[k] = 0.3·sqrt((k-1)/63) + 0.1 (W[0] = 0), overdrive curve
// V[k] = sqrt(k/64) + 1, both rounded to four decimals; window w[i] = sin(πi/128).
const float* AecWeightCurve();
const float* AecOverdriveCurve();
const float* AecSqrtHanning();

// The portable forms, also the reference of the vector forms' tests.
namespace aec_portable {
void FilterFar(int num_partitions, int x_pos, const AecPartitions& x, const AecPartitions& h,
               AecSpectrum y);
void ScaleErrorSignal(float mu, float threshold, const float x_pow[kAecBins], AecSpectrum e);
void FilterAdaptation(const Fft128* fft, int num_partitions, int x_pos, const AecPartitions& x,
                      const AecSpectrum e, AecPartitions& h);
void Overdrive(float overdrive, float fallback_gain, float gains[kAecBins]);
void Suppress(const float gains[kAecBins], AecSpectrum spectrum);
void ComputeCoherence(const CoherenceSpectra* spectra, float cohde[kAecBins],
                      float cohxd[kAecBins]);
void UpdateCoherenceSpectra(int multiplier, bool extended_filter, const AecSpectrum error,
                            const AecSpectrum near, const AecSpectrum far,
                            CoherenceSpectra* spectra, int* divergence_state,
                            int* extreme_divergence);
void StoreAsComplex(const float packed[kAecBlock2], AecSpectrum spectrum);
int PartitionDelay(int num_partitions, const AecPartitions& h);
void WindowData(float windowed[kAecBlock2], const float x[kAecBlock2]);
}  // namespace aec_portable

namespace aec_sse2 {
void FilterFar(int num_partitions, int x_pos, const AecPartitions& x, const AecPartitions& h,
               AecSpectrum y);
void ScaleErrorSignal(float mu, float threshold, const float x_pow[kAecBins], AecSpectrum e);
void FilterAdaptation(const Fft128* fft, int num_partitions, int x_pos, const AecPartitions& x,
                      const AecSpectrum e, AecPartitions& h);
void Overdrive(float overdrive, float fallback_gain, float gains[kAecBins]);
void Suppress(const float gains[kAecBins], AecSpectrum spectrum);
void ComputeCoherence(const CoherenceSpectra* spectra, float cohde[kAecBins],
                      float cohxd[kAecBins]);
void UpdateCoherenceSpectra(int multiplier, bool extended_filter, const AecSpectrum error,
                            const AecSpectrum near, const AecSpectrum far,
                            CoherenceSpectra* spectra, int* divergence_state,
                            int* extreme_divergence);
void StoreAsComplex(const float packed[kAecBlock2], AecSpectrum spectrum);
int PartitionDelay(int num_partitions, const AecPartitions& h);
void WindowData(float windowed[kAecBlock2], const float x[kAecBlock2]);
}  // namespace aec_sse2

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_KERNELS_H_
