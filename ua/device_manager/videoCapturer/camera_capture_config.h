#ifndef UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_CONFIG_H_
#define UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_CONFIG_H_

#include <stdint.h>

#include <string>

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
  int32_t fps = 15;  // 0: 15
  int32_t width = 720;
  int32_t height = 1280;
  // Non-zero: the module gets the chosen size with width >= height.
  int32_t landscape = 1;
};

#endif  // UA_DEVICE_MANAGER_VIDEOCAPTURER_CAMERA_CAPTURE_CONFIG_H_
