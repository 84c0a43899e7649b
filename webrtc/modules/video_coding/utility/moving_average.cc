/*
 * Averages a sliding window without summing it again, by storing the running total after each
 * sample and subtracting the total from just before the window.
 */
#include "webrtc/modules/video_coding/utility/moving_average.h"

#include <algorithm>

namespace webrtc {

// The extra slot holds the total before the oldest sample in the window.
MovingAverage::MovingAverage(size_t size) : sum_history_(size + 1, 0) {}

void MovingAverage::AddSample(int sample) {
  ++count_;
  sum_ += sample;
  sum_history_[count_ % sum_history_.size()] = sum_;
}

std::optional<int> MovingAverage::GetAverage() const {
  const size_t size = this->size();
  if (size == 0)
    return std::nullopt;
  // With a window of 3 and samples 1, 2, 6, 10, this reads slot 1, which holds 1: (19 - 1) / 3 =
  // 6.
  const int64_t first = sum_history_[(count_ - size) % sum_history_.size()];
  return static_cast<int>((sum_ - first) / static_cast<int64_t>(size));
}

void MovingAverage::Reset() {
  count_ = 0;
  sum_ = 0;
  std::fill(sum_history_.begin(), sum_history_.end(), 0);
}

size_t MovingAverage::size() const {
  return std::min(count_, sum_history_.size() - 1);
}

}  // namespace webrtc
