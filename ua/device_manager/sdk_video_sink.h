#ifndef UA_DEVICE_MANAGER_SDK_VIDEO_SINK_H_
#define UA_DEVICE_MANAGER_SDK_VIDEO_SINK_H_

#include <memory>

#include "ua/video_process/raw_video_frame.h"
#include "ua/provider/modules/video_sink_adapter.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class DeviceMonitor;
class ProviderVideoSource;

// A video sink of the SDK (a renderer or a publish sink): attached to local
// sources, it is asked for its wants and handed frames on the source's
// frame path.
class SdkVideoSink : public SdkFrameSink {
 public:
  static constexpr int kRendererKind = 0;
  static constexpr int kPublishSinkKind = 2;
  static constexpr int kUnsetKind = -1;

  SdkVideoSink() = default;
  SdkVideoSink(const SdkVideoSink&) = delete;
  SdkVideoSink& operator=(const SdkVideoSink&) = delete;
  ~SdkVideoSink() override = default;

  // What SetWants stored; a new sink wants 0 x 0, mode 0, I420.
  SinkWants GetWants() override;
  void SetWants(const SinkWants& wants);
  // kRendererKind, kPublishSinkKind or kUnsetKind.
  virtual int GetSinkKind() { return kUnsetKind; }
  // The sink's device monitor, or null.
  virtual std::shared_ptr<DeviceMonitor> GetDeviceMonitor() = 0;
  // A publish sink's source that feeds the published track; null for others.
  virtual ProviderVideoSource* GetPublishVideoSource() {
    return nullptr;
  }

 private:
  rtc::Mutex wants_mutex_;
  SinkWants wants_ RTC_GUARDED_BY(wants_mutex_);
};

#endif  // UA_DEVICE_MANAGER_SDK_VIDEO_SINK_H_
