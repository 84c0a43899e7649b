#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_CORE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_CORE_H_

#include <stdint.h>

#include <memory>

#include "webrtc/common_audio/fft128.h"
#include "webrtc/common_audio/ring_buffer.h"
#include "webrtc/modules/audio_processing/aec/aec_kernels.h"
#include "webrtc/modules/audio_processing/aec/echo_statistics.h"
#include "webrtc/modules/audio_processing/aec/far_spectrum_history.h"
#include "webrtc/modules/audio_processing/aec/spectral_delay_estimator.h"

namespace webrtc {

constexpr int kAecFrame = 80;  // samples per band per frame
constexpr int kAecMaxBands = 3;
constexpr int kAecDelayHistogramBins = 125;
constexpr int kAecLookahead = 15;

// The delay figures computed from a histogram of delay estimates (blocks).
struct AecDelayMetrics {
  int median_ms = -1;
  int std_ms = -1;
  float fraction_poor_delays = -1.f;
};
AecDelayMetrics ComputeAecDelayMetrics(const int histogram[kAecDelayHistogramBins],
                                       int num_values, int lookahead, int num_partitions,
                                       int multiplier);

// The floating-point acoustic echo canceller on the lowest band (8 or 16
// kHz), carrying up to two higher bands: it aligns a ring of 64-sample far-end
// blocks with the near end, cuts 80-sample frames into blocks, removes the
// echo of each block (adaptive filter, then a coherence-based suppressor with
// comfort noise) and keeps echo and delay statistics. One thread at a time.
class AecCore {
 public:
  // None when a part cannot be made.
  static std::unique_ptr<AecCore> Create();
  ~AecCore();
  AecCore(const AecCore&) = delete;
  AecCore& operator=(const AecCore&) = delete;

  // 0, or -1 when the delay estimator cannot be re-initialised.
  int Init(int sample_rate);
  void SetConfig(int nlp_mode, bool metrics_mode, bool delay_logging);
  void enable_delay_agnostic(bool enable) { delay_agnostic_ = enable; }
  bool delay_agnostic_enabled() const { return delay_agnostic_; }
  // Also sets the partition count, step size and error threshold.
  void enable_extended_filter(bool enable);
  // The flag alone, as the instance's init sets it.
  void set_extended_filter_flag(bool enable) { extended_filter_ = enable; }
  bool extended_filter_enabled() const { return extended_filter_; }
  void enable_refined_adaptive_filter(bool enable);
  bool refined_adaptive_filter_enabled() const { return refined_adaptive_filter_; }

  // Far-end samples buffered ahead of the near end.
  int system_delay() const { return system_delay_; }
  void set_system_delay(int samples) { system_delay_ = samples; }
  // 1 while the suppressor believes echo is present.
  int echo_state() const { return echo_state_; }

  // One 64-sample far-end block; the oldest is dropped when the ring is full.
  void BufferFarEndBlock(const float* block);
  // Moves the far-end read position by `blocks` (clamped); returns the
  // blocks moved, which also leave the system delay.
  int AdjustFarEnd(int blocks);
  // One call of 80 or 160 samples per band; `known_delay` in samples.
  void ProcessFrames(const float* const* near, int num_bands, int num_samples, int known_delay,
                     float* const* out);

  // -1 while delay logging is off.
  int GetDelayMetrics(int* median_ms, int* std_ms, float* fraction_poor_delays);
  void GetEchoStats(EchoStat* erl, EchoStat* erle, EchoStat* a_nlp,
                    float* divergent_filter_fraction) const;

  // For tests and the instance.
  int far_blocks_readable() const;
  int num_partitions() const { return num_partitions_; }
  float step_size() const { return step_size_; }
  float error_threshold() const { return error_threshold_; }
  int nlp_mode() const { return nlp_mode_; }
  bool metrics_mode() const { return metrics_mode_; }
  bool delay_logging_enabled() const { return delay_logging_; }
  float overdrive() const { return overdrive_; }
  float filter_energy() const;
  int blocks_processed() const { return blocks_processed_; }

 private:
  AecCore();
  void UpdateStepSizeAndThreshold();
  void ResetStatistics();
  void ProcessBlockIntoOutput(const float far[kAecBlock2], const float* const* near_bands);
  void ReadExtendedFarBlock(float far[kAecBlock2]);
  int SignalBasedDelayCorrection();
  void UpdateDelayMetrics();

  // Block processing (aec_core_block.cc).
  void ProcessBlock(const float far[kAecBlock2], const float* const* near, float* const* out);
  void EstimateNoise();
  void LogDelayEstimate(const float far_magnitude[kAecBins],
                        const float near_magnitude[kAecBins]);
  void SubtractLinearEcho(const AecSpectrum far, const float* near, float error[kAecBlock]);
  void SuppressResidualEcho(const float far[kAecBlock2], const float* const* near,
                            const float error[kAecBlock], float* const* out);
  void UpdateMetrics();
  void ScaledInverse(const AecSpectrum spectrum, float scale, bool conjugate,
                     float time[kAecBlock2]) const;
  void Spectrum(const float time[kAecBlock2], AecSpectrum spectrum) const;

  Fft128 fft_;
  AecKernels& kernels_;
  SigProcRingBuffer* far_ring_ = nullptr;
  std::unique_ptr<FarSpectrumHistory> far_history_;
  std::unique_ptr<SpectralDelayEstimator> delay_estimator_;

  int sample_rate_ = 16000;
  int num_bands_ = 1;
  int multiplier_ = 1;
  int system_delay_ = 0;
  int known_delay_ = 0;
  float near_buffer_[kAecMaxBands][kAecBlock - 16] = {};
  int near_fill_ = 0;
  float output_buffer_[kAecMaxBands][2 * kAecBlock] = {};
  int output_fill_ = 0;
  int frame_count_ = 0;
  int blocks_processed_ = 0;

  bool delay_agnostic_ = false;
  bool extended_filter_ = true;
  bool refined_adaptive_filter_ = false;
  float step_size_ = 0.5f;
  float error_threshold_ = 1.5e-6f;
  int num_partitions_ = kAecNormalPartitions;
  int nlp_mode_ = 1;
  bool metrics_mode_ = false;

  bool delay_logging_ = false;
  bool delay_metrics_delivered_ = false;
  int delay_histogram_[kAecDelayHistogramBins] = {};
  int num_delay_values_ = 0;
  AecDelayMetrics delay_metrics_;
  int previous_delay_ = -2;
  int delay_correction_count_ = 0;
  int shift_offset_ = 5;
  float delay_quality_threshold_ = 0.01f;

  LevelTracker far_level_;
  LevelTracker near_level_;
  LevelTracker linear_output_level_;
  LevelTracker output_level_;
  int state_counter_ = 0;
  EchoStat erl_;
  EchoStat erle_;
  EchoStat a_nlp_;
  DivergenceFraction divergence_;

  // Block processing state.
  float previous_near_[kAecMaxBands][kAecBlock] = {};
  float error_buffer_[kAecBlock2] = {};
  float far_power_[kAecBins] = {};
  float near_power_[kAecBins] = {};
  float noise_floor_[kAecBins] = {};
  float noise_start_[kAecBins] = {};
  const float* noise_spectrum_ = noise_start_;
  int noise_counter_ = 0;
  AecPartitions far_spectra_ = {};
  AecPartitions filter_ = {};
  AecPartitions windowed_far_spectra_ = {};
  int far_position_ = 0;
  CoherenceSpectra coherence_ = {};
  float overlap_[kAecBlock] = {};
  float feedback_minimum_ = 1.f;
  float local_minimum_ = 1.f;
  float coherence_minimum_ = 1.f;
  bool new_minimum_ = false;
  int minimum_counter_ = 0;
  float overdrive_ = 2.f;
  float overdrive_smoothed_ = 2.f;
  int delay_partition_ = 0;
  int delay_counter_ = 0;
  int near_state_ = 0;
  int echo_state_ = 0;
  int divergence_state_ = 0;
  int extreme_divergence_ = 0;
  uint32_t seed_ = 777;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_AEC_CORE_H_
