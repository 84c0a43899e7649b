#ifndef UA_API_SDK_IMPL_SDK_SCREEN_CTL_H_
#define UA_API_SDK_IMPL_SDK_SCREEN_CTL_H_

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "ua/base/video_device_event.h"
#include "ua/device_manager/screen_share_settings.h"
#include "ua/device_manager/videoCapturer/external_capture_module.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class SdkStreamManager;

// The SDK core's screen sharing: the screen source of the source manager
// (type 1) opened, its track "screen_share" added to the publish stream,
// closed again, and the two queries made before sharing. One module lock
// serialises all four, so a query never makes a second screen source or
// uses one that a close is deleting. Any thread.
class SdkScreenCtl {
 public:
  // `streams` is borrowed and may be null; `destroyed` says whether the SDK
  // core is destroyed; `events` receives the screen source's device events.
  SdkScreenCtl(SdkStreamManager* streams, std::function<bool()> destroyed,
               VideoDeviceEventSink* events);
  // Ends the screen source: its events go to `events`, which the source
  // must not outlive (the device manager outlives the SDK core's parts).
  ~SdkScreenCtl();
  SdkScreenCtl(const SdkScreenCtl&) = delete;
  SdkScreenCtl& operator=(const SdkScreenCtl&) = delete;

  // 0 (also when the application pushes the screen through an external
  // input); the track's result; on a running source 0 or -1 from its
  // configuration update; 0x01030204 once destroyed or without a publish
  // stream or source (a made source stays registered).
  int OpenScreen(const ScreenShareSettings& settings);
  // Stops, detaches and deletes a running screen source: 0, or 0x01030204
  // once destroyed. A stopped source stays registered.
  int CloseScreen();
  std::vector<ScreenSourceInfo> GetScreenShareSourceList(int32_t kind);
  // The size of a shareable screen or window, 0 x 0 when unknown. 0.
  int GetScreenShareSourceSize(uint64_t source_id, const std::string& title, int32_t* width,
                               int32_t* height);
  // The settings of the last OpenScreen that reached the source.
  ScreenShareSettings last_opened();

 private:
  SdkStreamManager* const streams_;
  const std::function<bool()> destroyed_;
  VideoDeviceEventSink* const events_;
  rtc::Mutex mutex_;
  ScreenShareSettings last_opened_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_SDK_SCREEN_CTL_H_
