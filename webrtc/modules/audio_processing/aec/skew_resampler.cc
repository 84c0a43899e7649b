/*
 * Resamples frames by linear interpolation at a step of 1 + skew, and separately derives one drift
 * estimate from 400 raw readings. Unread input and the fractional read position carry over between
 * frames, so frames must arrive in order after Init.
 */
#include "webrtc/modules/audio_processing/aec/skew_resampler.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace webrtc {

void SkewResampler::Init(int device_rate) {
  memset(history_, 0, sizeof(history_));
  position_ = 0.f;
  device_rate_ = device_rate;
  memset(raw_skews_, 0, sizeof(raw_skews_));
  next_raw_ = 0;
  estimate_ = 0.f;
}

int SkewResampler::Resample(const float* in, int n, float skew, float* out) {
  // 80 samples of the previous frame and one of look-ahead come first.
  memcpy(history_ + 81, in, sizeof(float) * n);
  // y[0] is the last sample of the previous frame and y[1] is in[0], so y[t + 1] still exists at t
  // = n - 1.
  const float* y = history_ + 80;
  const float step = 1 + skew;
  int m = 0;
  float be = position_;
  int t = static_cast<int>(be);
  while (t < n && m < kMaxOutput) {
    out[m] = y[t] + (be - t) * (y[t + 1] - y[t]);
    ++m;
    be = position_ + m * step;
    t = static_cast<int>(be);
  }
  // Keeps the read position relative to the next frame. With n = 80 and step 1.01, 80 samples are
  // written and the next frame starts at 0.8.
  position_ += m * step - n;
  memmove(history_, history_ + n, sizeof(float) * (kHistory - n));
  return m;
}

int SkewResampler::GetSkew(int raw_skew, float* estimate) {
  int result = 0;
  if (next_raw_ < kEstimateValues) {
    raw_skews_[next_raw_++] = raw_skew;
  } else if (next_raw_ == kEstimateValues) {
    // Runs on call 401, whose own raw value is not stored; later calls return 0 with the same
    // estimate.
    result = EstimateSkew();
    ++next_raw_;
  }
  *estimate = estimate_;
  return result;
}

int SkewResampler::EstimateSkew() {
  const float absolute_limit = 0.04f * device_rate_;
  const float stable_limit = 0.0025f * device_rate_;
  estimate_ = 0.f;
  int kept = 0;
  float sum = 0.f;
  for (int v : raw_skews_) {
    if (v < absolute_limit && v > -absolute_limit) {
      sum += v;
      ++kept;
    }
  }
  if (kept == 0) return -1;
  const float mean = sum / kept;
  float deviation = 0.f;
  for (int v : raw_skews_) {
    if (v < absolute_limit && v > -absolute_limit) deviation += fabsf(v - mean);
  }
  deviation /= kept;
  // The band is five mean absolute deviations around the mean, widened by 1 so that identical
  // values still pass.
  const int low = static_cast<int>(mean - 5 * deviation - 1);
  const int high = static_cast<int>(mean + 5 * deviation + 1);
  int n = 0;
  float cumulative = 0.f;
  float sum_n = 0.f, sum_c = 0.f, sum_nc = 0.f, sum_nn = 0.f;
  for (int v : raw_skews_) {
    if ((v < stable_limit && v > -stable_limit) || (v < high && v > low)) {
      ++n;
      cumulative += v;
      sum_n += n;
      sum_c += cumulative;
      sum_nc += n * cumulative;
      sum_nn += static_cast<float>(n) * n;
    }
  }
  if (n == 0) return -1;
  // Least-squares slope of the running sum over its index: a constant raw value of 3 sums to 3n
  // and gives 3.
  const float mean_n = sum_n / n;
  const float denominator = sum_nn - mean_n * sum_n;
  // A single kept value makes the denominator 0.
  estimate_ = denominator != 0.f ? (sum_nc - mean_n * sum_c) / denominator : 0.f;
  return 0;
}

}  // namespace webrtc
