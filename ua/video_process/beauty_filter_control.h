#ifndef UA_VIDEO_PROCESS_BEAUTY_FILTER_CONTROL_H_
#define UA_VIDEO_PROCESS_BEAUTY_FILTER_CONTROL_H_

#include <vector>

#include "ua/video_process/effect_config.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class VideoEffectManager;

// The beauty record of the local camera stream: one record for two
// switches, the built-in beauty and the video texture observer. It is kept
// while either is on, pushed into the stream's effect when there is one
// (the video process container applies it to effects made later), and
// dropped when both are off. Called by the SDK's operations, which keep
// callers apart; the control's mutex guards its records.
class BeautyFilterControl {
 public:
  explicit BeautyFilterControl(VideoEffectManager* effects);
  BeautyFilterControl(const BeautyFilterControl&) = delete;
  BeautyFilterControl& operator=(const BeautyFilterControl&) = delete;
  virtual ~BeautyFilterControl() = default;

  // Applies the record to the local camera: 0; -1 when switching off what
  // is not on, or when a stored record changed while the camera has no
  // effect yet; or the effect's answer.
  virtual int UpdateBeautyConfig(const EffectConfig& record);
  int UpdateBeautyConfigInternal(const VideoStreamKey& key, const EffectConfig& record);
  // Stores a new record; -1 when the key has one already.
  int AddBeautyFilter(const VideoStreamKey& key, const EffectConfig& record);
  // Drops the key's record; 0.
  int RemoveBeautyFilter(const VideoStreamKey& key);
  // A copy of the key's record; false when none.
  bool FindConfig(const VideoStreamKey& key, EffectConfig* record);

 private:
  EffectConfig* FindLocked(const VideoStreamKey& key) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  VideoEffectManager* const effects_;
  rtc::Mutex mutex_;
  std::vector<EffectConfig> stored_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_VIDEO_PROCESS_BEAUTY_FILTER_CONTROL_H_
