/*
 * Drives a camera module and joins it to the frame path and the device monitor. Init picks a size
 * from the module's own list, registers the status and frame callbacks with this object as user
 * value, and reports the outcome; Start, Stop and Close forward to the module and report too.
 * Frames and status changes come back through static functions, possibly on capture threads, which
 * is why the start time and the first-frame flag are atomic. Without a module the forwarding calls
 * answer -1, 0, false or an empty list, and without a monitor events are dropped.
 */
#include "ua/device_manager/videoCapturer/video_capturer_source_proxy.h"

#include <algorithm>
#include <atomic>

#include "ua/base/device_monitor.h"
#include "ua/base/video_device_event.h"
#include "ua/device_manager/videoCapturer/captured_frame.h"
#include "ua/device_manager/videoCapturer/camera_capture_profile.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define PROXY_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "VideoCapturerSourceProxy")
#define CAPABILITY_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "VideoCapturerSourceProxy GetCapability")

namespace {

// Bounds both the list ChooseProfile keeps on the stack and the entries copied into it.
constexpr int kMaxCapabilities = 1000;
constexpr int32_t kDefaultFps = 15;
constexpr int32_t kCapabilityFps = 30;
constexpr int32_t kCapabilityType = 14;  // NV12
// Used when neither matching routine finds an entry, for instance because the module lists no
// sizes. Portrait, as the orientation step expects nothing in particular but ends there unless
// landscape is asked for.
constexpr int32_t kDefaultWidth = 720;
constexpr int32_t kDefaultHeight = 1280;

enum EventType : int32_t {
  kInitEvent = 0,
  kStartEvent = 1,
  kFailureEvent = 6,
  kStopEvent = 7,
  kCloseEvent = 8,
  kSwitchEvent = 15,
};
// Goes into the error field of a failure event and tells which step failed; the result field
// carries the module's code.
enum FailureKind : int32_t { kInitFailed = 2, kCaptureFailed = 3 };
// Values the module passes to the status callback; others are logged and otherwise ignored.
enum CaptureStatus : int32_t { kStarted = 0, kCaptureError = 1 };

// One flag for the whole process, as the first-frame line is: Start clears
// it on the SDK's thread, capture threads test and set it.
std::atomic<bool> g_first_frame_seen{false};

VideoDeviceEvent Event(int32_t type, int32_t result = 0, int32_t interval = 0, int32_t error = 0) {
  VideoDeviceEvent event;
  event.type = type;
  event.result = result;
  event.interval = interval;
  event.error = error;
  return event;
}

// The module's resolutions as capability entries; at most `max`.
int GetCapability(CameraCaptureModule* module, CaptureCapability* list, int max) {
  // Fetched once, so the count and the entries come from the same list.
  const std::vector<std::pair<int32_t, int32_t>> sizes = module->GetCapabilities();
  // The size is capped as size_t before the cast, so a huge list cannot overflow int. Two sizes
  // with a max of 1000 give a count of 2.
  const int count = std::min(static_cast<int>(std::min<size_t>(sizes.size(), kMaxCapabilities)), max);
  for (int i = 0; i < count; ++i) {
    // Frame rate and type are the same for each entry, so entries differ only in their size.
    list[i] = CaptureCapability{sizes[i].first, sizes[i].second, kCapabilityFps, kCapabilityType,
                                false};
    CAPABILITY_LOG(LS_INFO) << " supported resoultion: " << sizes[i].first << " * "
                            << sizes[i].second;
  }
  return count;
}

}  // namespace

VideoCapturerSourceProxy::VideoCapturerSourceProxy()
    : VideoCapturerSourceProxy(CreateCameraCaptureModule(false)) {}

VideoCapturerSourceProxy::VideoCapturerSourceProxy(std::unique_ptr<CameraCaptureModule> module)
    : SDKVideoSourceDispense(kCameraKind), capture_module_(std::move(module)) {
  PROXY_LOG(LS_INFO) << "VideoCapturerSourceProxy";
}

VideoCapturerSourceProxy::~VideoCapturerSourceProxy() {
  PROXY_LOG(LS_INFO) << "~VideoCapturerSourceProxy";
  if (!capture_module_) return;
  // A capture thread may be inside OnCapturedFrame: once the module has
  // taken the callbacks back none runs, and the source parts may go.
  capture_module_->SetFrameCallback(nullptr, nullptr);
  // The status callback carries this object's address too, so it has to be withdrawn before the
  // object goes.
  capture_module_->SetStatusCallback(nullptr, nullptr);
  capture_module_.reset();
}

int32_t VideoCapturerSourceProxy::Init(const CameraCaptureConfig& config) {
  // Keeps the request as it was given; later events take the camera name from it. The chosen size
  // is not written back.
  camera_config_ = config;
  if (!capture_module_) return 0;
  PROXY_LOG(LS_INFO) << "Init: Config w:" << config.width << ",h:" << config.height
                     << ",enableRenCapMode:" << config.enableRenCapMode
                     << "config.highDefPreview:" << config.highDefPreview;
  CameraCaptureConfig chosen = config;
  ChooseProfile(&chosen);
  // Registered before the module's Init, so a status raised during that call already reaches this
  // object.
  capture_module_->SetStatusCallback(&VideoCapturerSourceProxy::OnStatus, this);
  const int64_t begin = rtc::TimeMillis();
  int32_t result = capture_module_->Init(chosen);
  const int32_t interval = static_cast<int32_t>(rtc::TimeMillis() - begin);
  // The event carries the size and rate that were chosen, not the ones requested.
  VideoDeviceEvent event = Event(kInitEvent, result, interval);
  event.name = config.name;
  event.width = chosen.width;
  event.height = chosen.height;
  event.fps = chosen.fps;
  // With a monitor a failure is reported a second time as a failure event and returned as
  // kCameraNotCreated. Without one this block is skipped and the caller gets the module's own
  // code.
  if (Report(event)) {
    PROXY_LOG(LS_INFO) << "Init: device_monitor  video device event type:" << kInitEvent
                       << ",result:" << result << ",interval:" << interval
                       << ",name:" << config.name;
    if (result != 0) {
      Report(Event(kFailureEvent, result, 0, kInitFailed));
      result = kCameraNotCreated;
    } else {
      initialised_ = true;
    }
  }
  // Registered after the module's Init and whatever its result, so frames enter the frame path
  // only from here on.
  capture_module_->SetFrameCallback(&VideoCapturerSourceProxy::OnCapturedFrame, this);
  return result;
}

// Rewrites the size in place. The scale mode is asked first, the closer mode only if that finds
// nothing, and the fixed default comes last. Frame rate and orientation are settled afterwards, so
// they apply to a listed size and to the default alike.
void VideoCapturerSourceProxy::ChooseProfile(CameraCaptureConfig* config) {
  // Only the first n entries hold the module's sizes, so the matching routines have to be given n.
  CaptureCapability list[kMaxCapabilities];
  const int n = GetCapability(capture_module_.get(), list, kMaxCapabilities);
  // Both the request and the global setting have to agree. The size set here is still only a
  // request: it goes through the same matching and may end as another listed size.
  if (config->highDefPreview && webrtc::KivGlobalConfig::IsCameraCapture1080p()) {
    config->width = 1080;
    config->height = 1920;
  }
  int index = AdaptResolutionByScaleMode(list, n, config->width, config->height,
                                         config->highDefPreview);
  PROXY_LOG(LS_INFO) << "Init: find list_index by scale mode is:" << index
                     << ",w:" << config->width << ",h:" << config->height
                     << ",enableRenCapMode:" << config->enableRenCapMode
                     << "camera_config_.highDefPreview:" << config->highDefPreview;
  if (index < 0) {
    index = AdaptResolutionByCloserMode(list, n, config->width, config->height);
    PROXY_LOG(LS_INFO) << "Init: find list_index by closer mode is:" << index
                       << ",w:" << config->width << ",h:" << config->height;
  }
  // Takes the entry in the orientation it is listed in. With 1280x720 in the list, a request for
  // 720x1280 matches with its sides exchanged and becomes 1280x720 here; the swaps below restore
  // the orientation.
  if (index >= 0) {
    config->width = list[index].width;
    config->height = list[index].height;
    PROXY_LOG(LS_INFO) << "Init: find list index by w:" << config->width
                       << ",h:" << config->height;
  } else {
    config->width = kDefaultWidth;
    config->height = kDefaultHeight;
    PROXY_LOG(LS_INFO) << "Init: use defautl value w:" << kDefaultWidth << ",h:" << kDefaultHeight;
  }
  // Only 0 means unset; any other rate is passed on unchanged.
  if (config->fps == 0) config->fps = kDefaultFps;
  // Brings the size to portrait first, so the landscape swap below has a known starting point.
  // 1280x720 becomes 720x1280 and, with landscape set, 1280x720 again.
  if (config->width > config->height) {
    PROXY_LOG(LS_INFO) << "Init: reverse value w:" << config->width << ",h:" << config->height;
    std::swap(config->width, config->height);
  }
  if (config->landscape != 0) {
    std::swap(config->width, config->height);
    PROXY_LOG(LS_INFO) << "Init: list_index is  " << index << ",w:" << config->width
                       << ",h:" << config->height;
  } else {
    PROXY_LOG(LS_INFO) << "Init: reverse list_index is  " << index << ",w:" << config->width
                       << ",h:" << config->height;
  }
}

int32_t VideoCapturerSourceProxy::Start() {
  // Cleared before the module starts, otherwise an early frame could set the flag and have it
  // wiped, and a second frame would be logged as the first.
  g_first_frame_seen.store(false);
  const int64_t begin = rtc::TimeMillis();
  // Stored before the module starts, because a status callback may read it while Start is still in
  // progress.
  start_time_ms_.store(begin);
  // A missing module counts as a failed start.
  int32_t result = capture_module_ ? capture_module_->Start() : -1;
  const int32_t interval = static_cast<int32_t>(rtc::TimeMillis() - begin);
  if (Report(Event(kStartEvent, result, interval))) {
    PROXY_LOG(LS_INFO) << "Start: device_monitor video device event type:" << kStartEvent
                       << ",result:" << result << ",interval:" << interval;
    // The monitor gets the module's own code in both events; the caller gets kCameraNotStarted in
    // its place.
    if (result != 0) {
      Report(Event(kFailureEvent, result, 0, kCaptureFailed));
      result = kCameraNotStarted;
    }
  }
  PROXY_LOG(LS_INFO) << "Start end ret:" << result;
  return result;
}

// The module is stopped before the event goes out. The event is reported and 0 returned even when
// there is no module.
int32_t VideoCapturerSourceProxy::Stop() {
  PROXY_LOG(LS_INFO) << "Stop";
  if (capture_module_) capture_module_->Stop();
  VideoDeviceEvent event = Event(kStopEvent);
  event.name = camera_config_.name;
  Report(event);
  return 0;
}

int32_t VideoCapturerSourceProxy::Close() {
  if (capture_module_) capture_module_->Close();
  VideoDeviceEvent event = Event(kCloseEvent);
  event.name = camera_config_.name;
  Report(event);
  return 0;
}

bool VideoCapturerSourceProxy::IsRunning() {
  const bool running = capture_module_ && capture_module_->IsRunning();
  PROXY_LOG(LS_INFO) << "IsRunning is:" << running;
  return running;
}

// The built-in module answers 0 as well, so this value does not tell whether a module exists.
int32_t VideoCapturerSourceProxy::GetCaptureType() {
  return capture_module_ ? capture_module_->GetCaptureType() : 0;
}

int32_t VideoCapturerSourceProxy::SwitchCamera() {
  const int32_t result = capture_module_ ? capture_module_->SwitchCamera() : -1;
  VideoDeviceEvent event = Event(kSwitchEvent);
  event.name = camera_config_.name;
  Report(event);
  return result;
}

int32_t VideoCapturerSourceProxy::SetFlash(bool on) {
  return capture_module_ ? capture_module_->SetFlash(on) : -1;
}

int32_t VideoCapturerSourceProxy::SetCameraZoom(int32_t value) {
  return capture_module_ ? capture_module_->SetCameraZoom(value) : -1;
}

int32_t VideoCapturerSourceProxy::SetDeviceByName(const std::string& name) {
  return capture_module_ ? capture_module_->SetDeviceByName(name) : -1;
}

int32_t VideoCapturerSourceProxy::SetDeviceById(const std::string& id) {
  return capture_module_ ? capture_module_->SetDeviceById(id) : -1;
}

std::vector<std::pair<int32_t, int32_t>> VideoCapturerSourceProxy::GetCapabilities() {
  return capture_module_ ? capture_module_->GetCapabilities()
                         : std::vector<std::pair<int32_t, int32_t>>();
}

std::vector<int32_t> VideoCapturerSourceProxy::GetFrameRates() {
  return capture_module_ ? capture_module_->GetFrameRates() : std::vector<int32_t>();
}

// Uses the same module call with which Init registers OnCapturedFrame, so a later Init registers
// that function again.
int32_t VideoCapturerSourceProxy::SetFrameCallback(CapturedFrameCallback callback, void* user) {
  return capture_module_ ? capture_module_->SetFrameCallback(callback, user) : -1;
}

int32_t VideoCapturerSourceProxy::SetStatusCallback(CaptureStatusCallback callback, void* user) {
  return capture_module_ ? capture_module_->SetStatusCallback(callback, user) : -1;
}

// Tells whether a monitor was there to take the event. The local shared pointer keeps the monitor
// alive during the call.
bool VideoCapturerSourceProxy::Report(const VideoDeviceEvent& event) {
  std::shared_ptr<DeviceMonitor> monitor = GetDeviceMonitor();
  if (!monitor) return false;
  monitor->OnEvent(event);
  return true;
}

void VideoCapturerSourceProxy::OnStatus(int32_t status, int32_t result, void* user) {
  static_cast<VideoCapturerSourceProxy*>(user)->CaptureStatusNotify(status, result);
}

// Handles results that arrive by callback, apart from the value Start returned. A start status
// reports a further start event whose interval runs from the call to Start: begun at 1000 ms and
// notified at 1250 ms, it gives 250. An error status reports only a failure event.
void VideoCapturerSourceProxy::CaptureStatusNotify(int32_t status, int32_t result) {
  PROXY_LOG(LS_INFO) << "CaptureStatusNotify type:" << status << " result:" << result;
  if (status == kStarted) {
    const int32_t interval = static_cast<int32_t>(rtc::TimeMillis() - start_time_ms_.load());
    if (!Report(Event(kStartEvent, result, interval))) return;
    PROXY_LOG(LS_INFO) << "CaptureStatusNotify: video device event type:" << kStartEvent
                       << ",result:" << result << ",interval:" << interval;
    if (result != 0) Report(Event(kFailureEvent, result, 0, kCaptureFailed));
  } else if (status == kCaptureError) {
    if (!Report(Event(kFailureEvent, result, 0, kCaptureFailed))) return;
    PROXY_LOG(LS_INFO) << "CaptureStatusNotify: video device event type:" << kFailureEvent
                       << ",error:" << kCaptureFailed;
  }
}

void VideoCapturerSourceProxy::OnCapturedFrame(uint8_t* data, uint64_t length, int32_t width,
                                               int32_t height, const int32_t* strides,
                                               int32_t video_type, int64_t timestamp,
                                               int32_t rotation, void* user) {
  // The exchange returns the old value, so when several capture threads arrive together only one
  // of them sees false and logs.
  if (!g_first_frame_seen.exchange(true)) {
    PROXY_LOG(LS_INFO) << "on first video frame captured " << "w:" << width << ",h:" << height;
  }
  // The user value is the object Init registered, which must still exist; the destructor withdraws
  // the callback for that reason.
  static_cast<VideoCapturerSourceProxy*>(user)->DeliverFrame(
      CapturedFrame(data, length, width, height, strides, video_type, timestamp, rotation));
}
