#ifndef UA_VIDEO_PROCESS_VIDEO_EFFECT_MANAGER_H_
#define UA_VIDEO_PROCESS_VIDEO_EFFECT_MANAGER_H_

#include <memory>
#include <vector>

#include "ua/video_process/raw_video_frame.h"
#include "ua/video_process/video_effect.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// One VideoEffect per stream key (call id and camera-or-screen), made on
// demand for the sources and found for the controls. An effect is shared
// with the sources bound to it, so one that outlives its entry (a second
// source of the same key) stays valid. Its mutex guards only the entries
// and is never held while an effect's mutex is taken.
class VideoEffectManager {
 public:
  VideoEffectManager();
  VideoEffectManager(const VideoEffectManager&) = delete;
  VideoEffectManager& operator=(const VideoEffectManager&) = delete;
  ~VideoEffectManager();

  // The effect of the key, made when there is none.
  std::shared_ptr<VideoEffect> GetOrCreatEffect(const VideoStreamKey& key);
  // The first effect whose call id, screen flag and match flag equal the
  // key's; null when none.
  std::shared_ptr<VideoEffect> FindEffectIter(const VideoStreamKey& key);
  // The effect of the local stream (empty call id) of that kind; null when none.
  std::shared_ptr<VideoEffect> FindLocalEffect(bool is_screen);
  // Drops every entry of the key's call id and screen flag (the match flag
  // is not compared); 0.
  int RemoveEffect(const VideoStreamKey& key);

 private:
  struct Entry {
    VideoStreamKey key;
    std::shared_ptr<VideoEffect> effect;
  };

  std::shared_ptr<VideoEffect> FindLocked(const VideoStreamKey& key)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  std::vector<Entry> entries_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_VIDEO_PROCESS_VIDEO_EFFECT_MANAGER_H_
