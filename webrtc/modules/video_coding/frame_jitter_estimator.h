#ifndef WEBRTC_MODULES_VIDEO_CODING_FRAME_JITTER_ESTIMATOR_H_
#define WEBRTC_MODULES_VIDEO_CODING_FRAME_JITTER_ESTIMATOR_H_

#include <stdint.h>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The jitter delay a receiver must buffer, from a two-state Kalman filter
// over frame delays and frame-size changes (the delay per byte of size
// change and an offset) plus the random jitter around it. At low frame
// rates the estimate shrinks (below 5 fps it is 0) unless the field trial
// "WebRTC-ReducedJitterDelay" is "Disabled". No lock: its owner guards it.
class VCMFrameJitterEstimator {
 public:
  static constexpr int kFrameIntervals = 30;

  explicit VCMFrameJitterEstimator(Clock* clock);
  VCMFrameJitterEstimator(const VCMFrameJitterEstimator&) = delete;
  VCMFrameJitterEstimator& operator=(const VCMFrameJitterEstimator&) = delete;

  // Feeds one frame's delay in ms and size in bytes; a size of 0 is ignored.
  void AddFrameDelay(int64_t frame_delay_ms, uint32_t frame_size, bool incomplete);
  // The jitter delay in ms. The RTT term the multiplier scales never
  // applies (no NACKed frames are counted), so it does not change the result.
  int JitterEstimateMs(double rtt_multiplier);
  // Back to the state at construction; the stream jitter delay stays.
  void Reset();
  // Added to every estimate; values outside 1 .. 9999 are ignored.
  void SetStreamJitterDelay(int64_t delay_ms);

  // The frame rate of the latest updates, 0 when unknown, at most 200.
  double FrameRate() const;

 private:
  void UpdateRandomJitter(double deviation, bool incomplete);
  void UpdateKalman(double frame_delay_ms, double delta_frame_size);
  // Also becomes the previous estimate.
  double CurrentEstimate();
  bool LowRateExperimentEnabled();

  Clock* const clock_;
  double theta_[2];
  double covariance_[2][2];
  double process_noise_[2][2];
  double noise_average_;
  double noise_variance_;
  double frame_size_average_;
  double frame_size_variance_;
  double frame_size_maximum_;
  double startup_frame_size_sum_;
  int startup_frame_size_count_;
  uint32_t previous_frame_size_;
  int64_t last_update_time_us_;  // -1: none.
  double previous_estimate_;
  double filtered_jitter_estimate_;
  int alpha_count_;
  int startup_count_;
  // The latest intervals between random-jitter updates, in microseconds.
  int64_t frame_intervals_us_[kFrameIntervals];
  int frame_interval_count_;
  int frame_interval_next_;
  int64_t frame_interval_sum_us_;
  int low_rate_experiment_ = 0;  // 0 not read yet, 1 enabled, 2 disabled.
  int64_t stream_jitter_delay_ms_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_FRAME_JITTER_ESTIMATOR_H_
