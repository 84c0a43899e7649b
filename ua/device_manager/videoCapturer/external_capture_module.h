#ifndef UA_DEVICE_MANAGER_VIDEOCAPTURER_EXTERNAL_CAPTURE_MODULE_H_
#define UA_DEVICE_MANAGER_VIDEOCAPTURER_EXTERNAL_CAPTURE_MODULE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "ua/device_manager/screen_share_settings.h"
#include "ua/device_manager/videoCapturer/camera_capture_module.h"

// One shareable screen or window.
struct ScreenSourceInfo {
  int64_t source_id = 0;
  std::string title;
};

// The device end of the screen source. The built-in module captures
// nothing: it keeps its running flag and its frame callback and answers
// the rest with fixed results.
class ExternalCaptureModule {
 public:
  virtual ~ExternalCaptureModule() = default;

  virtual bool Init(const ScreenShareSettings& settings) = 0;
  virtual void Close() = 0;
  virtual bool Start() = 0;
  virtual int32_t Stop() = 0;
  virtual bool IsRunning() = 0;
  virtual int32_t GetFrameRate() = 0;
  virtual void SetFrameCallback(CapturedFrameCallback callback, void* user) = 0;
  virtual bool UpdateCaptureConfig(const ScreenShareSettings& settings) = 0;
  // Width and height of a screen entry.
  virtual void GetSourceSize(const ScreenSourceInfo& source, int32_t* width, int32_t* height) = 0;
  virtual std::vector<ScreenSourceInfo> GetSourceList(int32_t kind) = 0;
};

// The built-in module (5 frames per second, no sources).
std::unique_ptr<ExternalCaptureModule> CreateExternalCaptureModule();

#endif  // UA_DEVICE_MANAGER_VIDEOCAPTURER_EXTERNAL_CAPTURE_MODULE_H_
