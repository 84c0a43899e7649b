#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_BASE_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_BASE_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "ua/device_manager/raw_video_frame.h"
#include "ua/device_manager/sdk_video_sink.h"
#include "ua/provider/modules/video_sink_adapter.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class DeviceMonitor;

// A size reported by a source; 0 x 0 when it has none.
struct SourceSize {
  int32_t width = 0;
  int32_t height = 0;
};

// A video source of the SDK (camera, screen, external input or remote
// track): the sinks attached to it, each behind its own sink adapter, its
// stream key, device monitor and target resolution. The source mutex guards
// all of it and is held for a whole frame's delivery, so sink changes wait
// for the frame in progress.
class SDKVideoSourceBase {
 public:
  SDKVideoSourceBase();
  SDKVideoSourceBase(const SDKVideoSourceBase&) = delete;
  SDKVideoSourceBase& operator=(const SDKVideoSourceBase&) = delete;
  virtual ~SDKVideoSourceBase();

  // 0; -1 when the sink is already attached ("AddVideoSink failed sink =")
  // or when called from this source's own frame delivery.
  virtual int AddVideoSink(const std::shared_ptr<SdkVideoSink>& sink);
  // 0, attached or not ("it's not found sink"); -1 from the source's own
  // frame delivery.
  virtual int RemoveVideoSink(const std::shared_ptr<SdkVideoSink>& sink);
  virtual int RemoveAllVideoSink();
  virtual int32_t GetSinkCount();
  virtual int SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor);
  virtual std::shared_ptr<DeviceMonitor> GetDeviceMonitor();
  // Stores the size the source adapts its frames to (0 x 0: none); 0.
  virtual int SetTargetResolution(int32_t width, int32_t height);
  // The source's frame rate; 0 for a source that does not capture.
  virtual int32_t GetFrameRate() { return 0; }
  // A screen source: the size of the screen entry {id, title}.
  virtual SourceSize GetScreenSize(uint64_t /*entry_id*/, const std::string& /*entry_title*/) {
    return SourceSize();
  }

  // Copies the key's call id, screen flag and track label; 0.
  int SetStreamInfo(const VideoStreamKey& key);
  VideoStreamKey stream_key();
  SourceSize target_resolution();

 protected:
  // Hands the frame to every attached sink's adapter in map order, with the
  // caller's thread marked as this source's frame delivery (sink changes
  // from inside it are refused, not deadlocked).
  void ForwardToSinks(const RawVideoFrame& frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  std::shared_ptr<DeviceMonitor> device_monitor_ RTC_GUARDED_BY(mutex_);
  int32_t target_width_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t target_height_ RTC_GUARDED_BY(mutex_) = 0;

 private:
  // True (after a failed debug check) when the caller is inside this
  // source's frame delivery, where the source mutex is already held.
  bool CalledFromDelivery(const char* operation);

  struct AttachedSink {
    std::shared_ptr<SdkVideoSink> sink;
    std::shared_ptr<VideoSinkAdapter> adapter;
  };

  std::atomic<std::thread::id> delivering_thread_;
  VideoStreamKey stream_key_ RTC_GUARDED_BY(mutex_);
  // By the sink's address, as the sinks are visited.
  std::map<SdkVideoSink*, AttachedSink> sinks_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_BASE_H_
