#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_LEVEL_CONTROLLER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_LEVEL_CONTROLLER_H_

#include <stddef.h>

#include <vector>

#include "webrtc/modules/audio_processing/level_controller/gain_applier.h"
#include "webrtc/modules/audio_processing/level_controller/gain_selector.h"
#include "webrtc/modules/audio_processing/level_controller/level_controller_metrics.h"
#include "webrtc/modules/audio_processing/level_controller/noise_level_estimator.h"
#include "webrtc/modules/audio_processing/level_controller/peak_level_estimator.h"
#include "webrtc/modules/audio_processing/level_controller/saturating_gain_estimator.h"
#include "webrtc/modules/audio_processing/level_controller/signal_classifier.h"

namespace webrtc {

// Raises quiet speech towards a fixed peak level without lifting the noise
// too far or clipping: per 10 ms frame of full-band float channels (16-bit
// scale), DC removal, classification, noise, peak and saturation estimates,
// a smoothed gain applied with per-sample ramps.
class LevelController {
 public:
  static constexpr float kDefaultInitialPeakLevelDbfs = -6.0206f;

  LevelController();
  LevelController(const LevelController&) = delete;
  LevelController& operator=(const LevelController&) = delete;

  // Resets every estimate for the rate (a multiple of 100, fatal check).
  void Initialize(int sample_rate_hz);
  // Re-seeds the peak estimate and jump-starts the next frame's gain.
  void ApplyConfig(float initial_peak_level_dbfs);
  // One frame in place. A DC estimate is kept for every channel; the
  // channel vectors grow only when more channels than ever before arrive.
  void Process(float* const* channels, size_t num_channels, size_t num_frames);

  float last_gain() const { return last_gain_; }
  float peak_level() const { return peak_level_estimator_.peak_level(); }
  float max_saturating_gain() const { return saturating_gain_estimator_.max_gain(); }

  // Reserves the per-channel state so that Process never allocates.
  void ReserveChannels(size_t num_channels);

 private:
  GainSelector gain_selector_;
  GainApplier gain_applier_;
  SignalClassifier signal_classifier_;
  NoiseLevelEstimator noise_level_estimator_;
  PeakLevelEstimator peak_level_estimator_;
  SaturatingGainEstimator saturating_gain_estimator_;
  LevelControllerMetrics metrics_;

  int sample_rate_hz_ = 48000;
  // One DC estimate per channel: a fixed pair would overrun past two.
  std::vector<float> dc_level_;
  float dc_forgetting_factor_ = 0.01f;
  float last_gain_ = 1.f;
  bool gain_jumpstart_ = false;
  float initial_peak_level_dbfs_ = kDefaultInitialPeakLevelDbfs;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_LEVEL_CONTROLLER_H_
