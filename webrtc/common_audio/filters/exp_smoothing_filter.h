#ifndef WEBRTC_COMMON_AUDIO_FILTERS_EXP_SMOOTHING_FILTER_H_
#define WEBRTC_COMMON_AUDIO_FILTERS_EXP_SMOOTHING_FILTER_H_

namespace webrtc {

// Exponential smoothing whose weight is alpha raised to a per-sample
// exponent, optionally capped.
class ExpSmoothingFilter {
 public:
  static constexpr float kValueUndefined = -1.0f;

  explicit ExpSmoothingFilter(float alpha, float max = kValueUndefined) : max_(max) {
    Reset(alpha);
  }

  // Forgets the filtered value and sets alpha.
  void Reset(float alpha) {
    alpha_ = alpha;
    filtered_ = kValueUndefined;
  }
  void SetAlpha(float alpha) { alpha_ = alpha; }
  // The new filtered value: the first sample as it is, then
  // a x filtered + (1 - a) x sample with a = alpha^exponent, capped at max.
  float Apply(float exponent, float sample);
  // kValueUndefined before the first sample.
  float filtered() const { return filtered_; }

 private:
  float alpha_;
  float filtered_;
  const float max_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FILTERS_EXP_SMOOTHING_FILTER_H_
