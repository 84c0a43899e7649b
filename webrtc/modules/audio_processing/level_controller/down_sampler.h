#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_DOWN_SAMPLER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_DOWN_SAMPLER_H_

#include <stddef.h>

#include "webrtc/modules/audio_processing/level_controller/biquad_filter.h"

namespace webrtc {

// Brings a 10 ms frame down to 80 samples at 8 kHz: a second-order low-pass,
// then every factor-th sample.
class DownSampler {
 public:
  DownSampler();
  // The rate must be a multiple of 8000 (fatal check). The filter state runs
  // on; at 8 kHz the filter is not used.
  void Initialize(int sample_rate_hz);
  // `length` input samples (at most 480) to 80 output samples.
  void DownSample(const float* input, size_t length, float* output);

 private:
  int sample_rate_hz_ = 48000;
  int down_sampling_factor_ = 6;
  BiquadFilter low_pass_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_DOWN_SAMPLER_H_
