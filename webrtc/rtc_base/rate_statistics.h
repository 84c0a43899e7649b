#ifndef WEBRTC_RTC_BASE_RATE_STATISTICS_H_
#define WEBRTC_RTC_BASE_RATE_STATISTICS_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <optional>

namespace webrtc {

// Rate of a counted quantity over a sliding window of one-millisecond
// buckets. The rate is the count in the window times `scale` divided by the
// active window in milliseconds: 8000 turns bytes into bits per second, 1000
// gives events per second. Not locked.
class RateStatistics {
 public:
  static constexpr float kBpsScale = 8000.0f;

  RateStatistics(int64_t max_window_size_ms, float scale);
  ~RateStatistics();
  RateStatistics(const RateStatistics&) = delete;
  RateStatistics& operator=(const RateStatistics&) = delete;

  // Forgets every sample and restores the maximum window.
  void Reset();
  // Counts `count` at `now_ms`; samples older than the window are ignored.
  void Update(size_t count, int64_t now_ms);
  // The rate at `now_ms`, or none before two samples or a full window.
  std::optional<uint32_t> Rate(int64_t now_ms);
  // False, keeping the old window, for 0 or less or above the maximum.
  bool SetWindowSize(int64_t window_size_ms, int64_t now_ms);

 private:
  struct Bucket {
    uint64_t sum;
    uint64_t samples;
  };

  void EraseOld(int64_t now_ms);
  bool IsInitialized() const { return oldest_time_ != -max_window_size_ms_; }

  const std::unique_ptr<Bucket[]> buckets_;
  uint64_t accumulated_count_;
  uint64_t num_samples_;
  int64_t oldest_time_;
  uint32_t oldest_index_;
  const float scale_;
  const int64_t max_window_size_ms_;
  int64_t current_window_size_ms_;
};

}  // namespace webrtc

#endif  // WEBRTC_RTC_BASE_RATE_STATISTICS_H_
