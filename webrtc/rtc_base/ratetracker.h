#ifndef WEBRTC_RTC_BASE_RATETRACKER_H_
#define WEBRTC_RTC_BASE_RATETRACKER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

namespace rtc {

// Samples per second over a ring of coarse time buckets, for a recent
// interval or since the first sample. Not locked.
class RateTracker {
 public:
  // Both must be positive (fatal check).
  RateTracker(int64_t bucket_milliseconds, size_t bucket_count);
  virtual ~RateTracker();
  RateTracker(const RateTracker&) = delete;
  RateTracker& operator=(const RateTracker&) = delete;

  // Samples per second over the last `interval_milliseconds`, at most the
  // span of all buckets; 0 until a whole bucket has passed.
  double ComputeRateForInterval(int64_t interval_milliseconds) const;
  // Samples per second since the first sample.
  double ComputeTotalRate() const;
  void AddSamples(size_t sample_count);
  // Every sample ever added.
  uint64_t TotalSampleCount() const { return total_sample_count_; }

 protected:
  // Milliseconds of the runtime clock; tests may override.
  virtual int64_t Time() const;

 private:
  void EnsureInitialized();
  size_t NextBucketIndex(size_t bucket_index) const;

  const int64_t bucket_milliseconds_;
  const size_t bucket_count_;
  // bucket_count_ + 1 buckets, so that a whole interval of bucket_count_
  // buckets is available while the current one fills.
  const std::unique_ptr<uint64_t[]> sample_buckets_;
  uint64_t total_sample_count_;
  size_t current_bucket_;
  int64_t bucket_start_time_milliseconds_;  // -1 before the first sample.
  int64_t initialization_time_milliseconds_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_RATETRACKER_H_
