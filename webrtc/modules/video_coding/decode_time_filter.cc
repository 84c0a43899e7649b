/*
 * Holds each sample twice: sorted by value to read the percentile directly, and in a ring by
 * arrival to find what has expired.
 */
#include "webrtc/modules/video_coding/decode_time_filter.h"

#include <algorithm>
#include <utility>

namespace webrtc {

void VCMDecodeTimeFilter::AddTiming(int64_t decode_time_ms, int64_t now_ms) {
  if (ignored_samples_ < kIgnoredSamples) {
    ++ignored_samples_;
    return;
  }
  sorted_decode_times_.insert(
      std::upper_bound(sorted_decode_times_.begin(), sorted_decode_times_.end(), decode_time_ms),
      decode_time_ms);
  // Must precede the modulo below, which would divide by zero on the initially empty ring.
  if (history_count_ == history_.size()) GrowHistory();
  history_[(history_first_ + history_count_) % history_.size()] = {decode_time_ms, now_ms};
  ++history_count_;
  // A sample exactly 10000 ms old stays. Among equal decode times it does not matter which one is
  // erased.
  while (history_count_ > 0 && now_ms - history_[history_first_].sample_time_ms > kWindowMs) {
    sorted_decode_times_.erase(std::lower_bound(sorted_decode_times_.begin(),
                                                sorted_decode_times_.end(),
                                                history_[history_first_].decode_time_ms));
    history_first_ = (history_first_ + 1) % history_.size();
    --history_count_;
  }
}

void VCMDecodeTimeFilter::GrowHistory() {
  std::vector<Sample> grown(std::max<size_t>(32, 2 * history_.size()));
  for (size_t i = 0; i < history_count_; ++i)
    grown[i] = history_[(history_first_ + i) % history_.size()];
  history_ = std::move(grown);
  history_first_ = 0;
}

int64_t VCMDecodeTimeFilter::RequiredDecodeTime() const {
  if (sorted_decode_times_.empty()) return 0;
  // With 10 samples 0.95 * 9 = 8.55 gives rank 8, the second largest.
  const size_t rank = static_cast<size_t>(kPercentile * (sorted_decode_times_.size() - 1));
  return sorted_decode_times_[rank];
}

}  // namespace webrtc
