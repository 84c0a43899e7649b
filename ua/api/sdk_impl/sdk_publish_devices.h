#ifndef UA_API_SDK_IMPL_SDK_PUBLISH_DEVICES_H_
#define UA_API_SDK_IMPL_SDK_PUBLISH_DEVICES_H_

#include <functional>

#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"
#include "ua/api/sdk_impl/sdk_camera_ctl.h"
#include "ua/api/sdk_impl/sdk_screen_ctl.h"
#include "ua/api/video_profiles/video_profiles.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class SdkStreamManager;

// The capture devices of the publish stream: the camera and the screen a
// publish request needs are opened (their sources and sinks attached to the
// publish stream), the others detached and closed. Any thread.
class SdkPublishDevices {
 public:
  // `streams` is borrowed and may be null; `destroyed` says whether the SDK
  // core is being destroyed (closing a device fails then); `events` receives
  // the devices' events.
  SdkPublishDevices(SdkStreamManager* streams, std::function<bool()> destroyed,
                    VideoDeviceEventSink* events);
  SdkPublishDevices(const SdkPublishDevices&) = delete;
  SdkPublishDevices& operator=(const SdkPublishDevices&) = delete;

  // Prepares the devices of `config`, switching off in it the tracks whose
  // device does not open: 0, or 0x01030304 when a camera opened without a
  // publish stream.
  int CheckDeviceOpened(SdkPublishConfig* config);
  // Closing the capture devices: 0, or 0x01030204 once destroyed.
  int CloseCamera();
  int CloseScreen();
  SdkCameraCtl* camera() { return &camera_; }
  SdkScreenCtl* screen() { return &screen_; }

 private:
  bool CheckOpenCamera(const VideoCaptureConfig& capture);
  VideoCaptureConfig GetPublishCaptureConfig(const SdkPublishConfig& config);
  // The camera of a publish request, opened by the camera operations.
  int OpenCamera(const VideoCaptureConfig& config);

  SdkStreamManager* const streams_;
  const std::function<bool()> destroyed_;
  SdkCameraCtl camera_;
  SdkScreenCtl screen_;
  rtc::Mutex mutex_;
  // The camera the last publish asked for.
  VideoCaptureConfig camera_config_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_SDK_PUBLISH_DEVICES_H_
