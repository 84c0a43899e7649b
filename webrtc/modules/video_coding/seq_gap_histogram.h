#ifndef WEBRTC_MODULES_VIDEO_CODING_SEQ_GAP_HISTOGRAM_H_
#define WEBRTC_MODULES_VIDEO_CODING_SEQ_GAP_HISTOGRAM_H_

#include <stddef.h>

#include <ostream>

namespace webrtc {

// Counts small non-negative values in a fixed number of buckets over a
// sliding window of the latest values, and answers inverse-CDF questions.
// Made with (bucket count, window size).
class SeqGapHistogram {
 public:
  virtual ~SeqGapHistogram() = default;

  // Counts the value in bucket min(value, last bucket); once the window is
  // full the oldest value leaves its bucket.
  virtual void Add(size_t value) = 0;
  // The number of buckets, from bucket 0 on, whose shares must be summed to
  // reach `probability`; 0 when it is not above 0.
  virtual size_t InverseCdf(float probability) const = 0;
  virtual size_t NumValues() const = 0;
  // Writes every bucket's count, each after a blank.
  virtual void PrintBuckets(std::ostream& stream) const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_SEQ_GAP_HISTOGRAM_H_
