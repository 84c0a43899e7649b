#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_LOCAL_CAPTURE_SOURCES_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_LOCAL_CAPTURE_SOURCES_H_

#include <stdint.h>

#include <string>

#include "ua/device_manager/screen_share_settings.h"
#include "ua/device_manager/video_source/sdk_video_source_dispense.h"

// What the camera capturer is opened with.
struct CameraCaptureConfig {
  std::string name;
  std::string device_id;
  int32_t camera_direction = 1;
  uint8_t option2 = 1;
  uint8_t option3 = 0;
  bool highDefPreview = true;
  int32_t option4 = 0;
  bool enableRenCapMode = false;
  int32_t fps = 15;
  int32_t width = 720;
  int32_t height = 1280;
  int32_t landscape = 1;
};

// The camera capturer proxy. This platform has no camera capture module
// yet, so the source manager never makes one (CreateLocalSource gives none);
// the interface is what the manager drives.
class VideoCapturerSourceProxy : public SDKVideoSourceDispense {
 public:
  VideoCapturerSourceProxy() : SDKVideoSourceDispense(kCameraKind) {}
  virtual int32_t Init(const CameraCaptureConfig& config) = 0;
  virtual bool IsRunning() = 0;
  virtual int32_t Stop() = 0;
  virtual int32_t Close() = 0;
};

// The screen source; like the camera, none is made on this platform yet.
class ScreenCapturerSourceProxy : public SDKVideoSourceDispense {
 public:
  ScreenCapturerSourceProxy() : SDKVideoSourceDispense(kScreenKind) {}
  virtual int32_t Init(const ScreenShareSettings& settings) = 0;
  virtual bool IsRunning() = 0;
  virtual int32_t Stop() = 0;
  virtual int32_t Close() = 0;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_LOCAL_CAPTURE_SOURCES_H_
