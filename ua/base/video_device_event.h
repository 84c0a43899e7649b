#ifndef UA_BASE_VIDEO_DEVICE_EVENT_H_
#define UA_BASE_VIDEO_DEVICE_EVENT_H_

#include <stdint.h>

#include <string>

// One step reported by a local video device (open, start, first frame, ...).
// Unset fields are 0 or empty.
struct VideoDeviceEvent {
  int32_t type = 0;
  int32_t result = 0;
  int32_t interval = 0;  // Milliseconds.
  int32_t error = 0;
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;
  int32_t reserved1 = 0;
  int32_t reserved2 = 0;
};

// Receives the device events of the local video devices.
class VideoDeviceEventSink {
 public:
  virtual ~VideoDeviceEventSink() = default;
  virtual void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) = 0;
};

#endif  // UA_BASE_VIDEO_DEVICE_EVENT_H_
