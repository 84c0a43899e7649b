#ifndef WEBRTC_VIDEO_INTERVAL_ACCUMULATOR_H_
#define WEBRTC_VIDEO_INTERVAL_ACCUMULATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <limits>

namespace webrtc {

// Running figures over a series of intervals in milliseconds: lifetime
// extremes, the average of the last 64, counts at a low and a high threshold,
// and a cumulative histogram over up to eight ascending levels.
class IntervalAccumulator {
 public:
  static constexpr size_t kRingSize = 64;
  static constexpr size_t kMaxLevels = 8;

  IntervalAccumulator() = default;
  virtual ~IntervalAccumulator() = default;

  // Adds one interval; one of 0 or less counts as 1.
  void AddSample(int64_t value);

  void SetThresholds(int64_t low, int32_t high) {
    low_threshold_ = low;
    high_threshold_ = high;
  }
  // Appends a histogram level; a level beyond the eighth is dropped.
  void AddLevel(int64_t level);

  int64_t maximum() const { return maximum_; }
  int64_t minimum() const { return minimum_; }
  uint32_t count() const { return count_; }
  int64_t average() const { return average_; }
  int32_t high_count() const { return high_count_; }
  int32_t low_count() const { return low_count_; }
  // The largest and smallest of the values now in the ring (0 and INT64_MAX
  // while it is empty).
  int64_t RecentMaximum() const;
  int64_t RecentMinimum() const;
  size_t level_count() const { return level_count_; }
  int64_t level(size_t index) const { return levels_[index]; }
  // The values at or above level `index`.
  int32_t level_hits(size_t index) const { return level_hits_[index]; }

 private:
  size_t FilledSlots() const { return count_ < kRingSize ? count_ : kRingSize; }

  int64_t maximum_ = 0;
  int64_t minimum_ = std::numeric_limits<int64_t>::max();
  uint32_t count_ = 0;
  int64_t ring_sum_ = 0;
  int64_t average_ = 0;
  int32_t high_count_ = 0;
  int32_t high_threshold_ = 0;
  int32_t low_count_ = 0;
  int64_t low_threshold_ = 0;
  int64_t ring_[kRingSize] = {};
  size_t level_count_ = 0;
  int64_t levels_[kMaxLevels] = {};
  int32_t level_hits_[kMaxLevels] = {};
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_INTERVAL_ACCUMULATOR_H_
