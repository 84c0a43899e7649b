/*
 * Takes frames from the application and pushes them into the capture module of a capturer, while
 * sinks are registered through adapters bound to that same capturer. Each delivery describes the
 * buffer in a capability, sets the rotation, tells the device monitor and then hands over the
 * pointer.
 */
#include "ua/provider/modules/local_video_source.h"

#include <string.h>

#include <utility>

#include "ua/base/device_monitor.h"
#include "ua/provider/modules/worker_invoke.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/rtc_base/logging.h"

// The parameter has been moved from by the time the adapters are built, so they take the pointer
// from `capturer_`, which is declared before `sinks_`.
LocalVideoSource::LocalVideoSource(const char* device_id,
                                   rtc::scoped_refptr<VideoCapturerProxy> capturer,
                                   bool screencast, rtc::Thread* worker)
    : worker_(worker),
      capturer_(std::move(capturer)),
      id_(device_id ? device_id : ""),
      screencast_(screencast),
      sinks_(worker, capturer_.get()) {
  RTC_LOG(LS_INFO) << "LocalVideoSource::ctor";
}

LocalVideoSource::~LocalVideoSource() {
  RTC_LOG(LS_INFO) << "LocalVideoSource::~dtor";
  // The stop comes while all members still exist, because the lambda works through `this`.
  if (capturer_->IsRunning())
    InvokeOnWorker(worker_, RTC_FROM_HERE_WITH_FUNCTION("~LocalVideoSource"),
                   [this] { capturer_->Stop(); });
}

int LocalVideoSource::AddOrUpdateSink(ProviderVideoSink* sink, const ProviderSinkWants& wants) {
  sinks_.AddOrUpdate(sink, wants, StreamTrackTuple(), false);
  return 0;
}

// An unknown sink is logged and still gives 0, so callers cannot tell the two cases apart by the
// result.
int LocalVideoSource::RemoveSink(ProviderVideoSink* sink) {
  if (!sinks_.Remove(sink)) RTC_LOG(LS_WARNING) << "it's not found sink";
  return 0;
}

int LocalVideoSource::SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor) {
  // Frames may be read on another thread during the swap; the atomic store lets them see either
  // the old or the new monitor. A null monitor switches the reporting off.
  std::atomic_store(&monitor_, std::move(monitor));
  return 0;
}

std::shared_ptr<DeviceMonitor> LocalVideoSource::GetDeviceMonitor() {
  return std::atomic_load(&monitor_);
}

int LocalVideoSource::DeliverFrame(const uint8_t* data, uint64_t length, int32_t width,
                                   int32_t height, const int32_t* strides, int32_t video_type,
                                   int64_t capture_time_ms, int32_t rotation) {
  VideoCaptureModuleProxy* module = capturer_->module_proxy();
  if (!module || !strides) {
    RTC_LOG(LS_ERROR) << "LocalVideoSource::DeliverFrame refused: "
                      << (module ? "no strides" : "the capturer has no capture module");
    return -1;
  }
  webrtc::VideoCaptureCapability capability;
  capability.width = width;
  capability.height = height;
  // The copy has the size of the whole layout array, so `strides` must hold that many entries
  // whatever the video type needs.
  memcpy(capability.source_layout, strides, sizeof(capability.source_layout));
  capability.max_fps = 30;
  capability.video_type = video_type;
  // Starting from 0 gives `turn` a defined value, since the result of the conversion is not
  // checked.
  webrtc::VideoRotation turn = webrtc::kVideoRotation_0;
  webrtc::RotationDegreesToVideoRotation(rotation, &turn);
  module->SetCaptureRotation(static_cast<int32_t>(turn));
  // The local reference keeps the monitor alive through both calls even if it is replaced
  // meanwhile. Frames are counted before the module can refuse them.
  if (std::shared_ptr<DeviceMonitor> monitor = GetDeviceMonitor()) {
    monitor->SetFrameSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    monitor->OnFrame();
  }
  // Never switched off here: the capturer sets it from its sinks' wants.
  if (turn != webrtc::kVideoRotation_0) module->SetApplyRotation(true);
  return module->IncomingFrame(const_cast<uint8_t*>(data), static_cast<size_t>(length),
                               capability, capture_time_ms);
}
