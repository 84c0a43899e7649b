#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_QUALITY_SCALER_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_QUALITY_SCALER_H_

#include <stdint.h>

#include <memory>

#include "webrtc/api/video_codec_type.h"
#include "webrtc/modules/video_coding/utility/moving_average.h"
#include "webrtc/rtc_base/rate_statistics.h"

namespace webrtc {

// Told by the quality scaler and the CPU overuse detector to step the
// resolution or frame rate.
class AdaptationObserverInterface {
 public:
  enum AdaptReason { kQuality = 0, kCpu = 1, kBandwidth = 2 };

  // True when a step up was taken.
  virtual bool AdaptUp(AdaptReason reason) = 0;
  virtual void AdaptDown(AdaptReason reason) = 0;

 protected:
  virtual ~AdaptationObserverInterface() = default;
};

// Watches the QP of the encoded frames and the frames dropped before
// encoding, and periodically asks its observer to step down when the QP is
// high or too many frames are dropped, or up when the QP is low. While the
// video quality mode flag was set at construction, a second check compares
// the encoded bitrate with the target. Created, fed and destroyed on one
// task queue, whose tasks run the checks.
class QualityScaler {
 public:
  struct QpThresholds {
    int low;
    int high;
  };
  static constexpr int64_t kSamplingPeriodMs = 2000;

  // The defaults of a codec type; {-1, -1} for types without any.
  static QpThresholds DefaultThresholds(VideoCodecType codec_type);

  // Both post their checks on the current task queue; `observer` is not
  // owned and outlives the scaler.
  QualityScaler(AdaptationObserverInterface* observer, QpThresholds thresholds);
  QualityScaler(AdaptationObserverInterface* observer, VideoCodecType codec_type);
  virtual ~QualityScaler();
  QualityScaler(const QualityScaler&) = delete;
  QualityScaler& operator=(const QualityScaler&) = delete;

  void ReportDroppedFrame();
  void ReportQP(int qp);
  void SetCurrentBitrate(uint32_t bitrate_bps);
  void ReportEncodedSize(size_t bits, int64_t time_ms);

  QpThresholds thresholds() const { return thresholds_; }
  int64_t GetSamplingPeriodMs() const;

 private:
  class CheckTask;

  void CheckQP();
  void CheckBandwidth();
  void ReportQPLow();
  void ReportQPHigh();
  void ClearSamples();

  // Shared with the posted tasks, which the queue owns: a task seeing it
  // set ends without touching the scaler.
  const std::shared_ptr<bool> stopped_;
  bool has_bandwidth_task_ = false;
  AdaptationObserverInterface* const observer_;
  const QpThresholds thresholds_;
  const int64_t sampling_period_ms_;
  bool fast_rampup_ = true;
  MovingAverage average_qp_;
  MovingAverage short_qp_;
  MovingAverage long_qp_;
  MovingAverage framedrop_percent_;
  RateStatistics encoded_rate_kbps_;
  uint32_t current_bitrate_bps_ = 0;
  uint32_t last_bitrate_bps_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_QUALITY_SCALER_H_
