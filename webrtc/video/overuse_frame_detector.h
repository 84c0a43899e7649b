#ifndef WEBRTC_VIDEO_OVERUSE_FRAME_DETECTOR_H_
#define WEBRTC_VIDEO_OVERUSE_FRAME_DETECTOR_H_

#include <stdint.h>

#include <list>
#include <memory>
#include <optional>

#include "webrtc/modules/video_coding/utility/quality_scaler.h"

namespace webrtc {

class EncodedFrameObserver;
class SendStatisticsProxy;
class VideoFrame;

struct OveruseOptions {
  int32_t underuse_threshold_percent = 42;  // Below: adapting up allowed.
  int32_t overuse_threshold_percent = 85;   // At or above: an overuse check.
  int32_t frame_timeout_ms = 1500;          // A longer capture gap restarts.
  int32_t min_encode_samples = 120;         // Before the estimate is used.
  int32_t min_checks = 3;                   // Checks skipped at the start.
  int32_t overuse_checks_in_a_row = 2;      // Needed to adapt down.
};

struct OveruseMetrics {
  int32_t encode_usage_percent = -1;
};

// Estimates the share of the frame interval the encoder spends on a frame,
// from when the encoder controller takes a frame to when its first encoded
// image is sent on, and asks the controller to adapt down while the share
// stays high and up once it has been low long enough, backing off when the
// two follow each other closely. Lives on the controller's task queue and
// has no lock.
class OveruseFrameDetector {
 public:
  // The usage estimate; exposed for its test.
  class UsageEstimator {
   public:
    virtual ~UsageEstimator() = default;
    virtual void Reset() = 0;
    virtual void AddCaptureSample(float interval_ms) = 0;
    virtual void AddEncodeSample(float encode_ms, int64_t interval_ms) = 0;
    virtual void SetMaxFrameInterval(float max_frame_interval_ms) = 0;
    virtual int Value() = 0;
  };

  // The observers are not owned; `encode_timing_observer` and
  // `metrics_observer` may be null.
  OveruseFrameDetector(const OveruseOptions& options,
                       AdaptationObserverInterface* adaptation_observer,
                       EncodedFrameObserver* encode_timing_observer,
                       SendStatisticsProxy* metrics_observer);
  // With a given usage estimate in place of the one CreateUsageEstimator
  // makes.
  OveruseFrameDetector(const OveruseOptions& options,
                       AdaptationObserverInterface* adaptation_observer,
                       EncodedFrameObserver* encode_timing_observer,
                       SendStatisticsProxy* metrics_observer,
                       std::unique_ptr<UsageEstimator> usage);
  virtual ~OveruseFrameDetector();
  OveruseFrameDetector(const OveruseFrameDetector&) = delete;
  OveruseFrameDetector& operator=(const OveruseFrameDetector&) = delete;

  // Checks every 5000 ms on the current task queue, the first 100 ms from
  // now, until StopChecking.
  void BeginChecking();
  void StopChecking();

  // Frame rates above 30 count as 30, below 7 as 7.
  virtual void SetTargetFramerate(int framerate_fps);
  // `time_when_first_seen_us`: when the controller took the frame.
  void OnFrameCaptured(const VideoFrame& frame, int64_t time_when_first_seen_us);
  void OnFrameSent(uint32_t rtp_timestamp, int64_t time_sent_us);

  // One periodic check; the check task runs it.
  void RunOveruseCheck();

  // -1 until the first measured encode after a restart.
  int encode_usage_percent() const {
    return metrics_ ? metrics_->encode_usage_percent : -1;
  }

 private:
  class CheckTask;
  struct FrameTiming {
    int64_t frame_timestamp_us;
    uint32_t rtp_timestamp;
    int64_t capture_us;
    int64_t last_send_us;
  };

  void ResetAll(int pixel_count);
  bool IsOverusing(int usage);
  bool IsUnderusing(int usage, int64_t now_ms) const;
  int ramp_up_delay_ms() const;

  CheckTask* check_task_ = nullptr;  // Owned by its task queue.
  const OveruseOptions options_;
  AdaptationObserverInterface* const adaptation_observer_;
  EncodedFrameObserver* const encode_timing_observer_;
  SendStatisticsProxy* const metrics_observer_;
  std::optional<OveruseMetrics> metrics_;
  int64_t num_process_times_ = 0;
  int64_t last_capture_time_us_ = -1;
  int64_t last_processed_capture_time_us_ = -1;
  int num_pixels_ = 0;
  int max_framerate_ = 30;
  int64_t last_overuse_time_ms_ = -1;
  int checks_above_threshold_ = 0;
  int num_overuse_detections_ = 0;
  int64_t last_rampup_time_ms_ = -1;
  bool in_quick_rampup_ = false;
  int current_rampup_delay_ms_ = 40000;
  std::unique_ptr<UsageEstimator> usage_;
  std::list<FrameTiming> frame_timing_;
};

// The measuring estimate, or a simulated one when the field trial
// "WebRTC-ForceSimulatedOveruseIntervalMs" names three periods.
std::unique_ptr<OveruseFrameDetector::UsageEstimator> CreateUsageEstimator(
    const OveruseOptions& options);

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_OVERUSE_FRAME_DETECTOR_H_
