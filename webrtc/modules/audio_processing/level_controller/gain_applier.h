#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_GAIN_APPLIER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_GAIN_APPLIER_H_

#include <stddef.h>

namespace webrtc {

// Applies a gain with per-sample ramps from the last one (up by 0.0001, down
// by 0.01 per sample at 48 kHz, scaled by 48000 / rate) and limits the
// samples to ±32767.
class GainApplier {
 public:
  void Initialize(int sample_rate_hz);
  // The number of samples at or beyond ±32767 after the gain.
  int Process(float new_gain, float* const* channels, size_t num_channels, size_t num_frames);

 private:
  float old_gain_ = 1.f;
  float gain_increase_step_size_ = 0.f;
  float gain_normal_decrease_step_size_ = 0.f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_GAIN_APPLIER_H_
