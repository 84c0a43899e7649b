#ifndef WEBRTC_MODULES_VIDEO_CODING_DECODE_TIME_FILTER_H_
#define WEBRTC_MODULES_VIDEO_CODING_DECODE_TIME_FILTER_H_

#include <stdint.h>

#include <stddef.h>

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
  struct Sample {
    int64_t decode_time_ms;
    int64_t sample_time_ms;
  };

  // Makes room for one more sample, keeping the arrival order.
  void GrowHistory();

  int ignored_samples_ = 0;
  std::vector<int64_t> sorted_decode_times_;
  // The window's samples, oldest first, in a ring that grows only when full:
  // a steady frame rate reuses its slots.
  std::vector<Sample> history_;
  size_t history_first_ = 0;
  size_t history_count_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_DECODE_TIME_FILTER_H_
