#include "ua/device_manager/video_source/sdk_video_source_dispense.h"

#include "ua/base/device_monitor.h"
#include "webrtc/rtc_base/logging.h"

#define DISPENSE_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "SDKVideoSourceDispense")

SDKVideoSourceDispense::SDKVideoSourceDispense() : kind_(kNoKind) {}

SDKVideoSourceDispense::SDKVideoSourceDispense(int kind) : kind_(kind) {}

SDKVideoSourceDispense::~SDKVideoSourceDispense() = default;

int SDKVideoSourceDispense::DeliverFrame(const ProducedFrame& produced) {
  rtc::MutexLock lock(&mutex_);
  if (device_monitor_) {
    device_monitor_->SetFrameSize(static_cast<uint32_t>(produced.width),
                                  static_cast<uint32_t>(produced.height));
    device_monitor_->OnFrame();
  }
  RawVideoFrame frame;
  const char* problem = nullptr;
  if (!MakeRawVideoFrame(produced, &frame, &problem)) {
    if (misfit_frames_.Drop()) {
      DISPENSE_LOG(LS_ERROR) << "DeliverFrame dropped a frame: " << problem << " (type "
                             << produced.type << ", " << produced.width << "x" << produced.height
                             << ", strides " << produced.strides[0] << "/" << produced.strides[1]
                             << "/" << produced.strides[2] << ", " << produced.length
                             << " bytes); " << misfit_frames_.count() << " in this burst";
    }
    return 0;
  }
  if (const uint32_t dropped = misfit_frames_.End()) {
    DISPENSE_LOG(LS_WARNING) << "DeliverFrame dropped " << dropped << " frames before this one";
  }
  ForwardToSinks(frame);
  return 0;
}

void SDKVideoSourceDispense::SetExternalInputSource(bool external_source, int32_t adapt_mode) {
  DISPENSE_LOG(LS_INFO) << "SetExternalInputSource external_source = " << external_source
                        << " adapt_mode = " << adapt_mode;
  // Under the source mutex: frames read both while they flow.
  rtc::MutexLock lock(&mutex_);
  external_source_ = external_source;
  adapt_mode_ = adapt_mode;
}

bool SDKVideoSourceDispense::external_source() {
  rtc::MutexLock lock(&mutex_);
  return external_source_;
}

int32_t SDKVideoSourceDispense::adapt_mode() {
  rtc::MutexLock lock(&mutex_);
  return adapt_mode_;
}
