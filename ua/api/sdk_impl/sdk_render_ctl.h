#ifndef UA_API_SDK_IMPL_SDK_RENDER_CTL_H_
#define UA_API_SDK_IMPL_SDK_RENDER_CTL_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ua/base/video_device_event.h"
#include "ua/device_manager/device_manager.h"
#include "ua/device_manager/video_source/sub_source/sub_source_proxy.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class MediaProviderImpl;
class SDKEventListener;
class SdkMediaStream;
class SdkStreamManager;

// A display window as the application asks for it.
struct VideoViewConfig {
  void* view = nullptr;
  // Below 1: the view takes display, frame-size and rotation changes.
  int32_t view_kind = 0;
  int64_t render_id = 0;  // unique over all windows
  int32_t width = 0;
  int32_t height = 0;
  uint8_t paused = 0;  // the add operations take the SDK's render-paused flag
  uint8_t flip = 0;
  int32_t mode = 0;       // kKeepMode leaves the render mode
  int32_t rotation = 0;   // negative: left as it is
  int32_t video_scale = 0;  // kScale4To3: a 4:3 picture
  uint8_t local_marker = 0;
};

// The scroll rectangle of one window.
struct ScrollViewRequest {
  int64_t render_id = 0;
  int32_t values[4] = {0, 0, 0, 0};
};

// The render name of a window of an SdkVideoSourceType; empty for others.
const char* GetRenderName(uint32_t type);

// The SDK core's display windows: renderers of the sink manager attached to
// the publish stream (local preview), to a subscription (remote windows)
// or to the live source (one live window), their view changes, pause and
// resume, and the first rendered frame of a window told to the SDK
// listener as OnStreamReady. One module lock serialises the operations; the
// sink manager's lock is taken inside it. Any thread.
class SdkRenderCtl {
 public:
  static constexpr int32_t kKeepMode = 99;
  static constexpr int32_t kScale4To3 = 1;

  // `streams` and `provider` are borrowed and may be null; `destroyed` says
  // whether the SDK core is destroyed; `events` receives the renderers'
  // device events and `listener` the first-frame notices until this ends.
  SdkRenderCtl(SdkStreamManager* streams, MediaProviderImpl* provider,
               std::function<bool()> destroyed, VideoDeviceEventSink* events,
               SDKEventListener* listener);
  // Stops the renderers' events and notices (the renderers live on in the
  // sink manager) and ends the live source.
  ~SdkRenderCtl();
  SdkRenderCtl(const SdkRenderCtl&) = delete;
  SdkRenderCtl& operator=(const SdkRenderCtl&) = delete;

  // 0, 0x01030204 once destroyed, 0x01030304 without publish stream,
  // 0x01030504 for a render id in use, 0x01030605 without renderer.
  int AddLocalDisplayWindow(uint32_t type, VideoViewConfig config);
  int RemoveLocalDisplayWindow(uint32_t type);
  // Also 0x01030403 without subscription, 0x01030404 before its local call
  // id; a window of the same call id and type is replaced.
  int AddRemoteDisplayWindow(const std::string& call_id, uint32_t type, VideoViewConfig config);
  // 0 (the window's entry goes with or without subscription), 0x01030101
  // for a null call id, 0x01030204 once destroyed.
  int RemoveRemoteDisplayWindow(const char* call_id, uint32_t type);
  // One live window at a time: 0, or -1 when added already / none to remove.
  int AddLiveDisplayWindow(const std::string& call_id, const std::string& stream_label,
                           const std::string& track_label, const VideoViewConfig& config);
  int RemoveLiveDisplayWindow();
  // The live window's (by its call id) or any window's (by render id) view
  // change: 0, 0x01030605 without that window, the renderer's failure, and
  // for the second 0x01030204 once destroyed or without stream manager.
  int UpdateDisplayWindow(const std::string& call_id, const VideoViewConfig& config);
  int UpdateDisplayWindow(const VideoViewConfig& config);
  // The renderer's answer, 0 when no window has the id.
  int UpdateDisplayScrollView(const ScrollViewRequest& request);
  // Stored in the global configuration; 0.
  int MuteAllRemoteVideo(bool mute);
  // Pauses or resumes every renderer; windows added while paused carry the
  // flag. 0, or 0x01030204 once destroyed.
  int PauseRender();
  int ResumeRender();

  // Under the pre-process setting local windows are kept, without view,
  // when removed.
  void SetPreProcess(bool on);

 private:
  class WindowEvents;
  struct FirstFrameNotifier;

  int SetRendersPaused(bool paused);
  // Detaches the remote window's sink from every track it was attached to.
  void RemoveRemoteSinks(SdkMediaStream* stream, uint32_t type);
  // The view changes of both UpdateDisplayWindow forms.
  int UpdateRender(VideoRenderProxy* render, const VideoViewConfig& config, bool local_flip);
  DisplayWindowConfig WindowConfig(uint32_t type, const std::string& call_id,
                                   const VideoViewConfig& config);

  SdkStreamManager* const streams_;
  MediaProviderImpl* const provider_;
  const std::function<bool()> destroyed_;
  const std::shared_ptr<WindowEvents> events_;
  rtc::Mutex mutex_;
  bool render_paused_ RTC_GUARDED_BY(mutex_) = false;
  bool pre_process_ RTC_GUARDED_BY(mutex_) = false;
  SubscribeProxy live_source_;
  bool live_window_ RTC_GUARDED_BY(mutex_) = false;
  std::map<std::string, std::shared_ptr<VideoRenderProxy>> live_windows_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_SDK_RENDER_CTL_H_
