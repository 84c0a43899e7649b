#ifndef UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_PROXY_H_
#define UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_PROXY_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "ua/device_manager/sdk_video_sink.h"
#include "ua/device_manager/video_render_data_observer_proxy.h"
#include "ua/device_manager/video_sink/video_render_interface.h"
#include "ua/provider/modules/stream_track_tuple.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The view block of a display window as the application gives it.
struct ViewSettings {
  void* view = nullptr;
  // Below 1: the view takes display, frame-size and rotation changes.
  int32_t view_kind = 0;
  int64_t render_id = 0;  // identifies the view; 0 for none
  int32_t height = 0;
  int32_t width = 0;
  // A local preview's view (its renderer answers IsLocalView).
  bool local = false;
};

// The render sink of a view. Around the platform renderer (none in the
// service: then no renderer call is made) it reports the view's steps as
// device events (init 4, first rendered frame 5, failure 6, uninit 11,
// pause 12, resume 13, flip 14), counts frames on the view's monitor and,
// once an active track label is set, shows only that track's frames after
// its first one has arrived. While the A/V sync verifier is on, a remote
// view reports each colour mark when it ends to the verifier on the
// provider's signalling thread. While an RGB observer is attached, every
// frame the view gets also goes to it as RGBA pixels, converted on a looper
// of its own so that the frame thread never waits. Frames arrive on the
// delivering thread, the operations on the SDK's threads.
class VideoRenderProxy : public SdkVideoSink {
 public:
  static constexpr int32_t kInitEvent = 4;
  static constexpr int32_t kFirstFrameEvent = 5;
  static constexpr int32_t kFailureEvent = 6;
  static constexpr int32_t kUninitEvent = 11;
  static constexpr int32_t kPauseEvent = 12;
  static constexpr int32_t kResumeEvent = 13;
  static constexpr int32_t kFlipEvent = 14;

  // Over the platform's renderer.
  VideoRenderProxy();
  // Over `render` (null: none).
  explicit VideoRenderProxy(std::unique_ptr<VideoRenderInterface> render);
  // With a renderer: event 11 and its Uninit.
  ~VideoRenderProxy() override;

  int GetSinkKind() override { return kRendererKind; }
  void OnFrame(const RawVideoFrame& frame) override;
  // Through the active-label filter unless `skip_filter`; 0.
  int OnFrameWithTuple(const RawVideoFrame& frame, const StreamTrackTuple* tuple,
                       bool skip_filter);
  // The renderer's Init timed; with a monitor event 4 (and 6 when it
  // failed), arming event 5 for the first rendered frame. 0.
  virtual int32_t Init(const std::string& name, uint32_t detail, const ViewSettings& view);
  virtual int32_t Uninit();
  virtual void Pause();
  virtual void Resume();
  // Stores the view size; the renderer's answer (0 without one).
  int32_t OnChange(int32_t width, int32_t height);
  int32_t SetRotation(int32_t degrees);
  void Flip(bool flip);
  // The view drawn into; null detaches it.
  void SetDisplay(void* view);
  // 0 whatever the renderer answers.
  int32_t SetResolutionMode(int32_t mode);
  void SetRenderId(int64_t render_id);
  int64_t render_id() const { return render_id_.load(); }
  // Whether Init was given a local preview's view.
  bool IsLocalView() const { return local_view_.load(); }
  // The renderer's answer (0 without one).
  int32_t UpdateScrollView(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Passed to the renderer (if any); 0 whatever it answers. RenderFrame
  // draws `frame` without the view's bookkeeping of OnFrame.
  void SwitchBufferCallback(bool enable);
  int32_t RenderFrame(const RawVideoFrame& frame);
  int32_t AddTextureObserver(const std::string& call_id, int32_t type,
                             VideoTextureObserver* observer);
  int32_t RemoveTextureObserver(int32_t type, const std::string& call_id);
  virtual void SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor);
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override;
  // From the next frame on, the view's frames reach `observer` as RGBA
  // pixels with `call_id`, replacing an observer attached before; 0, or -1
  // for a null observer.
  int32_t AddRGBObserver(const std::string& call_id, VideoRenderDataObserver* observer);
  // Detaches the observer attached with `call_id`: 0, and it is not called
  // again once this returns; kInvalidCallId for another call id or none.
  int32_t RemoveRGBObserver(const std::string& call_id);
  // The track whose frames are shown; waits for its first frame again.
  void SetActiveTrackLabel(const std::string& label);
  std::string GetActiveTrackLabel();

 private:
  // The monitor, for the proxy's own use (the public getter logs).
  std::shared_ptr<DeviceMonitor> Monitor();
  void Report(int32_t type, int32_t result = 0, int32_t interval = 0, int32_t value = 0);

  const std::unique_ptr<VideoRenderInterface> render_;
  std::string name_;
  rtc::Mutex monitor_mutex_;
  std::shared_ptr<DeviceMonitor> device_monitor_ RTC_GUARDED_BY(monitor_mutex_);
  int32_t view_width_ = 0;
  int32_t view_height_ = 0;
  int32_t rotation_ = 0;
  std::atomic<int64_t> render_id_{0};
  std::atomic<bool> local_view_{false};
  // The RGB observer's converter. Its operations run under rgb_ops_mutex_
  // (so none ends it meanwhile) but outside rgb_mutex_, which frames take to
  // queue into it: the frame thread never waits for the application's
  // observer, whose call the converter's observer lock spans.
  rtc::Mutex rgb_ops_mutex_;
  rtc::Mutex rgb_mutex_;
  std::unique_ptr<VideoRenderDataObserverProxy> rgb_observer_ RTC_GUARDED_BY(rgb_mutex_);
  std::string rgb_call_id_ RTC_GUARDED_BY(rgb_ops_mutex_);
  rtc::Mutex label_mutex_;
  std::string active_track_label_ RTC_GUARDED_BY(label_mutex_);
  bool waiting_for_track_ RTC_GUARDED_BY(label_mutex_) = true;
  // Set by Init (SDK thread), taken by the first frame (frame thread).
  std::atomic<uint32_t> render_start_time_{0};
  // The frame thread's.
  // The verifier's side: the colour mark of the last frame and its time.
  void FollowColorMark(const RawVideoFrame& frame);
  int64_t last_mark_time_ = -1;
  int32_t last_mark_ = 0;
  bool first_frame_logged_ = false;
  bool first_frame_notified_ = false;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_RENDER_PROXY_H_
