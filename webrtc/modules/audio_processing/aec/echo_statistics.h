#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_ECHO_STATISTICS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_ECHO_STATISTICS_H_

#include <stddef.h>
#include <stdint.h>

// The echo canceller's statistics containers: block means, level trackers,
// the echo return figures and the divergent filter fraction.

namespace webrtc {

// The mean of each complete block of `length` values.
class BlockMean {
 public:
  explicit BlockMean(int length) : length_(length) {}
  void Add(float value);
  void Reset();
  // True right after a block completed (nothing of the next one added).
  bool EndOfBlock() const { return count_ == 0; }
  float latest_mean() const { return latest_mean_; }

 private:
  const int length_;
  int count_ = 0;
  float sum_ = 0.f;
  float latest_mean_ = 0.f;
};

// Frame levels (means of 5 block powers), their average over 51 frames and
// a slowly rising minimum.
struct LevelTracker {
  BlockMean frame_level{5};
  BlockMean average_level{51};
  float minimum = 1e17f;
  void Update(float power);
  void Reset();
};

// A ratio in dB: instant, running average, extremes, and the mean of the
// instants above the average.
struct EchoStat {
  float instant = -100.f;
  float average = -100.f;
  float min = 100.f;
  float max = -100.f;
  float sum = 0.f;
  float high_sum = 0.f;
  float high_mean = -100.f;
  uint64_t counter = 0;
  uint64_t high_counter = 0;
  // Both non-negative (fatal checks).
  void Update(float numerator, float denominator);
  void Reset() { *this = EchoStat(); }
};

// The fraction of the last 50 observations in which the linear filter made
// the signal louder while the output was active.
struct DivergenceFraction {
  int count = 0;
  int occurrences = 0;
  float fraction = -1.f;
  void Observe(const LevelTracker& near, const LevelTracker& linear_output,
               const LevelTracker& output);
  void Reset() { *this = DivergenceFraction(); }
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_ECHO_STATISTICS_H_
