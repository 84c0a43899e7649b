#ifndef WEBRTC_MODULES_VIDEO_CODING_DECODE_TIME_FILTER_H_
#define WEBRTC_MODULES_VIDEO_CODING_DECODE_TIME_FILTER_H_

#include <stdint.h>

#include <deque>
#include <utility>
#include <vector>

namespace webrtc {

// The 95th percentile of the decode times of the last 10 s. No lock: its
// owner guards it.
class VCMDecodeTimeFilter {
 public:
  static constexpr int kIgnoredSamples = 5;
  static constexpr int64_t kWindowMs = 10000;
  static constexpr double kPercentile = 0.95;

  VCMDecodeTimeFilter() = default;
  VCMDecodeTimeFilter(const VCMDecodeTimeFilter&) = delete;
  VCMDecodeTimeFilter& operator=(const VCMDecodeTimeFilter&) = delete;

  // The first five samples are ignored (a decoder's start-up).
  void AddTiming(int64_t decode_time_ms, int64_t now_ms);
  // The value at rank floor(0.95 (n - 1)) of the n decode times in the
  // window, ascending; 0 when there are none.
  int64_t RequiredDecodeTime() const;

 private:
  int ignored_samples_ = 0;
  std::vector<int64_t> sorted_decode_times_;
  std::deque<std::pair<int64_t, int64_t>> history_;  // (decode time, sample time), oldest first.
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_DECODE_TIME_FILTER_H_
