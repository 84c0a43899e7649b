/*
 * Keeps one bucket per millisecond in a ring, together with running totals, so a rate needs no
 * pass over the window. Update() and Rate() both call EraseOld() first, which subtracts expired
 * buckets from the totals and moves the start of the window. An oldest_time_ of minus the maximum
 * window marks the state before the first sample.
 */
#include "webrtc/rtc_base/rate_statistics.h"

#include <string.h>

#include <limits>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

RateStatistics::RateStatistics(int64_t max_window_size_ms, float scale)
    : buckets_(new Bucket[static_cast<size_t>(max_window_size_ms)]()),
      accumulated_count_(0),
      num_samples_(0),
      oldest_time_(-max_window_size_ms),
      oldest_index_(0),
      scale_(scale),
      max_window_size_ms_(max_window_size_ms),
      current_window_size_ms_(max_window_size_ms) {
  RTC_DCHECK_GT(max_window_size_ms, 0);
}

RateStatistics::~RateStatistics() = default;

void RateStatistics::Reset() {
  accumulated_count_ = 0;
  num_samples_ = 0;
  oldest_time_ = -max_window_size_ms_;
  oldest_index_ = 0;
  current_window_size_ms_ = max_window_size_ms_;
  memset(buckets_.get(), 0,
         sizeof(Bucket) * static_cast<size_t>(max_window_size_ms_));
}

void RateStatistics::Update(size_t count, int64_t now_ms) {
  if (now_ms < oldest_time_)
    return;  // Too old for the window.
  EraseOld(now_ms);
  // The window opens at the first sample, so early rates divide by the time elapsed since then,
  // not by the full window.
  if (!IsInitialized())
    oldest_time_ = now_ms;

  const uint32_t now_offset = static_cast<uint32_t>(now_ms - oldest_time_);
  RTC_DCHECK_LT(now_offset, max_window_size_ms_);
  // The offset is below the ring size after EraseOld(), so the sum is less than twice that size
  // and one subtraction wraps it.
  uint32_t index = oldest_index_ + now_offset;
  if (index >= max_window_size_ms_)
    index -= static_cast<uint32_t>(max_window_size_ms_);
  buckets_[index].sum += count;
  ++buckets_[index].samples;
  accumulated_count_ += count;
  ++num_samples_;
}

std::optional<uint32_t> RateStatistics::Rate(int64_t now_ms) {
  EraseOld(now_ms);
  // Both ends count: samples at 0 and 10 span 11 ms. Two samples in the same millisecond span 1
  // and give no rate yet.
  const int64_t active_window_size = now_ms - oldest_time_ + 1;
  if (num_samples_ == 0 || active_window_size <= 1 ||
      (num_samples_ <= 1 && active_window_size < current_window_size_ms_))
    return std::nullopt;

  const float scale = scale_ / static_cast<float>(active_window_size);
  const float result = static_cast<float>(accumulated_count_) * scale + 0.5f;
  // Beyond uint32 the conversion would be undefined: report the maximum.
  if (!(result < 4294967296.0f))
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(result);
}

bool RateStatistics::SetWindowSize(int64_t window_size_ms, int64_t now_ms) {
  if (window_size_ms <= 0 || window_size_ms > max_window_size_ms_)
    return false;
  // Shrinking drops older buckets at once; growing cannot bring erased ones back, so the active
  // window then lengthens only as time passes.
  current_window_size_ms_ = window_size_ms;
  EraseOld(now_ms);
  return true;
}

void RateStatistics::EraseOld(int64_t now_ms) {
  if (!IsInitialized())
    return;
  const int64_t new_oldest_time = now_ms - current_window_size_ms_ + 1;
  if (new_oldest_time <= oldest_time_)
    return;
  // For a window of 1000 at time 1999, buckets 0 to 999 go. Once no samples remain, every bucket
  // is zero, so the loop can stop early and the time can jump while oldest_index_ stays where it
  // is.
  while (num_samples_ > 0 && oldest_time_ < new_oldest_time) {
    Bucket& oldest_bucket = buckets_[oldest_index_];
    RTC_DCHECK_GE(accumulated_count_, oldest_bucket.sum);
    RTC_DCHECK_GE(num_samples_, oldest_bucket.samples);
    accumulated_count_ -= oldest_bucket.sum;
    num_samples_ -= oldest_bucket.samples;
    oldest_bucket = Bucket();
    if (++oldest_index_ >= max_window_size_ms_)
      oldest_index_ = 0;
    ++oldest_time_;
  }
  oldest_time_ = new_oldest_time;
}

}  // namespace webrtc
