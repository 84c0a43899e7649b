/*
 * Keeps a running average by carrying it forward to the current clock time, as if the last sample
 * had been held since then, before a new sample replaces that one. AddSample starts the warm-up
 * with the first sample; ExtrapolateLastSample relies on that start being set, so the other
 * methods return early without it. After the warm-up, alpha_ is the weight that the old state
 * keeps per millisecond.
 */
#include "webrtc/common_audio/filters/smoothing_filter.h"

#include <math.h>

#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

SmoothingFilter::SmoothingFilter(int init_time_ms)
    : init_time_ms_(init_time_ms),
      init_factor_(init_time_ms == 0
                       ? 0.0f
                       : powf(static_cast<float>(init_time_ms), -1.0f / init_time_ms)),
      init_const_(init_time_ms == 0
                      ? 0.0f
                      : init_time_ms - powf(static_cast<float>(init_time_ms),
                                            1.0f - 1.0f / init_time_ms)) {
  UpdateAlpha(init_time_ms_);
}

void SmoothingFilter::AddSample(float sample) {
  const int64_t now_ms = rtc::TimeMillis();
  if (!init_end_time_ms_) {
    init_end_time_ms_ = now_ms + init_time_ms_;
    state_ = last_sample_ = sample;
    last_state_time_ms_ = now_ms;
    return;
  }
  ExtrapolateLastSample(now_ms);
  last_sample_ = sample;
}

std::optional<float> SmoothingFilter::GetAverage() {
  if (!init_end_time_ms_)
    return std::nullopt;
  ExtrapolateLastSample(rtc::TimeMillis());
  return state_;
}

bool SmoothingFilter::SetTimeConstantMs(int time_constant_ms) {
  // Warm-up is judged by the time the state was last carried forward, not by the clock, so
  // AddSample or GetAverage must have run at or after its end.
  if (!init_end_time_ms_ || last_state_time_ms_ < *init_end_time_ms_)
    return false;
  UpdateAlpha(time_constant_ms);
  return true;
}

void SmoothingFilter::UpdateAlpha(int time_constant_ms) {
  alpha_ = time_constant_ms == 0 ? 0.0f : expf(-1.0f / time_constant_ms);
}

void SmoothingFilter::ExtrapolateLastSample(int64_t time_ms) {
  float multiplier = 0.0f;
  if (time_ms <= *init_end_time_ms_) {
    if (init_time_ms_ == 0) {
      multiplier = 0.0f;
    } else if (init_time_ms_ == 1) {
      // For 1 ms init_const_ is 1 - 1 = 0, and the general formula below would divide by zero.
      multiplier = expf(static_cast<float>(last_state_time_ms_ - time_ms));
    } else {
      multiplier = expf(-(powf(init_factor_, static_cast<float>(last_state_time_ms_ -
                                                                *init_end_time_ms_)) -
                          powf(init_factor_, static_cast<float>(time_ms - *init_end_time_ms_))) /
                        init_const_);
    }
  } else {
    // An interval that straddles the end of the warm-up is split there, since its two parts decay
    // by different rules. The nested call takes the first branch, so the recursion is one level
    // deep.
    if (last_state_time_ms_ < *init_end_time_ms_)
      ExtrapolateLastSample(*init_end_time_ms_);
    multiplier = powf(alpha_, static_cast<float>(time_ms - last_state_time_ms_));
  }
  state_ = multiplier * state_ + (1 - multiplier) * last_sample_;
  last_state_time_ms_ = time_ms;
}

}  // namespace webrtc
