#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_DELAY_MATCHER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_DELAY_MATCHER_H_

#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_processing/aec/binary_far_history.h"

namespace webrtc {

// Finds the far-end history entry that best matches each near-end binary
// spectrum: differing bits per candidate delay, smoothed, and the best
// candidate validated before it becomes the reported delay (in blocks).
class BinaryDelayMatcher {
 public:
  // The far history outlives the matcher; max_lookahead >= 0.
  BinaryDelayMatcher(const BinaryFarHistory* far, int max_lookahead);
  BinaryDelayMatcher(const BinaryDelayMatcher&) = delete;
  BinaryDelayMatcher& operator=(const BinaryDelayMatcher&) = delete;

  void Init();
  // Look-ahead minus shift, clamped; returns how much the look-ahead fell.
  int SoftReset(int shift);
  // L, or -1 (nothing stored) outside 0 .. max look-ahead.
  int set_lookahead(int lookahead);
  int lookahead() const { return lookahead_; }
  void set_allowed_offset(int offset) { allowed_offset_ = offset; }
  void set_robust_validation(bool enabled) { robust_validation_ = enabled; }

  // Runs one near-end spectrum; returns the last delay (-2 while none).
  int Process(uint32_t near_spectrum);
  int last_delay() const { return last_delay_; }
  // 0..1: how much the last delay can be trusted.
  float LastDelayQuality() const;

 private:
  bool RobustlyValid(int candidate, bool valid) const;

  const BinaryFarHistory* const far_;
  const int history_size_;
  std::vector<uint32_t> near_history_;
  int lookahead_;
  bool robust_validation_ = false;
  int allowed_offset_ = 0;
  std::vector<int> bit_counts_;
  std::vector<int32_t> smoothed_bit_counts_;  // Q9, history + 1 entries
  std::vector<float> histogram_;              // history + 1 entries
  int32_t minimum_probability_ = 0;
  int32_t last_delay_probability_ = 0;
  int last_delay_ = -2;
  int last_candidate_ = -2;
  int compare_delay_ = 0;
  int candidate_hits_ = 0;
  float last_delay_histogram_ = 0.f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_DELAY_MATCHER_H_
