#ifndef WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_IMPL_H_
#define WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <string>

#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/modules/video_capture/video_capture.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// The base of every capture module: its frame callback, rotation settings
// and requested capability, and IncomingFrame, the one entry of raw frames.
//
// Invariants:
// 1. IncomingFrame holds frame_lock_ from start to end, so conversion and
//    delivery of a frame exclude callback and rotation changes.
// 2. Callback registration, SetCaptureRotation and destruction take
//    api_lock_ and then frame_lock_; no path takes them the other way.
// 3. SetApplyRotation takes no lock; IncomingFrame reads the flag once per
//    frame, so a change takes effect from the next frame.
// 4. Frames are converted into buffers of a pool: once it is warm the frame
//    path allocates nothing.
//
// IncomingFrame checks the caller's geometry before it reads a byte:
// width 1..16384, height non-zero and at most 16384 either way, a source
// width of at least the width (the buffer's row) and at most 16384, the
// length the type needs; an encoded access unit needs a non-null handle
// and a positive height.
class VideoCaptureImpl : public VideoCaptureModule {
 public:
  // The largest side a frame may have.
  static constexpr int kMaxSide = 16384;

  VideoCaptureImpl(const VideoCaptureImpl&) = delete;
  VideoCaptureImpl& operator=(const VideoCaptureImpl&) = delete;

  void RegisterCaptureDataCallback(rtc::VideoSinkInterface<VideoFrame>* callback) override;
  void DeregisterCaptureDataCallback() override;
  // The base stores the capability and refuses (-1).
  int32_t BeginCapture(const VideoCaptureCapability& capability) override;
  int32_t EndCapture() override { return -1; }
  const char* CurrentDeviceName() const override;
  bool CaptureStarted() override { return false; }
  int32_t CaptureSettings(VideoCaptureCapability*) override { return -1; }
  int32_t SetCaptureRotation(int32_t degrees) override;
  bool SetApplyRotation(bool enable) override;
  bool GetApplyRotation() override;
  int32_t IncomingFrame(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                        int64_t capture_time_ms) override;

  // Whether a frame so described can be read safely: the checks above,
  // shared with the other converters of outside frames.
  static bool GeometryAcceptable(const uint8_t* data, size_t length,
                                 const VideoCaptureCapability& capability);

 protected:
  // `device_unique_id` is empty for modules without a device.
  explicit VideoCaptureImpl(const std::string& device_unique_id = "");
  ~VideoCaptureImpl() override;

  VideoCaptureCapability requested_capability() const;

 private:
  void DeliverFrameLocked(const VideoFrame& frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(frame_lock_);

  const std::string device_unique_id_;

  mutable rtc::Mutex api_lock_;
  VideoCaptureCapability requested_capability_ RTC_GUARDED_BY(api_lock_);

  rtc::Mutex frame_lock_ RTC_ACQUIRED_AFTER(api_lock_);
  rtc::VideoSinkInterface<VideoFrame>* data_callback_ RTC_GUARDED_BY(frame_lock_) = nullptr;
  // Clockwise degrees; written under both locks.
  int32_t rotation_ RTC_GUARDED_BY(frame_lock_) = 0;
  I420BufferPool buffer_pool_ RTC_GUARDED_BY(frame_lock_);

  std::atomic<bool> apply_rotation_{false};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_IMPL_H_
