#ifndef UA_VIDEO_PROCESS_VIDEO_EFFECT_H_
#define UA_VIDEO_PROCESS_VIDEO_EFFECT_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "ua/video_process/effect_config.h"
#include "ua/video_process/video_watermark.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// What the frame path needs to know of a stream's watermark.
struct WatermarkState {
  bool present = false;
  bool visible_in_preview = false;
  bool flipped = false;
};

// The effect configurations of one video stream, applied in place to each
// of its I420 frames in list order: external filters, beauty, watermarks.
// Controls change it from the SDK's thread, the frame path runs it on the
// producer's thread; the effect mutex serialises them.
class VideoEffect {
 public:
  static constexpr int64_t kWatermarkErrorIntervalMs = 1000;

  VideoEffect();
  VideoEffect(const VideoEffect&) = delete;
  VideoEffect& operator=(const VideoEffect&) = delete;
  ~VideoEffect();

  // A copy of the first configuration of the kind; false when none.
  bool FindConfig(int32_t kind, EffectConfig* config);
  // The kinds of the configurations in application order.
  std::vector<int32_t> ConfigKinds();
  // Adds the configuration, or updates the one of its kind. 0, or the
  // watermark image's load error (the configuration is kept either way).
  int AddOrUpdate(const EffectConfig& config);
  // Updates the configuration of its kind; -1 when there is none.
  int UpdateEffect(const EffectConfig& config);
  // Removes every configuration of the kind (watermarks with their drawer); 0.
  int RemoveConfigs(int32_t kind);
  // The watermark's state for the frame path; with a `ratio` (frame side /
  // target side) its scale follows it, and a changed scale re-initialises
  // the drawer on the next drawn frame.
  WatermarkState FollowWatermark(const float* ratio);
  // The preview's mirror state: a changed flip marks the watermark dirty.
  void SetWatermarkFlip(bool flip);
  // Applies the configurations to an I420 frame in place; other frames are
  // not touched. 0.
  int ProcessFrame(const RawVideoFrame& frame, bool draw_watermark, bool preview);

 private:
  EffectConfig* Find(int32_t kind) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int UpdateLocked(const EffectConfig& config) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Loads the watermark image of `config` into the drawer (made when
  // missing); 0 or the drawer's error.
  int LoadWatermark(const EffectConfig& config) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void DrawWatermark(EffectConfig* config, const I420Planes& planes, bool preview)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void RunFilter(const EffectConfig& config, const RawVideoFrame& frame, const I420Planes& planes)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  std::vector<std::unique_ptr<EffectConfig>> configs_ RTC_GUARDED_BY(mutex_);
  std::unique_ptr<VideoWaterMarkImp> watermark_drawer_ RTC_GUARDED_BY(mutex_);
  bool watermark_error_logged_ RTC_GUARDED_BY(mutex_) = false;
  int64_t last_watermark_error_ms_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // UA_VIDEO_PROCESS_VIDEO_EFFECT_H_
