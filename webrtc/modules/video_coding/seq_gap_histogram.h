#ifndef WEBRTC_MODULES_VIDEO_CODING_SEQ_GAP_HISTOGRAM_H_
#define WEBRTC_MODULES_VIDEO_CODING_SEQ_GAP_HISTOGRAM_H_

#include <stddef.h>

#include <ostream>
#include <vector>

namespace webrtc {

// Counts small non-negative values in a fixed number of buckets over a
// sliding window of the latest values, and answers inverse-CDF questions.
// Not thread safe; the owner guards it.
class SeqGapHistogram {
 public:
  SeqGapHistogram(size_t num_buckets, size_t max_num_values);
  SeqGapHistogram(const SeqGapHistogram&) = delete;
  SeqGapHistogram& operator=(const SeqGapHistogram&) = delete;

  // Counts the value in bucket min(value, last bucket); once the window is
  // full the oldest value leaves its bucket.
  void Add(size_t value);
  // The number of buckets, from bucket 0 on, whose shares must be summed to
  // reach `probability` (1 to the bucket count); 0 when it is not above 0
  // or the window is empty.
  size_t InverseCdf(float probability) const;
  size_t NumValues() const { return values_.size(); }
  // Writes every bucket's count, each after a blank.
  void PrintBuckets(std::ostream& stream) const;

 private:
  const size_t max_num_values_;
  std::vector<size_t> buckets_;
  std::vector<size_t> values_;  // Bucket indexes; grows to max_num_values_, then wraps.
  size_t index_ = 0;            // The next value to replace.
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_SEQ_GAP_HISTOGRAM_H_
