#ifndef UA_API_SDK_IMPL_SDK_PUBLISH_DEVICES_H_
#define UA_API_SDK_IMPL_SDK_PUBLISH_DEVICES_H_

#include <functional>

#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"
#include "ua/api/sdk_impl/modules/video_profiles.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class SdkStreamManager;

// The capture devices of the publish stream: the camera and the screen a
// publish request needs are opened (their sources and sinks attached to the
// publish stream), the others detached and closed. Any thread.
class SdkPublishDevices {
 public:
  // `streams` is borrowed and may be null; `destroyed` says whether the SDK
  // core is being destroyed (closing a device fails then).
  SdkPublishDevices(SdkStreamManager* streams, std::function<bool()> destroyed);
  SdkPublishDevices(const SdkPublishDevices&) = delete;
  SdkPublishDevices& operator=(const SdkPublishDevices&) = delete;

  // Prepares the devices of `config`, switching off in it the tracks whose
  // device does not open: 0, or 0x01030304 when a camera opened without a
  // publish stream.
  int CheckDeviceOpened(SdkPublishConfig* config);
  // Closing the capture devices: 0, or 0x01030204 once destroyed.
  int CloseCamera();
  int CloseScreen();

 private:
  bool CheckOpenCamera(const VideoCaptureConfig& capture);
  VideoCaptureConfig GetPublishCaptureConfig(const SdkPublishConfig& config);
  // Camera and screen capture; this platform has neither yet.
  int OpenCamera(const VideoCaptureConfig& config);
  int OpenScreen(const ScreenShareSettings& settings);

  SdkStreamManager* const streams_;
  const std::function<bool()> destroyed_;
  rtc::Mutex mutex_;
  // The camera the last publish asked for.
  VideoCaptureConfig camera_config_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_SDK_PUBLISH_DEVICES_H_
