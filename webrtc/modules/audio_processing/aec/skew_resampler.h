#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_SKEW_RESAMPLER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_SKEW_RESAMPLER_H_

#include <stddef.h>

namespace webrtc {

// Estimates the clock drift between capture and render from the caller's
// raw skew values and resamples the far end linearly to compensate.
class SkewResampler {
 public:
  static constexpr int kMaxOutput = 400;

  void Init(int device_rate);
  // n (80 or 160) samples in; returns the samples written to out (at most
  // kMaxOutput) at the step 1 + skew.
  int Resample(const float* in, int n, float skew, float* out);
  // Collects 400 raw values, then estimates the skew once; -1 (estimate 0)
  // when no estimate can be formed.
  int GetSkew(int raw_skew, float* estimate);

 private:
  static constexpr int kHistory = 320;
  static constexpr int kEstimateValues = 400;
  int EstimateSkew();

  float history_[kHistory] = {};
  float position_ = 0.f;
  int device_rate_ = 48000;
  int raw_skews_[kEstimateValues] = {};
  int next_raw_ = 0;
  float estimate_ = 0.f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_SKEW_RESAMPLER_H_
