#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_BIQUAD_FILTER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_BIQUAD_FILTER_H_

#include <stddef.h>

namespace webrtc {

// A direct-form-I second-order filter whose state carries between blocks.
class BiquadFilter {
 public:
  struct Coefficients {
    float b[3];
    float a[2];  // a1, a2 of the denominator 1 + a1 z^-1 + a2 z^-2
  };

  void set_coefficients(const Coefficients& coefficients) { coefficients_ = coefficients; }

  // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
  void Process(const float* x, size_t length, float* y) {
    for (size_t i = 0; i < length; ++i) {
      const float input = x[i];
      const float output = coefficients_.b[0] * input + coefficients_.b[1] * x1_ +
                           coefficients_.b[2] * x2_ - coefficients_.a[0] * y1_ -
                           coefficients_.a[1] * y2_;
      x2_ = x1_;
      x1_ = input;
      y2_ = y1_;
      y1_ = output;
      y[i] = output;
    }
  }

 private:
  Coefficients coefficients_ = {};
  float x1_ = 0.f, x2_ = 0.f, y1_ = 0.f, y2_ = 0.f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROLLER_BIQUAD_FILTER_H_
