#ifndef WEBRTC_VIDEO_QUALITY_THRESHOLD_H_
#define WEBRTC_VIDEO_QUALITY_THRESHOLD_H_

#include <stdint.h>

#include <memory>
#include <optional>

namespace webrtc {

// Judges a stream of measurements against a low and a high threshold over a
// sliding window: the state turns high (or low) once `fraction` of the
// window is at or above the high (at or below the low) threshold, and keeps
// its last decision in between. Not thread-safe: the owner locks.
class QualityThreshold {
 public:
  // Fatal checks: fraction > 0.5, max_measurements > 1, low < high.
  QualityThreshold(int32_t low_threshold, int32_t high_threshold, float fraction,
                   int32_t max_measurements);
  QualityThreshold(const QualityThreshold&) = delete;
  QualityThreshold& operator=(const QualityThreshold&) = delete;

  void AddMeasurement(int32_t measurement);
  // None while neither count ever reached the majority.
  std::optional<bool> IsHigh() const { return state_; }
  // The sample variance of the window; none until the window is full.
  std::optional<double> Variance() const;
  // The share of known states that were high; none with fewer than
  // `min_required_samples` known states.
  std::optional<double> HighShare(int32_t min_required_samples) const;

 private:
  const std::unique_ptr<int32_t[]> buffer_;
  const int32_t max_measurements_;
  const float fraction_;
  const int32_t low_threshold_;
  const int32_t high_threshold_;
  int32_t missing_measurements_;
  int32_t write_position_ = 0;
  std::optional<bool> state_;
  // 64 bits: ten 32-bit measurements overflow 32.
  int64_t sum_ = 0;
  int32_t low_count_ = 0;
  int32_t high_count_ = 0;
  int32_t high_states_ = 0;
  int32_t known_states_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_QUALITY_THRESHOLD_H_
