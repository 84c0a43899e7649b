#ifndef UA_VIDEO_PROCESS_VIDEO_PROCESS_CONTAINER_H_
#define UA_VIDEO_PROCESS_VIDEO_PROCESS_CONTAINER_H_

#include <memory>

#include "ua/video_process/beauty_filter_control.h"
#include "ua/video_process/raw_video_frame.h"
#include "ua/video_process/video_effect.h"
#include "ua/video_process/video_effect_manager.h"
#include "ua/video_process/video_frame_observer_list.h"
#include "ua/video_process/watermark_control.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The process-wide owner of the video-processing objects: the effect
// manager, the beauty and watermark controls and the raw-frame observer
// list. The SDK core creates them when it is built and destroys them when
// it goes; each accessor answers null outside that span. Members are
// handed out shared, so a frame in flight keeps what it uses.
class VideoProcessContainer {
 public:
  static VideoProcessContainer* Instance();

  VideoProcessContainer() = default;
  VideoProcessContainer(const VideoProcessContainer&) = delete;
  VideoProcessContainer& operator=(const VideoProcessContainer&) = delete;

  // Makes each absent member; repeatable.
  void Create();
  // Ends each present member; repeatable.
  void Destroy();

  std::shared_ptr<VideoEffectManager> effect_manager();
  std::shared_ptr<BeautyFilterControl> beauty_control();
  std::shared_ptr<WaterMarkControl> watermark_control();
  std::shared_ptr<VideoFrameObserverList> observer_list();

  // The key's effect with the stored beauty record and the stored, enabled
  // watermark applied; null without an effect manager.
  std::shared_ptr<VideoEffect> GetEffectForStream(const VideoStreamKey& key);

 private:
  rtc::Mutex mutex_;
  std::shared_ptr<VideoEffectManager> effect_manager_ RTC_GUARDED_BY(mutex_);
  std::shared_ptr<BeautyFilterControl> beauty_control_ RTC_GUARDED_BY(mutex_);
  std::shared_ptr<WaterMarkControl> watermark_control_ RTC_GUARDED_BY(mutex_);
  std::shared_ptr<VideoFrameObserverList> observer_list_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_VIDEO_PROCESS_VIDEO_PROCESS_CONTAINER_H_
