/*
 * Keeps running sums over a ring, so the cost per value does not grow with the window.
 */
#include "webrtc/modules/audio_processing/transient/sliding_moments.h"

namespace webrtc {

// The window starts full of zeros and must hold at least one value.
SlidingMoments::SlidingMoments(size_t window_length)
    : window_length_(window_length), queue_(window_length, 0.f) {}

void SlidingMoments::Calculate(const float* input, size_t count, float* first_moments,
                               float* second_moments) {
  for (size_t i = 0; i < count; ++i) {
    // The outgoing value must be read before its slot is overwritten.
    const float old = queue_[oldest_];
    const float x = input[i];
    queue_[oldest_] = x;
    oldest_ = (oldest_ + 1) % window_length_;
    sum_ += x - old;
    sum_of_squares_ += x * x - old * old;
    first_moments[i] = sum_ / window_length_;
    second_moments[i] = sum_of_squares_ / window_length_;
  }
}

}  // namespace webrtc
