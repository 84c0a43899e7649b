#ifndef UA_DEVICE_MANAGER_VIDEOCAPTURER_SCREEN_CAPTURER_SOURCE_PROXY_H_
#define UA_DEVICE_MANAGER_VIDEOCAPTURER_SCREEN_CAPTURER_SOURCE_PROXY_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "ua/device_manager/screen_share_settings.h"
#include "ua/device_manager/video_source/sdk_video_source_dispense.h"
#include "ua/device_manager/videoCapturer/external_capture_module.h"

struct VideoDeviceEvent;

// The screen-share source: its capture module's frames enter the frame
// path (padded to the target's aspect), its init, start, stop and close
// go to the device monitor as device events. Without a module (before
// Init) every forwarding operation answers false, 0 or an empty list.
class ScreenCapturerSourceProxy : public SDKVideoSourceDispense {
 public:
  // `module` null: Init makes the built-in one.
  explicit ScreenCapturerSourceProxy(std::unique_ptr<ExternalCaptureModule> module = nullptr);
  // Takes the frame callback back, closes and destroys the module.
  ~ScreenCapturerSourceProxy() override;

  // Whether a module exists.
  virtual bool Init(const ScreenShareSettings& settings);
  virtual void Close();
  virtual bool Start();
  virtual bool Stop();
  virtual bool IsRunning();
  int32_t GetFrameRate() override;
  // Registers `callback` with this source as its user value; without a
  // module nothing (an error line).
  void SetFrameCallback(CapturedFrameCallback callback);
  bool UpdateCaptureConfig(const ScreenShareSettings& settings);
  SourceSize GetScreenSize(uint64_t entry_id, const std::string& entry_title) override;
  std::vector<ScreenSourceInfo> GetSourceList(int32_t kind);

 private:
  static void OnCapturedFrame(uint8_t* data, uint64_t length, int32_t width, int32_t height,
                              const int32_t* strides, int32_t video_type, int64_t timestamp,
                              int32_t rotation, void* user);
  // The step's event, and on failure a second one of type 6.
  void ReportStep(int32_t type, int32_t result, int32_t interval);
  void Report(const VideoDeviceEvent& event);

  std::unique_ptr<ExternalCaptureModule> module_;
};

#endif  // UA_DEVICE_MANAGER_VIDEOCAPTURER_SCREEN_CAPTURER_SOURCE_PROXY_H_
