#include "webrtc/media/engine/webrtcvideocapturer.h"

#include <string>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {

const WebRtcVideoCapturer::FourccType WebRtcVideoCapturer::kSupportedFourCCs[9] = {
    {MakeFourCC('I', '4', '2', '0'), webrtc::VideoType::kI420},
    {MakeFourCC('Y', 'V', '1', '2'), webrtc::VideoType::kYV12},
    {MakeFourCC('Y', 'U', 'Y', '2'), webrtc::VideoType::kYUY2},
    {MakeFourCC('U', 'Y', 'V', 'Y'), webrtc::VideoType::kUYVY},
    {MakeFourCC('N', 'V', '1', '2'), webrtc::VideoType::kNV12},
    {MakeFourCC('N', 'V', '2', '1'), webrtc::VideoType::kNV21},
    {MakeFourCC('M', 'J', 'P', 'G'), webrtc::VideoType::kMJPEG},
    {MakeFourCC('A', 'R', 'G', 'B'), webrtc::VideoType::kARGB},
    {MakeFourCC('2', '4', 'B', 'G'), webrtc::VideoType::kRGB24},
};

namespace {

// The module's capability for a capture format; false for a FourCC the
// capturer cannot start with.
bool FormatToCapability(const VideoFormat& format, webrtc::VideoCaptureCapability* capability) {
  for (const WebRtcVideoCapturer::FourccType& entry : WebRtcVideoCapturer::kSupportedFourCCs) {
    if (entry.fourcc != format.fourcc) continue;
    *capability = webrtc::VideoCaptureCapability();
    capability->width = format.width;
    capability->height = format.height;
    capability->max_fps =
        format.interval == 0 ? 0 : static_cast<int32_t>(1000000000 / format.interval);
    capability->video_type = static_cast<int32_t>(entry.type);
    return true;
  }
  return false;
}

}  // namespace

WebRtcVideoCapturer::WebRtcVideoCapturer() = default;

WebRtcVideoCapturer::~WebRtcVideoCapturer() {
  if (started_) Stop();
}

bool WebRtcVideoCapturer::Init(const rtc::scoped_refptr<webrtc::VideoCaptureModule>& module) {
  if (module_) {
    RTC_LOG(LS_ERROR) << "The capturer is already initialized";
    return false;
  }
  if (!module) {
    RTC_LOG(LS_ERROR) << "Invalid VCM supplied";
    return false;
  }
  module_ = module;
  return true;
}

bool WebRtcVideoCapturer::GetBestCaptureFormat(const VideoFormat& desired, VideoFormat* best) {
  if (!best) return false;
  if (VideoCapturer::GetBestCaptureFormat(desired, best)) return true;
  *best = VideoFormat(desired.width, desired.height, desired.interval,
                      MakeFourCC('I', '4', '2', '0'));
  RTC_LOG(LS_INFO) << "Failed to find best capture format,"
                   << " fall back to the requested format " << best->ToString();
  return true;
}

CaptureState WebRtcVideoCapturer::Start(const VideoFormat& capture_format) {
  if (!module_) {
    RTC_LOG(LS_ERROR) << "The capturer has not been initialized";
    return CS_FAILED;
  }
  if (started_) {
    RTC_LOG(LS_ERROR) << "The capturer is already running";
    return CS_FAILED;
  }
  started_ = true;
  captured_frames_ = 0;
  SetCaptureFormat(&capture_format);

  webrtc::VideoCaptureCapability capability;
  if (!FormatToCapability(capture_format, &capability)) {
    RTC_LOG(LS_ERROR) << "Invalid capture format specified";
    ClearStart();
    return CS_FAILED;
  }
  const int64_t start_ms = rtc::TimeMillis();
  module_->RegisterCaptureDataCallback(this);
  if (module_->BeginCapture(capability) != 0) {
    RTC_LOG(LS_ERROR) << "Camera '" << id() << "' failed to start";
    module_->DeregisterCaptureDataCallback();
    ClearStart();
    return CS_FAILED;
  }
  RTC_LOG(LS_INFO) << "Camera '" << id() << "' started with format "
                   << capture_format.ToString() << ", elapsed time "
                   << rtc::TimeMillis() - start_ms << " ms";
  SetCaptureState(CS_RUNNING);
  return CS_STARTING;
}

void WebRtcVideoCapturer::Stop() {
  if (!started_) {
    RTC_LOG(LS_ERROR) << "The capturer is already stopped";
    return;
  }
  if (IsRunning()) module_->EndCapture();
  module_->DeregisterCaptureDataCallback();
  // Frames are never dropped between the module and the base.
  RTC_LOG(LS_INFO) << "Camera '" << id() << "' stopped after capturing "
                   << captured_frames_.load() << " frames and dropping " << 0 << "%";
  ClearStart();
  SetCaptureState(CS_STOPPED);
}

void WebRtcVideoCapturer::ClearStart() {
  SetCaptureFormat(nullptr);
  started_ = false;
}

bool WebRtcVideoCapturer::IsRunning() { return module_ && module_->CaptureStarted(); }

void WebRtcVideoCapturer::OnSinkWantsChanged(const rtc::VideoSinkWants& wants) {
  if (webrtc::field_trial::FindFullName("WebRTC-CVO").rfind("Disabled", 0) == 0) return;
  VideoCapturer::OnSinkWantsChanged(wants);
  if (!module_) return;
  const bool result = module_->SetApplyRotation(wants.rotation_applied);
  RTC_CHECK(result);
}

bool WebRtcVideoCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs) return false;
  fourccs->clear();
  for (const FourccType& entry : kSupportedFourCCs) fourccs->push_back(entry.fourcc);
  return true;
}

void WebRtcVideoCapturer::OnFrame(const webrtc::VideoFrame& frame) {
  if (++captured_frames_ == 1) {
    const std::optional<VideoFormat> format = GetCaptureFormat();
    RTC_LOG(LS_INFO) << "Captured frame size " << frame.width() << "x" << frame.height()
                     << ". Expected format " << (format ? format->ToString() : "");
  }
  VideoCapturer::OnFrame(frame, frame.width(), frame.height());
}

}  // namespace cricket
