#ifndef UA_DEVICE_MANAGER_VIDEO_PROCESS_CONTROLS_H_
#define UA_DEVICE_MANAGER_VIDEO_PROCESS_CONTROLS_H_

#include <string>

#include "ua/video_process/beauty_filter_control.h"
#include "ua/video_process/video_frame_observer_list.h"
#include "ua/video_process/video_frame_sample.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The application's detect observer: the camera's external filter, shown
// each local I420 frame before the other effects.
class VideoDetectObserver : public VideoExternalFilter {};

// A change of the external (detection) filter of one target.
struct ExternalFilterUpdate {
  std::string call_id;
  std::string track_label;
  bool detect_on = false;
  VideoDetectObserver* detect_observer = nullptr;
};

// Attaches the detect observer to the local camera's effect as its
// external filter, and detaches it. Called on the SDK's thread.
class ExternalFilterControl {
 public:
  virtual ~ExternalFilterControl() = default;
  // Stores the update, then: detaching removes the camera effect's filters
  // (0, also without an effect); attaching adds or updates its one filter
  // (the effect's answer), -1 when the camera has no effect yet.
  virtual int UpdateFilter(const ExternalFilterUpdate& update);
  // The last update given.
  ExternalFilterUpdate current();

 private:
  rtc::Mutex mutex_;
  ExternalFilterUpdate current_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_DEVICE_MANAGER_VIDEO_PROCESS_CONTROLS_H_
