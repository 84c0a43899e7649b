#ifndef UA_DEVICE_MANAGER_VIDEOCAPTURER_VIDEO_CAPTURER_SOURCE_PROXY_H_
#define UA_DEVICE_MANAGER_VIDEOCAPTURER_VIDEO_CAPTURER_SOURCE_PROXY_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ua/device_manager/video_source/sdk_video_source_dispense.h"
#include "ua/device_manager/videoCapturer/camera_capture_config.h"
#include "ua/device_manager/videoCapturer/camera_capture_module.h"

struct VideoDeviceEvent;

// The camera as a video source: its capture module's frames enter the
// frame path, its steps (init, start, stop, close, switch, status notices)
// go to the device monitor as device events. Init chooses the capture
// profile from the module's resolutions. The operations run on the SDK's
// thread; the module's callbacks on its capture thread.
class VideoCapturerSourceProxy : public SDKVideoSourceDispense {
 public:
  // Result of a module Init that failed, and of a module Start that failed.
  static constexpr int32_t kCameraNotCreated = 0x01040104;
  static constexpr int32_t kCameraNotStarted = 0x01040106;

  // Over the built-in camera module.
  VideoCapturerSourceProxy();
  // Over `module` (none: every operation answers as without a camera).
  explicit VideoCapturerSourceProxy(std::unique_ptr<CameraCaptureModule> module);
  // Unregisters the module's callbacks (waiting for a frame in progress)
  // before the module and the source go.
  ~VideoCapturerSourceProxy() override;

  // 0; kCameraNotCreated when the module's Init failed (reported to a
  // monitor); without a monitor the module's result.
  virtual int32_t Init(const CameraCaptureConfig& config);
  virtual int32_t Close();
  // 0, or kCameraNotStarted when the module did not start and a monitor
  // has been told; without a monitor the module's result.
  virtual int32_t Start();
  virtual int32_t Stop();
  virtual bool IsRunning();
  virtual int32_t GetCaptureType();
  virtual int32_t SwitchCamera();
  virtual int32_t SetFlash(bool on);
  virtual int32_t SetCameraZoom(int32_t value);
  virtual int32_t SetDeviceByName(const std::string& name);
  virtual int32_t SetDeviceById(const std::string& id);
  virtual std::vector<std::pair<int32_t, int32_t>> GetCapabilities();
  virtual std::vector<int32_t> GetFrameRates();
  virtual int32_t SetFrameCallback(CapturedFrameCallback callback, void* user);
  virtual int32_t SetStatusCallback(CaptureStatusCallback callback, void* user);

  // True once an Init reported to a monitor succeeded; never false again.
  bool IsInitialized() const { return initialised_; }
  // The caller's configuration of the last Init (not the chosen profile).
  const CameraCaptureConfig& camera_config() const { return camera_config_; }

 private:
  static void OnStatus(int32_t status, int32_t result, void* user);
  static void OnCapturedFrame(uint8_t* data, uint64_t length, int32_t width, int32_t height,
                              const int32_t* strides, int32_t video_type, int64_t timestamp,
                              int32_t rotation, void* user);
  void CaptureStatusNotify(int32_t status, int32_t result);
  // The chosen size for the request: the profile routines over the
  // module's resolutions, then the orientation `landscape` asks for.
  void ChooseProfile(CameraCaptureConfig* config);
  // To the monitor, when there is one; false without.
  bool Report(const VideoDeviceEvent& event);

  std::unique_ptr<CameraCaptureModule> capture_module_;
  CameraCaptureConfig camera_config_;
  // Written by Start, read by status notices on the capture thread.
  std::atomic<int64_t> start_time_ms_{0};
  bool initialised_ = false;
};

#endif  // UA_DEVICE_MANAGER_VIDEOCAPTURER_VIDEO_CAPTURER_SOURCE_PROXY_H_
