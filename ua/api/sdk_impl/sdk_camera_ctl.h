#ifndef UA_API_SDK_IMPL_SDK_CAMERA_CTL_H_
#define UA_API_SDK_IMPL_SDK_CAMERA_CTL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/video_device_event.h"
#include "ua/device_manager/device_manager.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class SdkPublishStream;
class SdkStreamManager;

// The SDK core's camera operations: the camera devices listed and chosen,
// the camera source of the source manager (type 0) opened, added to the
// publish stream as the camera-large and local-preview sources, closed once
// nothing consumes it, and switch, flash and zoom passed to it. One module
// lock serialises them all, the listing and the preview setting included.
// Any thread.
class SdkCameraCtl {
 public:
  // `streams` is borrowed and may be null; `destroyed` says whether the SDK
  // core is destroyed; `events` receives the camera's device events.
  SdkCameraCtl(SdkStreamManager* streams, std::function<bool()> destroyed,
               VideoDeviceEventSink* events);
  // Ends the camera, whose events go to `events`.
  ~SdkCameraCtl();
  SdkCameraCtl(const SdkCameraCtl&) = delete;
  SdkCameraCtl& operator=(const SdkCameraCtl&) = delete;

  // 0 (also when the application feeds the camera through an external
  // input, or it runs already), 0x01040104 when it cannot be made or set up
  // (it stays registered for the next try), 0x01040106 when it does not
  // start, 0x01030204 once destroyed.
  int OpenCamera(const CameraCaptureSettings& request);
  // 0 whether or not the camera closed (it stays while sinks use it);
  // 0x01030204 once destroyed or without a publish stream.
  int CloseCamera();
  bool IsCameraOpen();
  // The camera's Start result; 0x01030204 once destroyed or without camera.
  int StartVideoCapture();
  int StopVideoCapture();
  // The camera's result, 0x01030604 without camera; switching also
  // 0x01030204 once destroyed.
  int SwitchCamera();
  int SetFlash(bool on);
  int SetCameraZoom(float zoom);
  // The camera's capture type, -1 without camera.
  int GetCaptureType();
  // This platform supports neither: false, false, -1, -1.
  bool IsCameraFocusPointSupported();
  bool IsCameraExposurePointSupported();
  int SetCameraFocusPoint();
  int SetCameraExposurePoint();

  // Refreshes and answers the device list.
  std::vector<CameraDeviceInfo> EnumerateCaptureDevices();
  // 0, the camera's result, or 0x01030602 for an empty or unlisted name or
  // id or the one in use. Without a camera the choice is kept for the next.
  int SetCaptureDeviceByName(const std::string& name);
  int SetVideoCaptureDeviceById(const std::string& id);
  std::string GetCurrentVideoCapture();
  std::string GetCurrentVideoCaptureId();
  // The preview setting of the next camera made. 0.
  int EnableHighDefinitionPreview(bool on);

  // The SDK core's settings a new camera takes.
  void SetPreProcess(bool on);
  void SetIntOption(int32_t value);
  void SetVideoProfile(int32_t profile);
  // The stored camera configuration and direction.
  CameraCaptureSettings stored_config();
  int32_t camera_direction();

 private:
  // The device's name or id, by `use_id`.
  int SelectDevice(const std::string& key, bool use_id);
  std::string CurrentDevice(bool use_id);
  std::vector<CameraDeviceInfo> EnumerateLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  std::shared_ptr<SdkPublishStream> PublishStream();
  static const void* SharedContext(const CameraCaptureSettings& request);

  SdkStreamManager* const streams_;
  const std::function<bool()> destroyed_;
  VideoDeviceEventSink* const events_;
  rtc::Mutex mutex_;
  std::vector<CameraDeviceInfo> cameras_ RTC_GUARDED_BY(mutex_);
  std::string current_camera_name_ RTC_GUARDED_BY(mutex_);
  std::string current_camera_id_ RTC_GUARDED_BY(mutex_);
  int32_t camera_direction_ RTC_GUARDED_BY(mutex_) = 1;
  CameraCaptureSettings stored_ RTC_GUARDED_BY(mutex_);
  bool pre_process_ RTC_GUARDED_BY(mutex_) = false;
  int32_t int_option_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t video_profile_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // UA_API_SDK_IMPL_SDK_CAMERA_CTL_H_
