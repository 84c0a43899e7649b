#ifndef UA_DEVICE_MANAGER_VIDEO_PROCESS_CONTROLS_H_
#define UA_DEVICE_MANAGER_VIDEO_PROCESS_CONTROLS_H_

#include <string>

#include "ua/video_process/beauty_filter_control.h"
#include "ua/video_process/video_frame_observer_list.h"

class VideoDetectObserver;

// A change of the external (detection) filter of one target.
struct ExternalFilterUpdate {
  std::string call_id;
  std::string track_label;
  bool detect_on = false;
  VideoDetectObserver* detect_observer = nullptr;
};

class ExternalFilterControl {
 public:
  virtual ~ExternalFilterControl() = default;
  virtual int UpdateFilter(const ExternalFilterUpdate& update) = 0;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_PROCESS_CONTROLS_H_
