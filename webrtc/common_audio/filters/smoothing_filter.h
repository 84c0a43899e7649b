#ifndef WEBRTC_COMMON_AUDIO_FILTERS_SMOOTHING_FILTER_H_
#define WEBRTC_COMMON_AUDIO_FILTERS_SMOOTHING_FILTER_H_

#include <stdint.h>

#include <optional>

namespace webrtc {

// Time-based exponential smoothing on the monotonic clock (rtc::TimeMillis).
// During a warm-up of init_time_ms after the first sample the smoothing
// rises from none towards exp(-1 / init_time_ms) per ms, so early samples
// weigh more than a fixed time constant would give them.
class SmoothingFilter {
 public:
  explicit SmoothingFilter(int init_time_ms);
  virtual ~SmoothingFilter() = default;
  SmoothingFilter(const SmoothingFilter&) = delete;
  SmoothingFilter& operator=(const SmoothingFilter&) = delete;

  virtual void AddSample(float sample);
  // None before the first sample.
  virtual std::optional<float> GetAverage();
  // False (nothing changes) before the first sample or during the warm-up.
  virtual bool SetTimeConstantMs(int time_constant_ms);

 private:
  void UpdateAlpha(int time_constant_ms);
  void ExtrapolateLastSample(int64_t time_ms);

  const int init_time_ms_;
  const float init_factor_;
  const float init_const_;
  std::optional<int64_t> init_end_time_ms_;
  float last_sample_ = 0;
  float alpha_ = 0;
  float state_ = 0;
  int64_t last_state_time_ms_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FILTERS_SMOOTHING_FILTER_H_
