#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_COUNTS_HISTOGRAM_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_COUNTS_HISTOGRAM_H_

#include <atomic>
#include <string>

#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {

// A counts histogram for real-time roads: its name is made once, so a sample
// allocates nothing even while metrics are off (the factory then answers
// none and every sample looks the name up again). Keep one per name, for the
// process: static CountsHistogram h("WebRTC.Audio.X", 0, 100, 100);
class CountsHistogram {
 public:
  CountsHistogram(const char* name, int min, int max, int bucket_count)
      : name_(name), min_(min), max_(max), bucket_count_(bucket_count) {}
  CountsHistogram(const CountsHistogram&) = delete;
  CountsHistogram& operator=(const CountsHistogram&) = delete;

  void Add(int sample) {
    metrics::Histogram* handle = handle_.load(std::memory_order_acquire);
    if (!handle) {
      handle = metrics::HistogramFactoryGetCounts(name_, min_, max_, bucket_count_);
      if (!handle) return;
      handle_.store(handle, std::memory_order_release);
    }
    metrics::HistogramAdd(handle, sample);
  }

 private:
  const std::string name_;
  const int min_;
  const int max_;
  const int bucket_count_;
  std::atomic<metrics::Histogram*> handle_{nullptr};
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_COUNTS_HISTOGRAM_H_
