/*
 * Runs the per-frame chain in place: DC removal, classification of channel 0, noise and peak
 * estimates over the channels, gain selection, gain application, metrics. The order matters,
 * because the later stages measure the samples without DC but before the gain. The saturation
 * count feeds back through the saturating gain estimator and so limits the next frame's gain, not
 * the current one.
 */
#include "webrtc/modules/audio_processing/level_controller/level_controller.h"

#include <math.h>

#include <algorithm>

namespace webrtc {

LevelController::LevelController() {
  peak_level_estimator_.Initialize(kDefaultInitialPeakLevelDbfs);
  saturating_gain_estimator_.Initialize();
  ReserveChannels(2);
  Initialize(48000);
}

void LevelController::Initialize(int sample_rate_hz) {
  gain_selector_.Initialize(sample_rate_hz);
  gain_applier_.Initialize(sample_rate_hz);
  signal_classifier_.Initialize(sample_rate_hz);
  noise_level_estimator_.Initialize(sample_rate_hz);
  // Uses the stored level, so a reset keeps what ApplyConfig set; a pending jump-start also
  // survives.
  peak_level_estimator_.Initialize(initial_peak_level_dbfs_);
  saturating_gain_estimator_.Initialize();
  metrics_.Initialize(sample_rate_hz);
  last_gain_ = 1.f;
  sample_rate_hz_ = sample_rate_hz;
  dc_forgetting_factor_ = 0.01f * sample_rate_hz / 48000.f;
  std::fill(dc_level_.begin(), dc_level_.end(), 0.f);
}

void LevelController::ApplyConfig(float initial_peak_level_dbfs) {
  initial_peak_level_dbfs_ = initial_peak_level_dbfs;
  peak_level_estimator_.Initialize(initial_peak_level_dbfs);
  gain_jumpstart_ = true;
}

void LevelController::ReserveChannels(size_t num_channels) {
  // Grows only; existing estimates stay and new channels start at 0.
  if (dc_level_.size() < num_channels) dc_level_.resize(num_channels, 0.f);
}

void LevelController::Process(float* const* channels, size_t num_channels, size_t num_frames) {
  ReserveChannels(num_channels);
  for (size_t c = 0; c < num_channels; ++c) {
    float mean = 0.f;
    for (size_t i = 0; i < num_frames; ++i) mean += channels[c][i];
    mean /= num_frames;
    // Subtracts the smoothed mean, not the frame's own: at 48 kHz a first frame with an offset of
    // 100 moves the estimate to 1 and keeps 99.
    dc_level_[c] += dc_forgetting_factor_ * (mean - dc_level_[c]);
    for (size_t i = 0; i < num_frames; ++i) channels[c][i] -= dc_level_[c];
  }

  const SignalClassifier::SignalType type = signal_classifier_.Analyze(channels[0], num_frames);

  float frame_energy = 0.f;
  float frame_peak_level = 0.f;
  for (size_t c = 0; c < num_channels; ++c) {
    float energy = 0.f;
    for (size_t i = 0; i < num_frames; ++i) {
      energy += channels[c][i] * channels[c][i];
      frame_peak_level = std::max(frame_peak_level, fabsf(channels[c][i]));
    }
    // The loudest channel's energy counts, not the sum, so the noise estimate does not scale with
    // the channel count.
    frame_energy = std::max(frame_energy, energy);
  }
  const float noise_energy = noise_level_estimator_.Analyze(type, frame_energy);
  const float long_term_peak_level = peak_level_estimator_.Analyze(type, frame_peak_level);
  last_gain_ = gain_selector_.GetNewGain(long_term_peak_level, noise_energy,
                                         saturating_gain_estimator_.max_gain(), gain_jumpstart_,
                                         type);
  // One frame is enough, as the gain selector's hold counter carries the effect on.
  gain_jumpstart_ = false;
  const int saturations = gain_applier_.Process(last_gain_, channels, num_channels, num_frames);
  saturating_gain_estimator_.Update(last_gain_, saturations);
  metrics_.Update(long_term_peak_level, noise_energy, last_gain_, frame_peak_level);
}

}  // namespace webrtc
