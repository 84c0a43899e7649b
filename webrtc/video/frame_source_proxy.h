#ifndef WEBRTC_VIDEO_FRAME_SOURCE_PROXY_H_
#define WEBRTC_VIDEO_FRAME_SOURCE_PROXY_H_

#include <stdint.h>

#include <optional>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/video/degradation_preference.h"

namespace webrtc {

// The encoder controller's side of its frame source: the wants it asks the
// source for (fewer pixels, fewer frames) and the bitrate ladder's state.
// Every operation takes the lock and hands the source the wants it chose
// after unlocking: the source may be a track proxy that runs the call on the
// worker thread, where SetSource may be waiting for this lock (unpublishing
// while the encoder adapts to a falling bitrate deadlocked so). A scale operation that
// cannot apply returns false and changes nothing. A max pixel count or frame
// rate of INT_MAX is no limit.
class FrameSourceProxy {
 public:
  using Source = rtc::VideoSourceInterface<VideoFrame>;
  using Sink = rtc::VideoSinkInterface<VideoFrame>;

  // What a ladder step reads of the controller.
  struct LadderInput {
    int64_t now_ms = 0;
    int codec_max_framerate = 0;
    int video_quality_mode = 0;
  };

  // `controller` is the sink registered with every source; not owned.
  explicit FrameSourceProxy(Sink* controller);
  FrameSourceProxy(const FrameSourceProxy&) = delete;
  FrameSourceProxy& operator=(const FrameSourceProxy&) = delete;

  // Registers the controller with `source` (may be null) and leaves the old one.
  void SetSource(Source* source, VideoDegradationPreference preference);
  void SetWantsRotationApplied(bool rotation_applied);
  // Caps the frame rate at `fps`, at least 2, while there is a source.
  void RestrictMaxFramerate(int fps);
  // Lifts the pixel and frame-rate limits.
  void ResetPixelFpsCount();
  bool ScaleDownResolution(int pixels);
  bool ScaleDownFramerate(int fps);
  bool ScaleUpResolution(int pixels);
  bool ScaleUpFramerate(int fps);
  // The bitrate ladder's steps; false without a source.
  bool AdaptDownByBitrate(uint32_t bitrate_bps, const LadderInput& input);
  bool AdaptUpByBitrate(uint32_t bitrate_bps, const LadderInput& input);
  bool AdaptUpByBitrateCompact(uint32_t bitrate_bps, const LadderInput& input);

  // The wants as the preference lets them apply.
  rtc::VideoSinkWants GetActiveSinkWants();
  void SetLastResolution(int pixels);
  void SetConfiguredMaxFramerate(int fps);
  int configured_max_framerate();
  void SetMaxResolutionCap(int pixels);
  // Copies of the ladder's last resolution and last down-switch time.
  void GetLadderState(int* last_resolution, int64_t* last_down_switch_ms);

 private:
  // Holds the lock for one operation; on leaving, unlocks and delivers the
  // wants the operation pushed.
  class RTC_SCOPED_LOCKABLE WantsScope {
   public:
    explicit WantsScope(FrameSourceProxy* proxy) RTC_EXCLUSIVE_LOCK_FUNCTION(proxy->mutex_);
    WantsScope(const WantsScope&) = delete;
    WantsScope& operator=(const WantsScope&) = delete;
    ~WantsScope() RTC_UNLOCK_FUNCTION();

   private:
    FrameSourceProxy* const proxy_;
  };

  rtc::VideoSinkWants ActiveWants() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Keeps `wants` for the source; the operation's WantsScope delivers them.
  void PushWants(const rtc::VideoSinkWants& wants) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void Deliver(Source* source, const rtc::VideoSinkWants& wants) RTC_LOCKS_EXCLUDED(mutex_);
  int MaxPixelCount() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Frame rate and pixel limits for `resolution` at `bitrate_per_frame`.
  void ApplyLadderWants(int resolution, int bitrate_per_frame, uint32_t bitrate_bps,
                        const LadderInput& input) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  Sink* const controller_;
  rtc::VideoSinkWants wants_ RTC_GUARDED_BY(mutex_);
  VideoDegradationPreference preference_ RTC_GUARDED_BY(mutex_) = VideoDegradationPreference::kDisabled;
  Source* source_ RTC_GUARDED_BY(mutex_) = nullptr;
  std::optional<rtc::VideoSinkWants> pending_wants_ RTC_GUARDED_BY(mutex_);
  int last_resolution_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t last_down_switch_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int configured_max_framerate_ RTC_GUARDED_BY(mutex_) = 15;
  bool use_resolution_for_bitrate_ RTC_GUARDED_BY(mutex_) = true;
  int max_resolution_cap_ RTC_GUARDED_BY(mutex_) = 307200;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_FRAME_SOURCE_PROXY_H_
