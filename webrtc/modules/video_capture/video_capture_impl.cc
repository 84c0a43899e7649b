/*
 * Takes raw or encoded frames from a capture source and delivers them to one registered callback.
 * A frame passes a geometry check, then either goes on as it is (H.264) or is converted to I420 in
 * a pooled buffer, and is delivered under the frame lock. Rotation is either applied to the pixels
 * during conversion or attached to the frame. Starting and stopping are left to derived classes;
 * here they only report failure.
 */
#include "webrtc/modules/video_capture/video_capture_impl.h"

#include <stdlib.h>

#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {
namespace {

// What requested_capability() returns until the first BeginCapture. Its source width stays 0, so
// it describes a request and would not pass GeometryAcceptable as a frame.
VideoCaptureCapability DefaultCapability() {
  VideoCaptureCapability capability;
  capability.width = 640;
  capability.height = 480;
  capability.max_fps = 30;
  capability.video_type = static_cast<int32_t>(VideoType::kI420);
  return capability;
}

void LogConversionFailure(int32_t video_type) {
  RTC_LOG(LS_ERROR) << "Failed to convert capture frame from type " << video_type
                    << "to I420.";
}


VideoRotation ToVideoRotation(int32_t degrees) {
  VideoRotation rotation = kVideoRotation_0;
  // An unsupported angle such as 45 stores nothing, so the initial 0 stands.
  RotationDegreesToVideoRotation(degrees, &rotation);
  return rotation;
}

}  // namespace

VideoCaptureImpl::VideoCaptureImpl(const std::string& device_unique_id)
    : device_unique_id_(device_unique_id), requested_capability_(DefaultCapability()) {}

VideoCaptureImpl::~VideoCaptureImpl() {
  DeregisterCaptureDataCallback();
}

void VideoCaptureImpl::RegisterCaptureDataCallback(
    rtc::VideoSinkInterface<VideoFrame>* callback) {
  rtc::MutexLock api_lock(&api_lock_);
  rtc::MutexLock frame_lock(&frame_lock_);
  data_callback_ = callback;
}

void VideoCaptureImpl::DeregisterCaptureDataCallback() {
  rtc::MutexLock api_lock(&api_lock_);
  // Waits for a frame in progress, so once this returns the old callback gets no further frames
  // from here.
  rtc::MutexLock frame_lock(&frame_lock_);
  data_callback_ = nullptr;
}

int32_t VideoCaptureImpl::BeginCapture(const VideoCaptureCapability& capability) {
  rtc::MutexLock lock(&api_lock_);
  // Stored even though the base refuses, so a derived class can read it back through
  // requested_capability().
  requested_capability_ = capability;
  return -1;
}

VideoCaptureCapability VideoCaptureImpl::requested_capability() const {
  rtc::MutexLock lock(&api_lock_);
  return requested_capability_;
}

const char* VideoCaptureImpl::CurrentDeviceName() const {
  // The pointer leads into a const member and stays valid as long as the module does.
  return device_unique_id_.empty() ? nullptr : device_unique_id_.c_str();
}

int32_t VideoCaptureImpl::SetCaptureRotation(int32_t degrees) {
  rtc::MutexLock api_lock(&api_lock_);
  rtc::MutexLock frame_lock(&frame_lock_);
  // Any value is accepted and reported as success; IncomingFrame treats an unsupported angle as 0.
  rotation_ = degrees;
  return 0;
}

bool VideoCaptureImpl::SetApplyRotation(bool enable) {
  apply_rotation_.store(enable, std::memory_order_relaxed);
  return true;
}

bool VideoCaptureImpl::GetApplyRotation() {
  return apply_rotation_.load(std::memory_order_relaxed);
}

bool VideoCaptureImpl::GeometryAcceptable(const uint8_t* data, size_t length,
                                          const VideoCaptureCapability& capability) {
  // Widened to 64 bits so that the absolute value of the lowest 32-bit height is still defined.
  const int64_t width = capability.width;
  const int64_t height = capability.height;
  const int64_t source_width = capability.source_width();
  const VideoType type = static_cast<VideoType>(capability.video_type);
  if (!data || width <= 0 || width > kMaxSide || height == 0 || std::llabs(height) > kMaxSide)
    return false;
  // An access unit has no bottom-up form: its picture size goes on as is.
  if (type == VideoType::kH264) return height > 0;
  // A row may be longer than the picture, never shorter, or the crop would run past its end.
  if (source_width < width || source_width > kMaxSide) return false;
  // Sizeless types are read by the converter within `length`.
  if (type == VideoType::kMJPEG) return true;
  // The length must match exactly, counting whole rows. An I420 frame of width 320, source width
  // 328 and height -240 needs 328 * 240 + 2 * 164 * 120 = 118080 bytes.
  return CalcBufferSize(type, static_cast<int>(source_width),
                        static_cast<int>(std::llabs(height))) == length;
}

int32_t VideoCaptureImpl::IncomingFrame(uint8_t* data, size_t length,
                                        const VideoCaptureCapability& capability,
                                        int64_t capture_time_ms) {
  rtc::MutexLock lock(&frame_lock_);
  rtc::tracing::ScopedTraceEvent trace(
      rtc::tracing::WebRtcTraceCategory(), "VC::IncomingFrame",
      rtc::tracing::TraceValue::Int64("capture_time", capture_time_ms));
  // The caller's description is outside input: an application's frame may
  // claim any geometry, and a wrong one would make the converter read
  // outside `data`.
  if (!GeometryAcceptable(data, length, capability)) {
    RTC_LOG(LS_ERROR) << "Wrong incoming frame length.";
    return -1;
  }
  const int width = capability.width;
  const int height = capability.height;
  const int abs_height = abs(height);
  const VideoType type = static_cast<VideoType>(capability.video_type);
  // Read once because it decides the buffer's shape, the converter's turn and the frame's tag. A
  // second read could see a new value and turn a frame twice or not at all.
  const bool apply_rotation = apply_rotation_.load(std::memory_order_relaxed);
  const VideoRotation rotation = ToVideoRotation(rotation_);

  if (type == VideoType::kH264) {
    // An access unit cannot be turned here: it keeps its rotation for the
    // consumer even when the pixels of raw frames are turned.
    VideoFrame frame(data, 0, rtc::TimeMillis(), rotation, width, height);
    // The constructor receives only the pointer and picture size, so the byte count is set
    // separately.
    frame.set_encoded_size(static_cast<int64_t>(length));
    frame.set_ntp_time_ms(capture_time_ms);
    DeliverFrameLocked(frame);
    return 0;
  }

  // The buffer has the shape of the finished picture: 640x480 turned by 90 degrees needs 480x640.
  int target_width = width;
  int target_height = abs_height;
  if (apply_rotation && (rotation == kVideoRotation_90 || rotation == kVideoRotation_270)) {
    target_width = abs_height;
    target_height = width;
  }
  // A JPEG is read before its picture's buffer is made, so that a frame
  // claiming a large size allocates nothing unless its header agrees.
  if (type == VideoType::kMJPEG &&
      !MjpegSizeIs(data, length, capability.source_width(), abs_height)) {
    LogConversionFailure(capability.video_type);
    return -1;
  }
  // Rounds up so that an odd width keeps its last chroma column: 5 gives 3.
  const int chroma_stride = (target_width + 1) / 2;
  rtc::scoped_refptr<I420Buffer> buffer = buffer_pool_.CreateBuffer(
      target_width, target_height, target_width, chroma_stride, chroma_stride);
  // The frame is dropped when the pool has no buffer to give.
  if (!buffer) {
    RTC_LOG(LS_ERROR) << "No free capture frame buffer, width: " << target_width
                      << " height: " << target_height;
    return -1;
  }
  // The height keeps its sign here, so a bottom-up image is flipped in the same pass.
  const int conversion_result =
      ConvertToI420(type, data, 0, 0, capability.source_width(), height, length,
                    apply_rotation ? rotation : kVideoRotation_0, buffer.get());
  if (conversion_result != 0) {
    LogConversionFailure(capability.video_type);
    return -1;
  }
  // Rotation travels either in the pixels or in the tag; setting both would make the consumer turn
  // the picture again.
  VideoFrame frame(buffer, 0, rtc::TimeMillis(), apply_rotation ? kVideoRotation_0 : rotation);
  frame.set_ntp_time_ms(capture_time_ms);
  DeliverFrameLocked(frame);
  return 0;
}

void VideoCaptureImpl::DeliverFrameLocked(const VideoFrame& frame) {
  // Without a callback the frame is discarded, and IncomingFrame still returns 0.
  if (data_callback_) data_callback_->OnFrame(frame);
}

}  // namespace webrtc
