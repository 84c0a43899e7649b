#ifndef UA_DEVICE_MANAGER_VIDEO_RENDER_DATA_OBSERVER_PROXY_H_
#define UA_DEVICE_MANAGER_VIDEO_RENDER_DATA_OBSERVER_PROXY_H_

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/device_manager/sdk_video_sink.h"
#include "ua/device_manager/video_sink/data_observer_sink/video_render_data_observer.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/rtc_base/mutex.h"

class VideoTextureObserver;

// A display window as the SDK core's render operations take it.
struct RenderWindowConfig {
  void* window = nullptr;
  int32_t render_mode = 0;
  bool mirror = false;
  int32_t rotation = 0;  // degrees
};

// What a render data observer proxy is initialised with: the window record
// and the render name of its video source type.
struct VideoRenderConfig {
  std::string name;
  RenderWindowConfig window;
};

// A video sink that hands each frame to the application's observer as RGBA
// pixels. Frames are copied and queued (three at most) on the delivering
// thread; the looper "VideoRenderDataObserverProxy" mirrors, rotates
// (by the frame's rotation plus the proxy's) and converts the oldest and
// calls the observer, so the delivering thread never waits for either.
// Mirror and rotation changes are tasks of the looper, taking effect
// between frames. Once ClearObserver returns the observer is not called
// again.
class VideoRenderDataObserverProxy : public SdkVideoSink {
 public:
  static constexpr int kInvalidCallId = 0x01030103;
  static constexpr size_t kMaxWaiting = 3;
  // Frames with a larger side are refused ("convert video frame size error").
  static constexpr int32_t kMaxSide = 16384;

  VideoRenderDataObserverProxy();
  // Drops the queued tasks, stops and joins the looper, forgets the
  // observer (not called) and frees the waiting frames.
  ~VideoRenderDataObserverProxy() override;

  void OnFrame(const RawVideoFrame& frame) override { QueueFrame(frame); }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  // Queues a copy of an I420 frame: 0; -1 when three frames wait ("Current
  // frame size 3 , skip incoming frame") or the frame has no planes.
  int QueueFrame(const RawVideoFrame& frame);

  // 0; kInvalidCallId for a null call id, nothing changed.
  virtual int SetObserver(const char* call_id, VideoRenderDataObserver* observer);
  // Clears the observer when `call_id` is the registered one: 0, else kInvalidCallId.
  virtual int ClearObserver(const char* call_id);
  // 0 once the change is posted, for 0, 90, 180 or 270; anything else is
  // refused with -1 ("SetRotation error: ") and the rotation kept.
  virtual int SetRotation(int rotation);
  // Mirrors from the next frame when `flip` is false; true turns it off.
  virtual void Flip(bool flip);
  // Starts the looper; 0 ("VideoRGBObserverProxy init loop failed" when it
  // cannot start).
  virtual int Init(const VideoRenderConfig& config);
  // Stops the looper: frames are still queued (three) but not delivered; 0.
  virtual int Uninit();
  // The wants: width, height, adaptation mode, frame type.
  virtual void SetSinkParameters(int32_t width, int32_t height, int32_t mode, int32_t frame_type);
  // It draws nothing and holds no textures: these do nothing (0).
  int RenderFrame(const RawVideoFrame& /*frame*/) { return 0; }
  void SwitchBufferCallback(bool /*enable*/) {}
  int AddTextureObserver(const std::string& /*call_id*/, int32_t /*type*/,
                         VideoTextureObserver* /*observer*/) {
    return 0;
  }
  int RemoveTextureObserver(int32_t /*type*/, const std::string& /*call_id*/) { return 0; }

 private:
  struct Waiting {
    rtc::scoped_refptr<webrtc::I420Buffer> buffer;
    int32_t rotation = 0;
  };

  // The task "CallBackData": the oldest frame to the observer.
  void CallBackData();
  // The frame mirrored and turned by `rotation` degrees; null for a
  // rotation other than 0, 90, 180, 270 ("rotate value abnormal ").
  rtc::scoped_refptr<webrtc::I420Buffer> MirrorAndRotate(const webrtc::I420Buffer& frame,
                                                         int32_t rotation);

  // Off the looper thread, waits for the observer call in progress to end.
  void WaitForObserverCallLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(observer_mutex_);

  // The observer is called with no lock held, with the call id it was set
  // with; `observer_called_` marks the call in progress.
  rtc::Mutex observer_mutex_;
  std::condition_variable_any observer_call_ended_;
  VideoRenderDataObserver* observer_ RTC_GUARDED_BY(observer_mutex_) = nullptr;
  std::string call_id_ RTC_GUARDED_BY(observer_mutex_);
  bool observer_called_ RTC_GUARDED_BY(observer_mutex_) = false;

  rtc::Mutex frame_mutex_;
  std::deque<Waiting> frames_ RTC_GUARDED_BY(frame_mutex_);
  webrtc::I420BufferPool copies_ RTC_GUARDED_BY(frame_mutex_){kMaxWaiting + 1};

  // The looper thread's: changed by its tasks, read by CallBackData.
  bool mirror_ = false;
  int32_t rotation_ = 0;
  webrtc::I420BufferPool mirrored_{2};
  webrtc::I420BufferPool rotated_{2};
  std::vector<uint8_t> rgba_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;

  Looper looper_{"VideoRenderDataObserverProxy"};
  LooperHandle handle_;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_RENDER_DATA_OBSERVER_PROXY_H_
