#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VAD_FEATURES_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VAD_FEATURES_H_

#include <stddef.h>

namespace webrtc {

// The features of one 30 ms block, per 10 ms chunk (three of the four used).
struct VadFeatures {
  double log_pitch_gain[4];
  double pitch_lag_hz[4];
  double spectral_peak[4];
  double rms[4];
  size_t num_frames = 0;  // 0, or 3 when a block was completed
  bool silence = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_VAD_FEATURES_H_
