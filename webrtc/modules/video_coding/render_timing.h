#ifndef WEBRTC_MODULES_VIDEO_CODING_RENDER_TIMING_H_
#define WEBRTC_MODULES_VIDEO_CODING_RENDER_TIMING_H_

#include <stdint.h>

#include <memory>

#include "webrtc/modules/video_coding/decode_time_filter.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/timestamp_extrapolator.h"

namespace webrtc {

// The seven figures of GetTimingFigures, in ms.
struct TimingFigures {
  int decode_ms = 0;
  int max_decode_ms = 0;
  int current_delay_ms = 0;
  int target_delay_ms = 0;
  int jitter_buffer_ms = 0;
  int min_playout_delay_ms = 0;
  int render_delay_ms = 0;
};

// When a received frame is decoded and rendered: the target delay is the
// jitter delay plus the 95th-percentile decode time plus the render delay,
// at least the minimum playout delay; the current delay moves toward it as
// frames come late; RTP timestamps map to render times through a timestamp
// extrapolator. A master timing owns its extrapolator, a slave shares its
// master's. Reports its histograms when destroyed. Every operation takes
// the lock.
class VCMRenderTiming {
 public:
  static constexpr int kDefaultRenderDelayMs = 10;
  static constexpr int kDefaultMaxPlayoutDelayMs = 10000;

  // `master` null: this is a master timing.
  VCMRenderTiming(Clock* clock, VCMRenderTiming* master = nullptr);
  ~VCMRenderTiming();
  VCMRenderTiming(const VCMRenderTiming&) = delete;
  VCMRenderTiming& operator=(const VCMRenderTiming&) = delete;

  // Restarts the extrapolator and the decode times; delays back to their
  // defaults except the maximum playout delay; statistics stay.
  void Reset();
  void SetRenderDelay(int render_delay_ms);
  void SetMinPlayoutDelay(int min_playout_delay_ms);
  void SetMaxPlayoutDelay(int max_playout_delay_ms);
  // A changed jitter delay; it also becomes the current delay while that is 0.
  void SetJitterDelayMs(int jitter_delay_ms);
  // Moves the current delay up by how late the frame due at `render_time_ms`
  // is, up to the target delay.
  void AdvanceCurrentDelay(int64_t render_time_ms, int64_t now_ms);
  void RecordDecodeTime(uint32_t timestamp, int64_t decode_time_ms, int64_t now_ms,
                        int64_t render_time_ms);
  // Feeds the extrapolator with a frame's arrival.
  void OnIncomingTimestamp(uint32_t timestamp, int64_t arrival_ms);
  // Now when both playout delays are 0; else the timestamp's local time
  // (now when unknown) plus the current delay within the playout limits.
  int64_t EstimateRenderTime(uint32_t timestamp, int64_t now_ms);
  // How long to wait before decoding a frame due at `render_time_ms`; >= 0.
  int64_t WaitTimeUntilDecode(int64_t render_time_ms, int64_t now_ms);
  int TargetDelay();
  // False before the first decoded frame.
  bool GetTimingFigures(TimingFigures* figures);

 private:
  int TargetDelayLocked() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int64_t RequiredDecodeTimeLocked() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void ReportHistograms() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  Clock* const clock_;
  rtc::Mutex mutex_;
  std::unique_ptr<TimestampExtrapolator> own_extrapolator_;  // Master only.
  TimestampExtrapolator* const extrapolator_;
  std::unique_ptr<VCMDecodeTimeFilter> decode_time_filter_ RTC_GUARDED_BY(mutex_);
  int render_delay_ms_ RTC_GUARDED_BY(mutex_) = kDefaultRenderDelayMs;
  int min_playout_delay_ms_ RTC_GUARDED_BY(mutex_) = 0;
  int max_playout_delay_ms_ RTC_GUARDED_BY(mutex_) = kDefaultMaxPlayoutDelayMs;
  int jitter_delay_ms_ RTC_GUARDED_BY(mutex_) = 0;
  int current_delay_ms_ RTC_GUARDED_BY(mutex_) = 0;
  int last_decode_ms_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t decoded_frames_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t delayed_frames_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t first_decoded_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t missed_deadline_sum_ms_ RTC_GUARDED_BY(mutex_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_RENDER_TIMING_H_
