#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_RMS_LEVEL_METER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_RMS_LEVEL_METER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

class Clock;

// RMS level of 16-bit audio as negated dBFS: 0 is full scale, 127 silence or
// nothing measured. Keeps the running mean square since the last read-out and
// a history of the last 50 frames' running means, emptied by a pause of more
// than 500 ms between frames. Not locked: one user at a time.
class RmsLevelMeter {
 public:
  struct Levels {
    int average;
    int peak;
  };

  RmsLevelMeter();
  // For tests: a clock of the caller's, which outlives the meter.
  explicit RmsLevelMeter(Clock* clock);
  RmsLevelMeter(const RmsLevelMeter&) = delete;
  RmsLevelMeter& operator=(const RmsLevelMeter&) = delete;

  // Forgets the running values; the history and its timing stay.
  void Reset();
  void Analyze(const int16_t* samples, size_t length);
  // length samples of silence; the history gets 0.
  void AnalyzeMuted(size_t length);
  // Each read-out resets the running values.
  int Average();
  int WeightedAverage();
  Levels AverageAndPeak();

  size_t history_size() const { return history_.size(); }

 private:
  static constexpr size_t kHistoryLength = 50;

  void CheckBlockSize(size_t length);
  void UpdateHistory(float mean_square);

  std::vector<float> history_;
  Clock* const clock_;
  int64_t last_time_ms_;
  float sum_square_ = 0.f;
  size_t sample_count_ = 0;
  float max_sum_square_ = 0.f;
  size_t block_size_ = 0;  // 0: none seen since the last reset.
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_RMS_LEVEL_METER_H_
