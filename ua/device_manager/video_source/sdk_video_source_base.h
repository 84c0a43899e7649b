#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_BASE_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_SDK_VIDEO_SOURCE_BASE_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "ua/video_process/raw_video_frame.h"
#include "ua/device_manager/sdk_video_sink.h"
#include "ua/provider/modules/video_sink_adapter.h"
#include "ua/video_process/video_effect.h"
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
// stream key, its video effect, device monitor and target resolution. The
// source mutex guards all of it and is held for a whole frame's delivery,
// so sink changes wait for the frame in progress. Lock order on the frame
// path: the source mutex, the observer list's, the effect's, then the
// sinks'.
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

  // Copies the key's call id, screen flag and track label and binds the
  // source to the stream's effect (once); 0.
  int SetStreamInfo(const VideoStreamKey& key);
  // A received frame: shown to the raw-frame observers as received (a
  // decoded one as its packed planes), then handed to every sink as it is
  // (no adapter conversion); 0.
  int ForwardFrame(const RawVideoFrame& frame);
  VideoStreamKey stream_key();
  SourceSize target_resolution();

 protected:
  // Hands the frame to every attached sink's adapter in map order, with the
  // caller's thread marked as this source's frame delivery (sink changes
  // from inside it are refused, not deadlocked).
  // `skip` (an adapter of this source, or null) gets nothing.
  void ForwardToSinks(const RawVideoFrame& frame, const VideoSinkAdapter* skip = nullptr)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void ForwardToSink(VideoSinkAdapter* adapter, const RawVideoFrame& frame)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Shows the frame to the raw-frame observers of the video process
  // container, when it has any.
  void ShowToObservers(const RawVideoFrame& frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The adapter of the first renderer in sink order; null when none.
  std::shared_ptr<VideoSinkAdapter> FirstRendererAdapter() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  std::shared_ptr<DeviceMonitor> device_monitor_ RTC_GUARDED_BY(mutex_);
  int32_t target_width_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t target_height_ RTC_GUARDED_BY(mutex_) = 0;
  // Owned by the effect manager too; shared, so that a source outliving
  // its key's entry keeps a valid effect.
  std::shared_ptr<VideoEffect> effect_ RTC_GUARDED_BY(mutex_);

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
