#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_SATURATING_GAIN_ESTIMATOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_SATURATING_GAIN_ESTIMATOR_H_

namespace webrtc {

// The highest gain that did not saturate: cut to 0.95 × the gain after more
// than two saturated samples, held 1000 frames, then regrown by 0.1 % a frame.
class SaturatingGainEstimator {
 public:
  void Initialize();
  void Update(float gain, int saturations);
  float max_gain() const { return max_gain_; }

 private:
  float max_gain_ = 10.f;
  int saturating_gain_hold_counter_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_SATURATING_GAIN_ESTIMATOR_H_
