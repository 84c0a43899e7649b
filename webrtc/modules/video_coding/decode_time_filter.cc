#include "webrtc/modules/video_coding/decode_time_filter.h"

#include <algorithm>

namespace webrtc {

void VCMDecodeTimeFilter::AddTiming(int64_t decode_time_ms, int64_t now_ms) {
  if (ignored_samples_ < kIgnoredSamples) {
    ++ignored_samples_;
    return;
  }
  sorted_decode_times_.insert(
      std::upper_bound(sorted_decode_times_.begin(), sorted_decode_times_.end(), decode_time_ms),
      decode_time_ms);
  history_.emplace_back(decode_time_ms, now_ms);
  while (!history_.empty() && now_ms - history_.front().second > kWindowMs) {
    sorted_decode_times_.erase(std::lower_bound(sorted_decode_times_.begin(),
                                                sorted_decode_times_.end(), history_.front().first));
    history_.pop_front();
  }
}

int64_t VCMDecodeTimeFilter::RequiredDecodeTime() const {
  if (sorted_decode_times_.empty()) return 0;
  const size_t rank = static_cast<size_t>(kPercentile * (sorted_decode_times_.size() - 1));
  return sorted_decode_times_[rank];
}

}  // namespace webrtc
