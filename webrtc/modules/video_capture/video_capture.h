#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/modules/video_capture/video_capture_defines.h"
#include "webrtc/rtc_base/refcount.h"

namespace webrtc {

// A capture module: raw frames enter the media engine through its
// IncomingFrame, which converts them to I420 (or passes an encoded access
// unit through) and hands them to the registered callback.
class VideoCaptureModule : public rtc::RefCountInterface {
 public:
  // `callback` is borrowed until deregistered.
  virtual void RegisterCaptureDataCallback(
      rtc::VideoSinkInterface<VideoFrame>* callback) = 0;
  virtual void DeregisterCaptureDataCallback() = 0;
  // 0 when capture started with `capability`, -1 otherwise.
  virtual int32_t BeginCapture(const VideoCaptureCapability& capability) = 0;
  virtual int32_t EndCapture() = 0;
  // The device's unique name; null for modules without a device.
  virtual const char* CurrentDeviceName() const = 0;
  virtual bool CaptureStarted() = 0;
  // 0 and the capability in use, or -1.
  virtual int32_t CaptureSettings(VideoCaptureCapability* settings) = 0;
  // Clockwise degrees (0, 90, 180, 270) that turn coming frames upright.
  virtual int32_t SetCaptureRotation(int32_t degrees) = 0;
  // True: the module turns the pixels itself; false: the frames carry the
  // rotation for their consumer. Takes effect from the next frame.
  virtual bool SetApplyRotation(bool enable) = 0;
  virtual bool GetApplyRotation() = 0;
  // One frame of `length` bytes described by `capability`; 0 delivered,
  // -1 refused (with an error log).
  virtual int32_t IncomingFrame(uint8_t* data, size_t length,
                                const VideoCaptureCapability& capability,
                                int64_t capture_time_ms) = 0;

 protected:
  ~VideoCaptureModule() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_H_
