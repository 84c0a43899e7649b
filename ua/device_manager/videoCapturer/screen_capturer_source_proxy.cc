/*
 * Forwards screen-share control calls to a capture module and turns the lifecycle steps into
 * device events. Init creates a module if none was given and registers a static callback with this
 * object as its user value; frames then come back through that callback, are packed into one
 * record and go to DeliverFrame of the base class. Init and Start are timed and report their
 * result, while Stop and Close report a plain event. Events are dropped when no monitor is set.
 */
#include "ua/device_manager/videoCapturer/screen_capturer_source_proxy.h"

#include "ua/base/device_monitor.h"
#include "ua/base/video_device_event.h"
#include "ua/device_manager/videoCapturer/captured_frame.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define SCREEN_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "ScreenCapturerSourceProxy")

namespace {

enum EventType : int32_t {
  kInitEvent = 2,
  kStartEvent = 3,
  kFailureEvent = 6,
  kStopEvent = 9,
  kCloseEvent = 10,
};
// Travels in the error field of the failure event, whether Init or Start failed.
constexpr int32_t kScreenFailed = 4;

VideoDeviceEvent Event(int32_t type, int32_t result, int32_t interval, int32_t error) {
  VideoDeviceEvent event;
  event.type = type;
  event.result = result;
  event.interval = interval;
  event.error = error;
  return event;
}

}  // namespace

ScreenCapturerSourceProxy::ScreenCapturerSourceProxy(std::unique_ptr<ExternalCaptureModule> module)
    : SDKVideoSourceDispense(kScreenKind), module_(std::move(module)) {}

// The callback goes first because it carries this object's address, which must not be used once
// destruction goes on to the base class.
ScreenCapturerSourceProxy::~ScreenCapturerSourceProxy() {
  if (!module_) return;
  module_->SetFrameCallback(nullptr, nullptr);
  module_->Close();
  module_.reset();
}

// A module whose own Init fails still makes this return true; the failure shows only in the
// reported events.
bool ScreenCapturerSourceProxy::Init(const ScreenShareSettings& settings) {
  const int64_t begin = rtc::TimeMillis();
  if (!module_) module_ = CreateExternalCaptureModule();
  int32_t result = -1;
  if (module_) {
    // Maps true to 0 and false to -1, the form in which events carry a result.
    result = (module_->Init(settings) ? 1 : 0) - 1;
    module_->SetFrameCallback(&ScreenCapturerSourceProxy::OnCapturedFrame, this);
  }
  ReportStep(kInitEvent, result, static_cast<int32_t>(rtc::TimeMillis() - begin));
  return module_ != nullptr;
}

void ScreenCapturerSourceProxy::Close() {
  if (!module_) return;
  module_->Close();
  Report(Event(kCloseEvent, 0, 0, 0));
}

bool ScreenCapturerSourceProxy::Start() {
  if (!module_) return false;
  const int64_t begin = rtc::TimeMillis();
  const bool started = module_->Start();
  ReportStep(kStartEvent, (started ? 1 : 0) - 1, static_cast<int32_t>(rtc::TimeMillis() - begin));
  return started;
}

// The event goes out before the module is told to stop, the reverse of Close, where the module
// acts first.
bool ScreenCapturerSourceProxy::Stop() {
  if (!module_) return false;
  Report(Event(kStopEvent, 0, 0, 0));
  return module_->Stop() != 0;  // the module's answer: 0 from the built-in one
}

bool ScreenCapturerSourceProxy::IsRunning() { return module_ && module_->IsRunning(); }

int32_t ScreenCapturerSourceProxy::GetFrameRate() { return module_ ? module_->GetFrameRate() : 0; }

// The built-in module keeps a single callback, so this replaces the one Init registered and frames
// no longer pass through OnCapturedFrame.
void ScreenCapturerSourceProxy::SetFrameCallback(CapturedFrameCallback callback) {
  if (!module_) {
    SCREEN_LOG(LS_ERROR) << "SetFrameCallback: no capture module, the callback is not registered";
    return;
  }
  module_->SetFrameCallback(callback, this);
}

bool ScreenCapturerSourceProxy::UpdateCaptureConfig(const ScreenShareSettings& settings) {
  return module_ && module_->UpdateCaptureConfig(settings);
}

SourceSize ScreenCapturerSourceProxy::GetScreenSize(uint64_t entry_id,
                                                    const std::string& entry_title) {
  SourceSize size;
  if (!module_) return size;
  ScreenSourceInfo source;
  source.source_id = static_cast<int64_t>(entry_id);
  source.title = entry_title;
  module_->GetSourceSize(source, &size.width, &size.height);
  return size;
}

std::vector<ScreenSourceInfo> ScreenCapturerSourceProxy::GetSourceList(int32_t kind) {
  return module_ ? module_->GetSourceList(kind) : std::vector<ScreenSourceInfo>();
}

// A failed start gives two events in this order: type 3 with result -1, then type 6 with result 0
// and error 4.
void ScreenCapturerSourceProxy::ReportStep(int32_t type, int32_t result, int32_t interval) {
  Report(Event(type, result, interval, 0));
  if (result != 0) Report(Event(kFailureEvent, 0, 0, kScreenFailed));
}

void ScreenCapturerSourceProxy::Report(const VideoDeviceEvent& event) {
  // The local shared pointer keeps the monitor alive for the length of the call.
  if (std::shared_ptr<DeviceMonitor> monitor = GetDeviceMonitor()) monitor->OnEvent(event);
}

void ScreenCapturerSourceProxy::OnCapturedFrame(uint8_t* data, uint64_t length, int32_t width,
                                                int32_t height, const int32_t* strides,
                                                int32_t video_type, int64_t timestamp,
                                                int32_t rotation, void* user) {
  static_cast<ScreenCapturerSourceProxy*>(user)->DeliverFrame(
      CapturedFrame(data, length, width, height, strides, video_type, timestamp, rotation));
}
