/*
 * Runs a virtual camera on a thread of its own. BeginCapture checks the mode, prepares the picture
 * buffer and starts the pump, which fills the buffer, passes it to IncomingFrame and waits for the
 * next deadline. EndCapture signals the stop event and joins the thread. The pump reads its mode
 * and buffer without the lock, so neither may change while it runs.
 */
#include "webrtc/modules/video_capture/virtual_camera/virtual_capture_module.h"

#include <algorithm>

#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/modules/video_capture/virtual_camera/virtual_camera_pattern.h"
#include "webrtc/modules/video_capture/virtual_camera/virtual_device_info.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

rtc::scoped_refptr<VideoCaptureModule> VirtualCaptureModule::Create(
    const std::string& unique_id) {
  if (!VirtualDeviceInfo().IsKnownDevice(unique_id)) {
    RTC_LOG(LS_ERROR) << "No virtual camera named " << unique_id;
    return nullptr;
  }
  return new rtc::RefCountedObject<VirtualCaptureModule>(unique_id);
}

VirtualCaptureModule::VirtualCaptureModule(const std::string& unique_id)
    : VideoCaptureImpl(unique_id) {}

// The pump uses this object through a raw pointer, so it must be stopped before the members are
// destroyed.
VirtualCaptureModule::~VirtualCaptureModule() { EndCapture(); }

int32_t VirtualCaptureModule::BeginCapture(const VideoCaptureCapability& capability) {
  VideoCaptureImpl::BeginCapture(capability);
  rtc::MutexLock lock(&mutex_);
  const VideoType type = static_cast<VideoType>(capability.video_type);
  if (started_ || !VirtualCameraSupportsType(type) || capability.width <= 0 ||
      capability.width > kMaxSide || capability.height <= 0 || capability.height > kMaxSide ||
      capability.max_fps <= 0 || capability.max_fps > kMaxFps) {
    return -1;
  }
  pump_capability_ = capability;
  // The pattern has no padding between rows, so any source width from the caller is replaced.
  pump_capability_.set_source_width(capability.width);
  picture_.assign(CalcBufferSize(type, capability.width, capability.height), 0);
  settings_ = pump_capability_;
  started_ = true;
  // Cleared before the thread starts, because a leftover signal would end the pump after one
  // picture.
  stop_.Reset();
  pump_ = std::make_unique<rtc::PlatformThread>(&VirtualCaptureModule::Run, this,
                                                "VirtualCamera");
  pump_->Start();
  return 0;
}

int32_t VirtualCaptureModule::EndCapture() {
  rtc::MutexLock lock(&mutex_);
  if (!started_) return 0;
  // Wakes the pump from its wait. The join that follows happens under mutex_, so RunPump must not
  // take that lock.
  stop_.Set();
  pump_->Stop();
  pump_.reset();
  started_ = false;
  return 0;
}

bool VirtualCaptureModule::CaptureStarted() {
  rtc::MutexLock lock(&mutex_);
  return started_;
}

int32_t VirtualCaptureModule::CaptureSettings(VideoCaptureCapability* settings) {
  rtc::MutexLock lock(&mutex_);
  if (!started_) return -1;
  *settings = settings_;
  return 0;
}

void VirtualCaptureModule::Run(void* self) {
  static_cast<VirtualCaptureModule*>(self)->RunPump();
}

void VirtualCaptureModule::RunPump() {
  const VideoType type = static_cast<VideoType>(pump_capability_.video_type);
  // BeginCapture has ensured a rate from 1 to 60, so the division is valid; 30 gives 33333
  // microseconds.
  const int64_t interval_us = 1000000 / pump_capability_.max_fps;
  int64_t next_us = rtc::TimeMicros();
  for (int index = 0;; ++index) {
    FillVirtualCameraFrame(index, type, pump_capability_.width, pump_capability_.height,
                           picture_.data());
    IncomingFrame(picture_.data(), picture_.size(), pump_capability_, rtc::TimeMillis());
    next_us += interval_us;
    // Deadlines advance from the start time, so delays do not add up. With 28333 microseconds left
    // the wait rounds up to 29 ms; a late pump waits 0.
    const int64_t wait_ms = std::max<int64_t>(0, (next_us - rtc::TimeMicros() + 999) / 1000);
    if (stop_.Wait(static_cast<int>(wait_ms))) return;
  }
}

}  // namespace webrtc
