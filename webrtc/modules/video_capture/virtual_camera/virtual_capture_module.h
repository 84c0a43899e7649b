#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_CAPTURE_MODULE_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_CAPTURE_MODULE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/video_capture/video_capture_impl.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/platform_thread.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// A camera of the virtual device list: while capturing, its thread
// "VirtualCamera" writes the moving test pattern in the asked size and
// layout (I420, NV12 or NV21) at the asked rate and feeds every picture
// through IncomingFrame, as a device driver's frames would come.
// BeginCapture and EndCapture run on one thread.
class VirtualCaptureModule : public VideoCaptureImpl {
 public:
  // The largest rate the pattern is made at.
  static constexpr int kMaxFps = 60;

  // Null for a name that is not in the virtual device list.
  static rtc::scoped_refptr<VideoCaptureModule> Create(const std::string& unique_id);

  // -1 while capturing, and for a size, rate or layout the camera cannot
  // make.
  int32_t BeginCapture(const VideoCaptureCapability& capability) override;
  int32_t EndCapture() override;
  bool CaptureStarted() override;
  int32_t CaptureSettings(VideoCaptureCapability* settings) override;

 protected:
  explicit VirtualCaptureModule(const std::string& unique_id);
  ~VirtualCaptureModule() override;

 private:
  static void Run(void* self);
  void RunPump();

  rtc::Mutex mutex_;
  bool started_ RTC_GUARDED_BY(mutex_) = false;
  VideoCaptureCapability settings_ RTC_GUARDED_BY(mutex_);

  // Only the pump thread touches the picture while it runs; BeginCapture
  // sizes it before the thread starts.
  std::vector<uint8_t> picture_;
  VideoCaptureCapability pump_capability_;
  rtc::Event stop_{false, false};
  std::unique_ptr<rtc::PlatformThread> pump_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIRTUAL_CAMERA_VIRTUAL_CAPTURE_MODULE_H_
