/*
 * Measures the level of 16-bit audio from sums of squared samples. Each frame adds to the running
 * sums and puts one mean square into a timed history; a read-out turns them into a level and then
 * clears the sums. Average and peak come from the sums, the weighted average from the history
 * alone, so it still has a value right after another read-out.
 */
#include "webrtc/modules/audio_processing/rms_level_meter.h"

#include <math.h>

#include <algorithm>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr int kSilence = 127;
constexpr int64_t kHistoryGapMs = 500;
// 10^(-127/10) x 32768^2: the mean square below which the level is silence.
constexpr float kSilenceMeanSquare = 0.00021423966f;
constexpr float kFullScaleSquare = 1073741824.f;  // 32768^2

// The early return keeps log10 away from 0. Adding 0.5 before the cast rounds to nearest: a
// constant amplitude of 1000 has mean square 1000000, which is 30.3 dB below full scale and gives
// 30.
int Level(float mean_square) {
  if (mean_square <= kSilenceMeanSquare) return kSilence;
  // The quotient in single precision, its logarithm in double.
  const float quotient = mean_square / kFullScaleSquare;
  const float scaled = static_cast<float>(-10.0 * log10(static_cast<double>(quotient)));
  return static_cast<int>(scaled + 0.5f);
}

}  // namespace

RmsLevelMeter::RmsLevelMeter() : RmsLevelMeter(Clock::GetRealTimeClock()) {}

RmsLevelMeter::RmsLevelMeter(Clock* clock)
    : clock_(clock), last_time_ms_(clock->TimeInMilliseconds()) {
  history_.reserve(kHistoryLength);
}

void RmsLevelMeter::Reset() {
  sum_square_ = 0.f;
  sample_count_ = 0;
  max_sum_square_ = 0.f;
  block_size_ = 0;
}

// The peak divides the largest frame sum by block_size_, so the frames behind it must share one
// length. A new length therefore discards the running values, but not the history.
void RmsLevelMeter::CheckBlockSize(size_t length) {
  if (block_size_ != length) {
    Reset();
    block_size_ = length;
  }
}

void RmsLevelMeter::UpdateHistory(float mean_square) {
  const int64_t now = clock_->TimeInMilliseconds();
  // A gap of exactly 500 ms still keeps the history.
  if (now - last_time_ms_ > kHistoryGapMs) history_.clear();
  last_time_ms_ = now;
  if (history_.size() == kHistoryLength) history_.erase(history_.begin());
  history_.push_back(mean_square);
}

void RmsLevelMeter::Analyze(const int16_t* samples, size_t length) {
  if (length == 0) return;
  CheckBlockSize(length);
  float frame_sum = 0.f;
  for (size_t i = 0; i < length; ++i) {
    // The largest square, 32768^2 = 2^30, still fits in int32_t.
    frame_sum += static_cast<float>(static_cast<int32_t>(samples[i]) * samples[i]);
  }
  sum_square_ += frame_sum;
  sample_count_ += length;
  UpdateHistory(sum_square_ / sample_count_);
  max_sum_square_ = std::max(max_sum_square_, frame_sum);
}

// The samples count without energy, so the average drops while the peak stays as it was.
void RmsLevelMeter::AnalyzeMuted(size_t length) {
  if (length == 0) return;
  CheckBlockSize(length);
  sample_count_ += length;
  UpdateHistory(0.f);
}

int RmsLevelMeter::Average() {
  const int level = sample_count_ == 0 ? kSilence : Level(sum_square_ / sample_count_);
  Reset();
  return level;
}

int RmsLevelMeter::WeightedAverage() {
  int level = kSilence;
  if (!history_.empty()) {
    float weighted = 0.f;
    float weights = 0.f;
    for (size_t i = 0; i < history_.size(); ++i) {
      // Weights grow with the square of the position, oldest first: two entries count 1 and 4, and
      // in a full history the newest has 2500 of 42925, about 6 %.
      const float weight = static_cast<float>((i + 1) * (i + 1));
      weighted += weight * history_[i];
      weights += weight;
    }
    level = Level(weighted / weights);
  }
  Reset();
  return level;
}

RmsLevelMeter::Levels RmsLevelMeter::AverageAndPeak() {
  Levels levels = {kSilence, kSilence};
  if (sample_count_ > 0) {
    levels.average = Level(sum_square_ / sample_count_);
    // The loudest frame's mean square, not the largest sample. block_size_ is not 0 here, since
    // CheckBlockSize sets it before samples are counted.
    levels.peak = Level(max_sum_square_ / block_size_);
  }
  Reset();
  return levels;
}

}  // namespace webrtc
