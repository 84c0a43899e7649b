#ifndef UA_VIDEO_PROCESS_WATERMARK_CONTROL_H_
#define UA_VIDEO_PROCESS_WATERMARK_CONTROL_H_

#include <vector>

#include "ua/video_process/effect_config.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class VideoEffectManager;

// The watermarks the application sets on its local camera and screen
// streams: validated, stored per stream (applied by the video process
// container to effects made later) and handed to the stream's local effect
// (empty call id) for the frame path to draw. Follows the local preview's
// mirror state. The control's mutex guards its records and is not held
// while an effect is changed.
class WaterMarkControl {
 public:
  explicit WaterMarkControl(VideoEffectManager* effects);
  WaterMarkControl(const WaterMarkControl&) = delete;
  WaterMarkControl& operator=(const WaterMarkControl&) = delete;
  ~WaterMarkControl();

  // 0; -1 for a rectangle out of range (nothing changes); or the image's
  // load error when the stream has an effect (the record is not stored).
  int AddWaterMark(const VideoStreamKey& key, const EffectConfig& config);
  // Removes the stream's watermark; 0 whether there was one or not.
  int ClearVideoWatermark(const VideoStreamKey& key);
  // The local preview's mirror state, for the camera's watermark and every
  // later one; 0.
  int SetLocalFlip(bool flip);
  // A copy of the stream's record; false when none.
  bool FindConfig(const VideoStreamKey& key, EffectConfig* record);

 private:
  void RemoveConfigIter(const VideoStreamKey& key) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  EffectConfig* FindLocked(const VideoStreamKey& key) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  VideoEffectManager* const effects_;
  rtc::Mutex mutex_;
  std::vector<EffectConfig> stored_ RTC_GUARDED_BY(mutex_);
  bool local_flip_ RTC_GUARDED_BY(mutex_) = false;
};

#endif  // UA_VIDEO_PROCESS_WATERMARK_CONTROL_H_
