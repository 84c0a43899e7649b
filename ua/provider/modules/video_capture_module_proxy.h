#ifndef UA_PROVIDER_MODULES_VIDEO_CAPTURE_MODULE_PROXY_H_
#define UA_PROVIDER_MODULES_VIDEO_CAPTURE_MODULE_PROXY_H_

#include <atomic>

#include "webrtc/modules/video_capture/video_capture_impl.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// The capture module of a provider capturer. Over a device's module it
// forwards start, stop and the capture queries to it; without one it
// answers them from its own started flag, and frames come only through
// IncomingFrame (the application's pushed frames). Frame path, rotation and
// callback registration are the base's in both cases.
class VideoCaptureModuleProxy : public webrtc::VideoCaptureImpl {
 public:
  // `inner` may be null.
  explicit VideoCaptureModuleProxy(rtc::scoped_refptr<webrtc::VideoCaptureModule> inner);

  // Without an inner module: 0 once, -1 while started.
  int32_t BeginCapture(const webrtc::VideoCaptureCapability& capability) override;
  int32_t EndCapture() override;
  bool CaptureStarted() override;
  // Without an inner module: -1, nothing written.
  int32_t CaptureSettings(webrtc::VideoCaptureCapability* settings) override;

 protected:
  ~VideoCaptureModuleProxy() override;

 private:
  const rtc::scoped_refptr<webrtc::VideoCaptureModule> inner_;
  std::atomic<bool> started_{false};
};

#endif  // UA_PROVIDER_MODULES_VIDEO_CAPTURE_MODULE_PROXY_H_
