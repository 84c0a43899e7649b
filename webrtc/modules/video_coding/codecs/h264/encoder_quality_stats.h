#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_ENCODER_QUALITY_STATS_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_ENCODER_QUALITY_STATS_H_

#include <stdint.h>

#include "codec/api/codec_def.h"
#include "webrtc/rtc_base/mutex.h"

namespace webrtc {

// Sizes and PSNR of the frames the H.264 encoders code while the PSNR
// output mode is on, for all frames, I frames and long-term-recovery
// frames, logged at most every 5 s. Process-wide; one lock.
class EncoderQualityStats {
 public:
  static constexpr int64_t kLogIntervalMs = 5000;

  struct Sample {
    int64_t bytes = 0;
    double psnr[3] = {};  // Y, U, V
  };
  struct Totals {
    int64_t count = 0;
    int64_t bytes = 0;
    double psnr[3] = {};
  };

  static EncoderQualityStats& Get();
  // The frame's size over all NAL units and its last layer's PSNR.
  static Sample SampleOf(const wels::SWelsFrameBsInfo& info);

  void AddFrame(const Sample& sample);
  void AddIFrame(const Sample& sample);
  void AddLtrRecoveryFrame(const Sample& sample);
  // Logs the averages when kLogIntervalMs passed since the last log.
  void MaybeLog(int64_t now_ms);
  Totals all_frames() const;

 private:
  static void Add(const Sample& sample, Totals* totals);

  mutable rtc::Mutex mutex_;
  Totals all_ RTC_GUARDED_BY(mutex_);
  Totals i_frames_ RTC_GUARDED_BY(mutex_);
  Totals ltr_recovery_ RTC_GUARDED_BY(mutex_);
  int64_t last_log_ms_ RTC_GUARDED_BY(mutex_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_ENCODER_QUALITY_STATS_H_
