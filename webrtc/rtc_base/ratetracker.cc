/*
 * Counts samples in a ring of time buckets and keeps a lifetime total beside it. Only AddSamples()
 * starts the clock, advances the ring and clears reused buckets; the two rate methods are const
 * and work out from the current time how much of the ring still applies. A start time of -1 means
 * that no sample has arrived, and both rates are then 0.
 */
#include "webrtc/rtc_base/ratetracker.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

constexpr int64_t kNotInitialized = -1;

}  // namespace

RateTracker::RateTracker(int64_t bucket_milliseconds, size_t bucket_count)
    : bucket_milliseconds_(bucket_milliseconds),
      bucket_count_(bucket_count),
      sample_buckets_(new uint64_t[bucket_count + 1]()),
      total_sample_count_(0),
      current_bucket_(0),
      bucket_start_time_milliseconds_(kNotInitialized),
      initialization_time_milliseconds_(kNotInitialized) {
  RTC_CHECK(bucket_milliseconds > 0);
  RTC_CHECK(bucket_count > 0);
}

RateTracker::~RateTracker() = default;

double RateTracker::ComputeRateForInterval(
    int64_t interval_milliseconds) const {
  if (bucket_start_time_milliseconds_ == kNotInitialized)
    return 0.0;
  const int64_t current_time = Time();
  const int64_t all_buckets_milliseconds =
      bucket_milliseconds_ * static_cast<int64_t>(bucket_count_);
  int64_t available_interval_milliseconds =
      std::min(interval_milliseconds, all_buckets_milliseconds);
  // The interval starts in the middle of a bucket: skip the buckets before
  // it and count that bucket in proportion.
  size_t buckets_to_skip;
  int64_t milliseconds_to_skip;
  if (current_time >
      initialization_time_milliseconds_ + available_interval_milliseconds) {
    // Measured from the start of the oldest bucket. With 10 buckets of 100 ms, an interval of 250
    // and 30 ms into the current bucket, this is 30 + 1000 - 250 = 780: skip 7 buckets and 80 ms
    // of the next.
    const int64_t time_to_skip = current_time -
                                 bucket_start_time_milliseconds_ +
                                 all_buckets_milliseconds -
                                 available_interval_milliseconds;
    buckets_to_skip = static_cast<size_t>(time_to_skip / bucket_milliseconds_);
    milliseconds_to_skip = time_to_skip % bucket_milliseconds_;
  } else {
    // The ring has not wrapped yet at this age, so this skip makes start_bucket 0, the first
    // bucket filled.
    buckets_to_skip = bucket_count_ - current_bucket_;
    milliseconds_to_skip = 0;
    available_interval_milliseconds =
        current_time - initialization_time_milliseconds_;
    // Too young to know its rate.
    if (available_interval_milliseconds < bucket_milliseconds_)
      return 0.0;
  }
  // After a long silence even the newest bucket ended before the interval began, so nothing in the
  // ring counts.
  if (buckets_to_skip > bucket_count_ || available_interval_milliseconds == 0)
    return 0.0;

  const size_t start_bucket = NextBucketIndex(current_bucket_ + buckets_to_skip);
  // Adding half a bucket rounds to nearest: 10 samples with 80 of 100 ms skipped give (200 + 50) /
  // 100 = 2.
  uint64_t total_samples =
      (sample_buckets_[start_bucket] *
           static_cast<uint64_t>(bucket_milliseconds_ - milliseconds_to_skip) +
       static_cast<uint64_t>(bucket_milliseconds_ >> 1)) /
      static_cast<uint64_t>(bucket_milliseconds_);
  // Runs through the current bucket inclusive. If start_bucket is already the current one, the
  // loop ends at once and nothing is counted twice.
  for (size_t i = NextBucketIndex(start_bucket);
       i != NextBucketIndex(current_bucket_); i = NextBucketIndex(i)) {
    total_samples += sample_buckets_[i];
  }
  return static_cast<double>(total_samples) * 1000.0 /
         static_cast<double>(available_interval_milliseconds);
}

double RateTracker::ComputeTotalRate() const {
  if (bucket_start_time_milliseconds_ == kNotInitialized)
    return 0.0;
  const int64_t current_time = Time();
  // Also avoids a division by zero while the clock still shows the time of the first sample.
  if (current_time <= initialization_time_milliseconds_)
    return 0.0;
  return static_cast<double>(total_sample_count_) * 1000.0 /
         static_cast<double>(current_time - initialization_time_milliseconds_);
}

void RateTracker::AddSamples(size_t sample_count) {
  // Must run before the loop, which would otherwise take the -1 marker for a real start time.
  EnsureInitialized();
  const int64_t current_time = Time();
  // Advance to the bucket of the current time, clearing the buckets passed.
  for (size_t i = 0;
       i <= bucket_count_ &&
       current_time >= bucket_start_time_milliseconds_ + bucket_milliseconds_;
       ++i) {
    // At most bucket_count_ + 1 steps clear the whole ring. With 10 buckets of 100 ms and a gap of
    // 2010 ms, 11 steps add 1100 and the division below adds the other 900.
    bucket_start_time_milliseconds_ += bucket_milliseconds_;
    current_bucket_ = NextBucketIndex(current_bucket_);
    sample_buckets_[current_bucket_] = 0;
  }
  // After a pause longer than all buckets, jump to the latest boundary.
  bucket_start_time_milliseconds_ +=
      bucket_milliseconds_ *
      ((current_time - bucket_start_time_milliseconds_) / bucket_milliseconds_);
  sample_buckets_[current_bucket_] += sample_count;
  total_sample_count_ += sample_count;
}

int64_t RateTracker::Time() const {
  return TimeMillis();
}

void RateTracker::EnsureInitialized() {
  if (bucket_start_time_milliseconds_ != kNotInitialized)
    return;
  initialization_time_milliseconds_ = Time();
  bucket_start_time_milliseconds_ = initialization_time_milliseconds_;
  current_bucket_ = 0;
  sample_buckets_[current_bucket_] = 0;
}

size_t RateTracker::NextBucketIndex(size_t bucket_index) const {
  // The modulus is the ring size including the extra bucket, and it also wraps the larger sum of
  // current bucket and skip.
  return (bucket_index + 1u) % (bucket_count_ + 1u);
}

}  // namespace rtc
