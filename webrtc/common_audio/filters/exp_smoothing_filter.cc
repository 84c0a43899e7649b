/*
 * Advances the smoothed value by one sample; with alpha between 0 and 1, a larger exponent keeps
 * less of the old value.
 */
#include "webrtc/common_audio/filters/exp_smoothing_filter.h"

#include <math.h>

namespace webrtc {

float ExpSmoothingFilter::Apply(float exponent, float sample) {
  if (filtered_ == kValueUndefined) {
    filtered_ = sample;
  } else {
    const float a = exponent == 1.0f ? alpha_ : static_cast<float>(pow(alpha_, exponent));
    filtered_ = a * filtered_ + (1 - a) * sample;
  }
  // The capped value is stored, so the next step starts from it.
  if (max_ != kValueUndefined && filtered_ > max_)
    filtered_ = max_;
  return filtered_;
}

}  // namespace webrtc
