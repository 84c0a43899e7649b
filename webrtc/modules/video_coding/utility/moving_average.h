#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_MOVING_AVERAGE_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_MOVING_AVERAGE_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

namespace webrtc {

// The integer average of the last `size` samples, from running sums.
class MovingAverage {
 public:
  explicit MovingAverage(size_t size);
  void AddSample(int sample);
  // None before the first sample; truncated toward zero.
  std::optional<int> GetAverage() const;
  void Reset();
  size_t size() const;

 private:
  size_t count_ = 0;
  int64_t sum_ = 0;
  std::vector<int64_t> sum_history_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_MOVING_AVERAGE_H_
