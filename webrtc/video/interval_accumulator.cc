/*
 * Folds each interval into lifetime figures and a ring of the newest 64 values, which yields the
 * moving average and the recent extremes.
 */
#include "webrtc/video/interval_accumulator.h"

#include <algorithm>

namespace webrtc {

void IntervalAccumulator::AddSample(int64_t value) {
  if (value <= 0)
    value = 1;
  if (value >= maximum_)
    maximum_ = value;
  if (value <= minimum_)
    minimum_ = value;
  if (value <= low_threshold_)
    ++low_count_;
  if (value >= high_threshold_)
    ++high_count_;
  for (size_t i = 0; i < level_count_; ++i) {
    // Cumulative: with levels 50, 100 and 200, a value of 120 adds to the first two.
    if (value >= levels_[i])
      ++level_hits_[i];
  }
  size_t slot = count_ % kRingSize;
  if (count_ < kRingSize) {
    ring_sum_ += value;
    average_ = ring_sum_ / (count_ + 1);
  } else {
    // The slot still holds the value from 64 samples ago; take it out of the sum before it is
    // overwritten.
    ring_sum_ = ring_sum_ - ring_[slot] + value;
    average_ = ring_sum_ / static_cast<int64_t>(kRingSize);
  }
  ring_[slot] = value;
  ++count_;
}

void IntervalAccumulator::AddLevel(int64_t level) {
  if (level_count_ < kMaxLevels)
    levels_[level_count_++] = level;
}

int64_t IntervalAccumulator::RecentMaximum() const {
  int64_t largest = 0;
  for (size_t i = 0; i < FilledSlots(); ++i)
    largest = std::max(largest, ring_[i]);
  return largest;
}

int64_t IntervalAccumulator::RecentMinimum() const {
  int64_t smallest = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < FilledSlots(); ++i)
    smallest = std::min(smallest, ring_[i]);
  return smallest;
}

}  // namespace webrtc
