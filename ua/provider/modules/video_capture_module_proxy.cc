#include "ua/provider/modules/video_capture_module_proxy.h"

#include <utility>

#include "webrtc/rtc_base/logging.h"

VideoCaptureModuleProxy::VideoCaptureModuleProxy(
    rtc::scoped_refptr<webrtc::VideoCaptureModule> inner)
    : inner_(std::move(inner)) {
  RTC_LOG(LS_INFO) << "VideoCaptureModuleProxy::ctor";
}

VideoCaptureModuleProxy::~VideoCaptureModuleProxy() {
  RTC_LOG(LS_INFO) << "VideoCaptureModuleProxy::~dtor";
}

int32_t VideoCaptureModuleProxy::BeginCapture(const webrtc::VideoCaptureCapability& capability) {
  if (started_.load()) return -1;
  if (inner_) return inner_->BeginCapture(capability);
  started_.store(true);
  return 0;
}

int32_t VideoCaptureModuleProxy::EndCapture() {
  started_.store(false);
  return inner_ ? inner_->EndCapture() : 0;
}

bool VideoCaptureModuleProxy::CaptureStarted() {
  return inner_ ? inner_->CaptureStarted() : started_.load();
}

int32_t VideoCaptureModuleProxy::CaptureSettings(webrtc::VideoCaptureCapability* settings) {
  return inner_ ? inner_->CaptureSettings(settings) : -1;
}
