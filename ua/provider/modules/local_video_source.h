#ifndef UA_PROVIDER_MODULES_LOCAL_VIDEO_SOURCE_H_
#define UA_PROVIDER_MODULES_LOCAL_VIDEO_SOURCE_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/provider/modules/provider_video_source.h"
#include "ua/provider/modules/source_sink_adapters.h"
#include "ua/provider/modules/video_capturer_proxy.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread.h"

// The source of the application's own video: its frames go by pointer into
// the capturer's module, which converts them, and the capturer broadcasts
// them to the sinks' adapters, chief among them the published tracks'
// capturers, all on the delivering thread. Sink changes run on the worker.
class LocalVideoSource : public ProviderVideoSource {
 public:
  // `device_id` may be null (an empty id); `worker` may be null (sink
  // changes then run on the caller's thread).
  LocalVideoSource(const char* device_id, rtc::scoped_refptr<VideoCapturerProxy> capturer,
                   bool screencast, rtc::Thread* worker);
  LocalVideoSource(const LocalVideoSource&) = delete;
  LocalVideoSource& operator=(const LocalVideoSource&) = delete;
  // Stops a running capturer on the worker and unregisters the adapters
  // still registered.
  ~LocalVideoSource() override;

  std::string GetSourceId() const override { return id_; }
  int AddOrUpdateSink(ProviderVideoSink* sink, const ProviderSinkWants& wants) override;
  int RemoveSink(ProviderVideoSink* sink) override;
  bool IsScreencast() const override { return screencast_; }
  void SetBypassTrackFilter() override {}
  int SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor) override;
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override;
  // -1 without strides, without a module (a device set-up that failed) or
  // when the module refuses the frame.
  int DeliverFrame(const uint8_t* data, uint64_t length, int32_t width, int32_t height,
                   const int32_t* strides, int32_t video_type, int64_t capture_time_ms,
                   int32_t rotation) override;

  rtc::scoped_refptr<VideoCapturerProxy> GetCapturer() const { return capturer_; }
  size_t sink_count() const { return sinks_.size(); }

 private:
  rtc::Thread* const worker_;
  const rtc::scoped_refptr<VideoCapturerProxy> capturer_;
  const std::string id_;
  const bool screencast_;
  // Read per frame, replaced from set-up: atomic access only.
  std::shared_ptr<DeviceMonitor> monitor_;
  SourceSinkAdapters sinks_;
};

#endif  // UA_PROVIDER_MODULES_LOCAL_VIDEO_SOURCE_H_
