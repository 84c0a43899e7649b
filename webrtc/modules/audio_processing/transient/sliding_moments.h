#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_SLIDING_MOMENTS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_SLIDING_MOMENTS_H_

#include <stddef.h>

#include <vector>

namespace webrtc {

// The mean and mean square of the last `window_length` values, updated value
// by value.
class SlidingMoments {
 public:
  explicit SlidingMoments(size_t window_length);
  SlidingMoments(const SlidingMoments&) = delete;
  SlidingMoments& operator=(const SlidingMoments&) = delete;

  // After each input value, the moments of the window that ends with it.
  void Calculate(const float* input, size_t count, float* first_moments, float* second_moments);

 private:
  const size_t window_length_;
  std::vector<float> queue_;  // a ring of the window's values
  size_t oldest_ = 0;
  float sum_ = 0.f;
  float sum_of_squares_ = 0.f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_SLIDING_MOMENTS_H_
