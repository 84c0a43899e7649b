#ifndef UA_DEVICE_MANAGER_VIDEO_PROCESS_CONTROLS_H_
#define UA_DEVICE_MANAGER_VIDEO_PROCESS_CONTROLS_H_

#include <string>

// The application's observers, reached by pointer only here.
class VideoDataObserver;
class VideoTextureObserver;
class VideoDetectObserver;

// The video process container's raw frame observers: each gets every frame
// the container processes.
class VideoFrameObserverList {
 public:
  virtual ~VideoFrameObserverList() = default;
  // 0, or -1 when the observer cannot be taken.
  virtual int Add(VideoDataObserver* observer) = 0;
  virtual int Remove(VideoDataObserver* observer) = 0;
};

// A change of the beauty filter of one target (no call id and no track: the
// local default target). A texture-only change touches the texture
// observer only; the beauty settings it carries are not applied.
struct BeautyConfigUpdate {
  std::string call_id;
  std::string track_label;
  bool texture_only = false;
  bool texture_observer_on = false;
  VideoTextureObserver* texture_observer = nullptr;
  bool beauty_on = false;
  float levels[3] = {0.6f, 0.5f, 0.8f};
};

class BeautyFilterControl {
 public:
  virtual ~BeautyFilterControl() = default;
  virtual int UpdateBeautyConfig(const BeautyConfigUpdate& update) = 0;
};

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
