// The echo removal of one 64-sample block: a partitioned-block
// frequency-domain NLMS filter subtracts the predicted echo, then a
// coherence-based suppressor with overdrive and comfort noise removes what
// is left.

#include <math.h>
#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/sig_proc_random.h"
#include "webrtc/modules/audio_processing/aec/aec_core.h"

namespace webrtc {
namespace {

// Natural logarithms of the wanted gain, indexed by the clamped nlp_mode_. Dividing one by the log
// of the lowest gain seen gives the exponent that takes that gain to the target.
constexpr float kTargetSuppression[3] = {-6.9f, -11.5f, -18.4f};
// Lower limits for overdrive_ per mode; the extended filter uses the larger set.
constexpr float kMinOverdriveNormal[3] = {1.f, 2.f, 5.f};
constexpr float kMinOverdriveExtended[3] = {3.f, 6.f, 15.f};
constexpr float kComfortNoiseHighBandScale = 0.4f;
// Delay values collected before the delay metrics are computed anew.
constexpr int kDelayMetricsAggregationValues = 1250;
constexpr float kTwoPi = 6.28318530717959f;

float MeanSquare(const float* x, int length) {
  float sum = 0.f;
  for (int i = 0; i < length; ++i) sum += x[i] * x[i];
  return sum / length;
}

float Saturate(float x) { return std::min(32767.f, std::max(-32768.f, x)); }

}  // namespace

// The transform works in place, so the input is copied first; callers go on using their time
// signals.
void AecCore::Spectrum(const float time[kAecBlock2], AecSpectrum spectrum) const {
  float packed[kAecBlock2];
  memcpy(packed, time, sizeof(packed));
  fft_.Forward(packed);
  kernels_.store_as_complex.load(std::memory_order_acquire)(packed, spectrum);
}

// Packs the spectrum for the in-place inverse: slot 0 holds bin 0 and slot 1 the real part of bin
// 64, whose imaginary parts are dropped. With the scale of 2 used by the callers the factor is 2 /
// 128.
void AecCore::ScaledInverse(const AecSpectrum spectrum, float scale, bool conjugate,
                            float time[kAecBlock2]) const {
  const float c = scale / kAecBlock2;
  time[0] = spectrum[0][0] * c;
  time[1] = spectrum[0][kAecBlock] * c;
  for (int k = 1; k < kAecBlock; ++k) {
    time[2 * k] = spectrum[0][k] * c;
    time[2 * k + 1] = (conjugate ? -spectrum[1][k] : spectrum[1][k]) * c;
  }
  fft_.Inverse(time);
}

void AecCore::ProcessBlock(const float far[kAecBlock2], const float* const* near,
                           float* const* out) {
  const int partitions = num_partitions_;
  if (metrics_mode_) {
    // Only the second half of far is new; the first half was measured with the previous block.
    far_level_.Update(MeanSquare(far + kAecBlock, kAecBlock));
    near_level_.Update(MeanSquare(near[0], kAecBlock));
  }

  AecSpectrum far_spectrum;
  AecSpectrum near_spectrum;
  Spectrum(far, far_spectrum);
  float near_time[kAecBlock2];
  memcpy(near_time, previous_near_[0], sizeof(float) * kAecBlock);
  memcpy(near_time + kAecBlock, near[0], sizeof(float) * kAecBlock);
  Spectrum(near_time, near_spectrum);

  // A configuration change may have left the write position beyond the
  // partitions in use.
  if (far_position_ > partitions) far_position_ = partitions;
  float far_magnitude[kAecBins];
  float near_magnitude[kAecBins];
  for (int k = 0; k < kAecBins; ++k) {
    const float far_power =
        far_spectrum[0][k] * far_spectrum[0][k] + far_spectrum[1][k] * far_spectrum[1][k];
    // Both branches give the far power over all partitions, used to normalise the step. The
    // refined one adds up the stored spectra; the other smooths the current power times the
    // partition count, so a steady power P settles at partitions * P.
    if (refined_adaptive_filter_) {
      float sum = 0.f;
      for (int i = 0; i < partitions; ++i) {
        const int bin = ((far_position_ + i) % partitions) * kAecBins + k;
        sum += far_spectra_[0][bin] * far_spectra_[0][bin] +
               far_spectra_[1][bin] * far_spectra_[1][bin];
      }
      far_power_[k] = sum;
    } else {
      far_power_[k] = 0.9f * far_power_[k] + 0.1f * partitions * far_power;
    }
    far_magnitude[k] = sqrtf(far_power);
    const float near_power =
        near_spectrum[0][k] * near_spectrum[0][k] + near_spectrum[1][k] * near_spectrum[1][k];
    near_power_[k] = 0.9f * near_power_[k] + 0.1f * near_power;
    near_magnitude[k] = sqrtf(near_power);
  }
  // near_power_ must be updated before this, as the noise floor follows it.
  EstimateNoise();
  if (delay_logging_) LogDelayEstimate(far_magnitude, near_magnitude);

  float error[kAecBlock];
  SubtractLinearEcho(far_spectrum, near[0], error);
  if (metrics_mode_) linear_output_level_.Update(MeanSquare(error, kAecBlock));
  SuppressResidualEcho(far, near, error, out);
  if (metrics_mode_) {
    output_level_.Update(MeanSquare(out[0], kAecBlock));
    UpdateMetrics();
  }
  // Comes last because the suppressor still needs the old block, as the first half of its window
  // and as the delayed signal of the upper bands.
  for (int b = 0; b < num_bands_; ++b) memcpy(previous_near_[b], near[b], sizeof(float) * kAecBlock);
  ++blocks_processed_;
}

void AecCore::EstimateNoise() {
  // The floor stays at its start value for the first 51 blocks while the smoothed near power
  // builds up from zero.
  if (noise_counter_ > 50) {
    for (int k = 0; k < kAecBins; ++k) {
      if (near_power_[k] < noise_floor_[k]) {
        // Falls fast and rises by 0.02 % per block, so speech hardly lifts it. From 1000000 with a
        // power of 10000 it drops to 109000 * 1.0002, about 109022.
        noise_floor_[k] = (near_power_[k] + 0.1f * (noise_floor_[k] - near_power_[k])) * 1.0002f;
      } else {
        noise_floor_[k] *= 1.0002f;
      }
    }
  }
  // 500 blocks of 8 ms or 1000 of 4 ms: about 4 seconds at either rate. During that time the
  // slowly rising noise_start_ is used, so the high initial floor does not become loud comfort
  // noise.
  if (noise_counter_ < 500 * multiplier_) {
    ++noise_counter_;
    for (int k = 0; k < kAecBins; ++k) {
      if (noise_start_[k] < noise_floor_[k]) {
        noise_start_[k] = 0.999f * noise_start_[k] + 0.001f * noise_floor_[k];
      } else {
        noise_start_[k] = noise_floor_[k];
      }
    }
    noise_spectrum_ = noise_start_;
  } else {
    noise_spectrum_ = noise_floor_;
  }
}

void AecCore::LogDelayEstimate(const float far_magnitude[kAecBins],
                               const float near_magnitude[kAecBins]) {
  // The far spectrum goes in first, since the estimator compares the near spectrum with that
  // history.
  if (far_history_->AddFarSpectrum(far_magnitude, kAecBins) == 0) {
    const int delay = delay_estimator_->ProcessNearSpectrum(near_magnitude, kAecBins);
    // Negative or out-of-range results are not counted, which also keeps the index inside the
    // histogram.
    if (delay >= 0 && delay < kAecDelayHistogramBins) {
      ++delay_histogram_[delay];
      ++num_delay_values_;
    }
  }
  // Until GetDelayMetrics has been called once, the histogram just goes on growing.
  if (delay_metrics_delivered_ && num_delay_values_ >= kDelayMetricsAggregationValues) UpdateDelayMetrics();
}

void AecCore::SubtractLinearEcho(const AecSpectrum far, const float* near,
                                 float error[kAecBlock]) {
  const int partitions = num_partitions_;
  // The write position runs backwards, so the partition at far_position_ + i, wrapped, is i blocks
  // old. With 12 partitions it goes 0, 11, 10 and so on.
  far_position_ = (far_position_ == 0 ? partitions : far_position_) - 1;
  memcpy(&far_spectra_[0][far_position_ * kAecBins], far[0], sizeof(float) * kAecBins);
  memcpy(&far_spectra_[1][far_position_ * kAecBins], far[1], sizeof(float) * kAecBins);
  // The flag was set by the coherence update of an earlier block. The filter is cleared before it
  // predicts, so this block passes through without subtraction and adaptation starts from zero.
  if (!extended_filter_ && extreme_divergence_) {
    memset(filter_, 0, sizeof(filter_));
    extreme_divergence_ = 0;
  }
  AecSpectrum echo_spectrum = {};
  kernels_.filter_far.load(std::memory_order_acquire)(partitions, far_position_, far_spectra_,
                                                      filter_, echo_spectrum);
  float echo[kAecBlock2];
  ScaledInverse(echo_spectrum, 2.f, false, echo);
  float error_time[kAecBlock2] = {};
  for (int n = 0; n < kAecBlock; ++n) {
    // Only the second half of the inverse is a valid linear convolution; the first half is wrapped
    // around. The error is likewise padded with 64 leading zeros before it is transformed.
    error[n] = near[n] - echo[kAecBlock + n];
    error_time[kAecBlock + n] = error[n];
  }
  AecSpectrum error_spectrum;
  Spectrum(error_time, error_spectrum);
  // Scaling changes only the error spectrum used for adaptation; error has already been taken. The
  // adapted filter takes effect with the next block.
  kernels_.scale_error_signal.load(std::memory_order_acquire)(step_size_, error_threshold_,
                                                              far_power_, error_spectrum);
  kernels_.filter_adaptation.load(std::memory_order_acquire)(
      &fft_, partitions, far_position_, far_spectra_, error_spectrum, filter_);
}

void AecCore::SuppressResidualEcho(const float far[kAecBlock2], const float* const* near,
                                   const float error[kAecBlock], float* const* out) {
  const int partitions = num_partitions_;
  const int r = multiplier_;
  auto window_data = kernels_.window_data.load(std::memory_order_acquire);
  memcpy(error_buffer_ + kAecBlock, error, sizeof(float) * kAecBlock);

  float time[kAecBlock2];
  float windowed[kAecBlock2];
  AecSpectrum near_w, error_w, far_w;
  memcpy(time, previous_near_[0], sizeof(float) * kAecBlock);
  memcpy(time + kAecBlock, near[0], sizeof(float) * kAecBlock);
  window_data(windowed, time);
  Spectrum(windowed, near_w);
  window_data(windowed, error_buffer_);
  Spectrum(windowed, error_w);
  window_data(windowed, far);
  Spectrum(windowed, far_w);
  // Partition 0 holds the newest windowed spectrum, and the shift at the end of this method makes
  // partition i the one i blocks old.
  memcpy(&windowed_far_spectra_[0][0], far_w[0], sizeof(float) * kAecBins);
  memcpy(&windowed_far_spectra_[1][0], far_w[1], sizeof(float) * kAecBins);

  // Runs once per 80 ms at either rate: 10 blocks of 8 ms or 20 of 4 ms. In between the last
  // partition is kept.
  if (++delay_counter_ >= 10 * r) {
    delay_counter_ = 0;
    delay_partition_ =
        kernels_.partition_delay.load(std::memory_order_acquire)(partitions, filter_);
  }
  AecSpectrum far_delayed;
  memcpy(far_delayed[0], &windowed_far_spectra_[0][delay_partition_ * kAecBins],
         sizeof(float) * kAecBins);
  memcpy(far_delayed[1], &windowed_far_spectra_[1][delay_partition_ * kAecBins],
         sizeof(float) * kAecBins);
  // Compares error and near end with the far end as it was delay_partition_ blocks ago, the delay
  // found in the filter.
  kernels_.update_coherence_spectra.load(std::memory_order_acquire)(
      r, extended_filter_, error_w, near_w, far_delayed, &coherence_, &divergence_state_,
      &extreme_divergence_);
  float cohde[kAecBins];
  float cohxd[kAecBins];
  kernels_.compute_coherence.load(std::memory_order_acquire)(&coherence_, cohde, cohxd);
  // When the filter has diverged its output is dropped and the suppressor works on the near end
  // itself. The swap has to follow the coherence update, which needs the real error.
  if (divergence_state_) memcpy(error_w, near_w, sizeof(error_w));

  // Gain from the coherences over the preferred band.
  const int band_start = 4 / r;
  const int band_size = 24 / r;
  float mxd = 0.f;
  float mde = 0.f;
  for (int k = band_start; k < band_start + band_size; ++k) {
    mxd += cohxd[k];
    mde += cohde[k];
  }
  // After the inversion a high mxd means that the near end does not resemble the far end, so
  // little echo; a high mde means that the filter removed little.
  mxd = 1.f - mxd / band_size;
  mde /= band_size;
  if (mxd < 0.75f && mxd < coherence_minimum_) coherence_minimum_ = mxd;
  // Two pairs of limits give hysteresis: between them near_state_ keeps its value and does not
  // flicker from block to block.
  if (mde > 0.98f && mxd > 0.9f) {
    near_state_ = 1;
  } else if (mxd < 0.8f || mde < 0.95f) {
    near_state_ = 0;
  }
  // Keeps the index inside the three-entry tables for whatever mode SetConfig was given.
  const int mode = std::min(2, std::max(0, nlp_mode_));
  const float min_overdrive = (extended_filter_ ? kMinOverdriveExtended : kMinOverdriveNormal)[mode];
  float gains[kAecBins];
  float fallback_gain;
  float fallback_gain_low;
  // With no recent echo or with near-end speech alone, one coherence sets the gains; otherwise the
  // smaller of the two does, bin by bin.
  if (coherence_minimum_ == 1.f || near_state_) {
    echo_state_ = 0;
    if (coherence_minimum_ == 1.f) overdrive_ = min_overdrive;
    if (near_state_) {
      memcpy(gains, cohde, sizeof(gains));
      fallback_gain = fallback_gain_low = mde;
    } else {
      for (int k = 0; k < kAecBins; ++k) gains[k] = 1.f - cohxd[k];
      fallback_gain = fallback_gain_low = mxd;
    }
  } else {
    echo_state_ = 1;
    for (int k = 0; k < kAecBins; ++k) gains[k] = std::min(cohde[k], 1.f - cohxd[k]);
    float sorted[24];
    std::copy(gains + band_start, gains + band_start + band_size, sorted);
    std::sort(sorted, sorted + band_size);
    // The values are ascending, so these are the upper quartile and the median: indexes 17 and 11
    // of 24 values, or 8 and 5 of 12.
    fallback_gain = sorted[static_cast<int>(floor(0.75 * (band_size - 1)))];
    fallback_gain_low = sorted[static_cast<int>(floor(0.5 * (band_size - 1)))];
  }
  // A new low restarts the count, so overdrive_ is recomputed one block after the last low and not
  // at each step of a falling gain.
  if (fallback_gain_low < 0.6f && fallback_gain_low < local_minimum_) {
    local_minimum_ = feedback_minimum_ = fallback_gain_low;
    new_minimum_ = true;
    minimum_counter_ = 0;
  }
  // Dividing by r makes both minima recover at the same speed per second at either rate. The cap
  // at exactly 1 is what lets the equality test above succeed again.
  local_minimum_ = std::min(local_minimum_ + 0.0008f / r, 1.f);
  coherence_minimum_ = std::min(coherence_minimum_ + 0.0006f / r, 1.f);
  if (new_minimum_ && ++minimum_counter_ == 2) {
    new_minimum_ = false;
    minimum_counter_ = 0;
    // In mode 1 a lowest gain of 0.1 gives -11.5 / -2.303, about 5. The tiny constants keep a gain
    // of 0 or 1 from causing an infinite logarithm or a division by zero.
    overdrive_ = std::max(
        kTargetSuppression[mode] / (logf(feedback_minimum_ + 1e-10f) + 1e-10f), min_overdrive);
  }
  // Overdrive rises by 10 % of the gap per block but falls by only 1 %, so suppression sets in
  // quickly and lets go slowly.
  if (overdrive_ < overdrive_smoothed_) {
    overdrive_smoothed_ = 0.99f * overdrive_smoothed_ + 0.01f * overdrive_;
  } else {
    overdrive_smoothed_ = 0.9f * overdrive_smoothed_ + 0.1f * overdrive_;
  }
  kernels_.overdrive.load(std::memory_order_acquire)(overdrive_smoothed_, fallback_gain, gains);
  kernels_.suppress.load(std::memory_order_acquire)(gains, error_w);

  // Comfort noise in the suppressed parts of the spectrum.
  int16_t random[kAecBlock];
  SigProcRandUArray(random, kAecBlock, &seed_);
  AecSpectrum noise = {};
  float noise_scale[kAecBins] = {};
  // Each bin gets a unit vector of random phase. Bin 0 is left without noise, and random has one
  // value for each of the other 64.
  for (int k = 1; k < kAecBins; ++k) {
    const float phase = kTwoPi * (random[k - 1] / 32768.f);
    noise[0][k] = cosf(phase);
    noise[1][k] = -sinf(phase);
    // Makes up the power that the gain took away: a gain of 0.6 leaves room for 0.8, a gain of 1
    // for none. The clamp covers gains above 1.
    noise_scale[k] = sqrtf(std::max(1.f - gains[k] * gains[k], 0.f));
  }
  // Bin 64 of a real signal has no imaginary part.
  noise[1][kAecBlock] = 0.f;
  for (int k = 1; k < kAecBins; ++k) {
    // noise_spectrum_ holds powers, so the root turns it into an amplitude.
    const float amplitude = noise_scale[k] * sqrtf(noise_spectrum_[k]);
    error_w[0][k] += amplitude * noise[0][k];
    error_w[1][k] += amplitude * noise[1][k];
  }
  AecSpectrum high_noise = {};
  if (num_bands_ > 1) {
    float scale = 0.f;
    float level = 0.f;
    // The upper bands have no spectrum of their own here; their noise level is the average over
    // bins 32 to 64, the 33 bins in the top half of the lowest band.
    for (int k = 32; k < kAecBins; ++k) {
      scale += noise_scale[k];
      level += sqrtf(noise_spectrum_[k]);
    }
    const float amplitude = (scale / 33) * (level / 33);
    for (int k = 1; k < kAecBins; ++k) {
      high_noise[0][k] = amplitude * noise[0][k];
      high_noise[1][k] = amplitude * noise[1][k];
    }
    high_noise[1][kAecBlock] = 0.f;
  }

  const float* window = AecSqrtHanning();
  ScaledInverse(error_w, 2.f, true, time);
  for (int n = 0; n < kAecBlock; ++n) {
    // Overlap-add: the new first half fades in while the second half saved from the last block
    // fades out with the mirrored window. The output therefore lags the input by one block.
    out[0][n] = Saturate(time[n] * window[n] + overlap_[n] * window[kAecBlock - n]);
    overlap_[n] = time[kAecBlock + n];
  }

  if (num_bands_ > 1) {
    // Upper bands get a single gain, the mean over bins 32 to 63.
    float gain = 0.f;
    for (int k = 32; k < kAecBlock; ++k) gain += gains[k];
    gain /= 32;
    ScaledInverse(high_noise, 2.f, false, time);
    for (int b = 1; b < num_bands_; ++b) {
      for (int n = 0; n < kAecBlock; ++n) {
        // The previous block is used so that the upper bands have the same one-block lag as the
        // lowest band. Comfort noise goes into the first upper band only.
        float value = previous_near_[b][n] * gain;
        if (b == 1) value += kComfortNoiseHighBandScale * time[n];
        out[b][n] = Saturate(value);
      }
    }
  }

  memcpy(error_buffer_, error_buffer_ + kAecBlock, sizeof(float) * kAecBlock);
  for (int plane = 0; plane < 2; ++plane) {
    // Ages each windowed spectrum by one partition and drops the oldest. Source and destination
    // overlap, hence memmove.
    memmove(&windowed_far_spectra_[plane][kAecBins], &windowed_far_spectra_[plane][0],
            sizeof(float) * (kAecMaxPartitionBins - kAecBins));
  }
}

// Reads the level trackers, so it has to run after ProcessBlock has updated all four for this
// block.
void AecCore::UpdateMetrics() {
  if (echo_state_) ++state_counter_;
  if (linear_output_level_.frame_level.EndOfBlock()) {
    divergence_.Observe(near_level_, linear_output_level_, output_level_);
  }
  if (!far_level_.average_level.EndOfBlock()) return;
  // A quiet far end must stand out more: with a minimum of 1000 the mean has to exceed 40000, with
  // 400000 it has to exceed 3200000.
  const float threshold = far_level_.minimum < 300000.f ? 40.f : 8.f;
  // The ratios are updated only after more than 100 echo blocks and with a clearly active far end;
  // otherwise they would mostly measure noise.
  if (state_counter_ > 100 && far_level_.frame_level.EndOfBlock() &&
      far_level_.average_level.latest_mean() > threshold * far_level_.minimum) {
    const float far = far_level_.average_level.latest_mean();
    const float near = near_level_.average_level.latest_mean();
    erl_.Update(far, near);
    a_nlp_.Update(near, linear_output_level_.average_level.latest_mean());
    erle_.Update(near, output_level_.average_level.latest_mean());
  }
  // Restarts with each averaging period, even when the statistics were left as they were.
  state_counter_ = 0;
}

}  // namespace webrtc
