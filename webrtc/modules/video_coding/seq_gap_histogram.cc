#include "webrtc/modules/video_coding/seq_gap_histogram.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

SeqGapHistogram::SeqGapHistogram(size_t num_buckets, size_t max_num_values)
    : max_num_values_(max_num_values), buckets_(num_buckets, 0) {
  RTC_CHECK_GT(num_buckets, 0);
  RTC_CHECK_GT(max_num_values, 0);
  values_.reserve(max_num_values);
}

void SeqGapHistogram::Add(size_t value) {
  value = std::min(value, buckets_.size() - 1);
  if (index_ < values_.size()) {
    --buckets_[values_[index_]];
    values_[index_] = value;
  } else {
    values_.push_back(value);
  }
  ++buckets_[value];
  index_ = (index_ + 1) % max_num_values_;
}

size_t SeqGapHistogram::InverseCdf(float probability) const {
  // An empty window has no shares: answering 0 keeps the division below
  // from running on a count of 0.
  if (!(probability > 0.0f) || values_.empty()) return 0;
  const float count = static_cast<float>(values_.size());
  float sum = 0.0f;
  size_t bucket = 0;
  while (bucket < buckets_.size()) {
    sum += buckets_[bucket] / count;
    ++bucket;
    if (sum >= probability) break;
  }
  return bucket;
}

void SeqGapHistogram::PrintBuckets(std::ostream& stream) const {
  for (size_t count : buckets_) stream << " " << count;
}

}  // namespace webrtc
