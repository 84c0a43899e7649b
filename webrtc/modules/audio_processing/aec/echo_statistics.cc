/*
 * Turns a stream of powers into level and ratio figures in constant memory. Powers enter
 * LevelTracker::Update, whose minimum and long average move only when a frame block completes.
 * DivergenceFraction::Observe reads the latest frame means of three trackers, so they must be
 * updated before it runs.
 */
#include "webrtc/modules/audio_processing/aec/echo_statistics.h"

#include <math.h>

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

void BlockMean::Add(float value) {
  sum_ += value;
  ++count_;
  if (count_ == length_) {
    latest_mean_ = sum_ / count_;
    count_ = 0;
    sum_ = 0.f;
  }
}

void BlockMean::Reset() {
  count_ = 0;
  sum_ = 0.f;
  latest_mean_ = 0.f;
}

void LevelTracker::Update(float power) {
  frame_level.Add(power);
  if (!frame_level.EndOfBlock()) return;
  const float level = frame_level.latest_mean();
  // A zero level is left out of the minimum: once at zero, multiplying by 1.001 could not raise it
  // again.
  if (level > 0) {
    if (level < minimum) {
      minimum = level;
    } else {
      minimum *= 1.001f;
    }
  }
  average_level.Add(level);
}

void LevelTracker::Reset() {
  frame_level.Reset();
  average_level.Reset();
  minimum = 1e17f;
}

void EchoStat::Update(float numerator, float denominator) {
  RTC_CHECK(numerator >= 0);
  RTC_CHECK(denominator >= 0);
  // The small offsets keep both logarithms finite: 0 over 0 gives 0 dB.
  instant = 10.f * (log10f(numerator + 1e-10f) - log10f(denominator + 1e-10f));
  max = std::max(max, instant);
  min = std::min(min, instant);
  ++counter;
  RTC_CHECK(0 != counter);
  sum += instant;
  average = sum / counter;
  if (instant > average) {
    ++high_counter;
    RTC_CHECK(0 != high_counter);
    high_sum += instant;
    high_mean = high_sum / high_counter;
  }
}

void DivergenceFraction::Observe(const LevelTracker& near, const LevelTracker& linear_output,
                                 const LevelTracker& output) {
  const float near_level = near.frame_level.latest_mean();
  const float increase = linear_output.frame_level.latest_mean() - near_level;
  const bool active = output.frame_level.latest_mean() > 40.f * output.minimum;
  // With a near level of 50 the increase must exceed 1; with 1000 it must exceed 10.
  if (active && increase > std::max(0.01f * near_level, 1.f)) ++occurrences;
  if (++count == 50) {
    fraction = static_cast<float>(occurrences) / 50;
    count = 0;
    occurrences = 0;
  }
}

}  // namespace webrtc
