#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_RESIDUAL_ECHO_STATISTICS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_RESIDUAL_ECHO_STATISTICS_H_

#include <math.h>
#include <stddef.h>

#include <algorithm>
#include <array>

// The small running statistics of the residual echo detector. Each smooths
// with 0.001 for the new value against 0.999 for the old one.

namespace webrtc {

// A ring of the newest N render powers; a full ring overwrites its oldest.
template <size_t N>
class RenderPowerQueue {
 public:
  void Push(float power) {
    ring_[insert_] = power;
    insert_ = (insert_ + 1) % N;
    count_ = std::min(N, count_ + 1);
  }
  // The oldest power, or false when empty.
  bool Pop(float* power) {
    if (count_ == 0) return false;
    *power = ring_[(insert_ + N - count_) % N];
    --count_;
    return true;
  }
  bool empty() const { return count_ == 0; }
  void Clear() {
    ring_.fill(0.f);
    insert_ = 0;
    count_ = 0;
  }

 private:
  std::array<float, N> ring_ = {};
  size_t insert_ = 0;
  size_t count_ = 0;
};

class RunningMeanVariance {
 public:
  void Update(float value) {
    mean_ = value * 0.001f + mean_ * 0.999f;
    const float deviation = value - mean_;
    variance_ = 0.999f * variance_ + 0.001f * (deviation * deviation);
  }
  float mean() const { return mean_; }
  float std_deviation() const { return sqrtf(variance_); }
  void Clear() { mean_ = variance_ = 0.f; }

 private:
  float mean_ = 0.f;
  float variance_ = 0.f;
};

// The smoothed covariance of two signals at one delay, and its value
// normalised by their deviations.
class DelayedCovariance {
 public:
  void Update(float x, float x_mean, float x_deviation, float y, float y_mean,
              float y_deviation) {
    covariance_ = (y - y_mean) * ((x - x_mean) * 0.001f) + covariance_ * 0.999f;
    normalized_correlation_ = covariance_ / (x_deviation * y_deviation + 0.0001f);
  }
  float covariance() const { return covariance_; }
  float normalized_correlation() const { return normalized_correlation_; }
  void Clear() { covariance_ = normalized_correlation_ = 0.f; }

 private:
  float normalized_correlation_ = 0.f;
  float covariance_ = 0.f;
};

// The largest value seen, held for a window of updates and then decaying by
// 1 % per update until a larger value arrives.
class DecayingMax {
 public:
  explicit DecayingMax(size_t window) : window_(window) {}
  void Update(float value) {
    if (counter_ >= window_ - 1) {
      maximum_ *= 0.99f;
    } else {
      ++counter_;
    }
    if (value > maximum_) {
      maximum_ = value;
      counter_ = 0;
    }
  }
  float maximum() const { return maximum_; }
  void Clear() {
    maximum_ = 0.f;
    counter_ = 0;
  }

 private:
  float maximum_ = 0.f;
  size_t counter_ = 0;
  const size_t window_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_RESIDUAL_ECHO_STATISTICS_H_
