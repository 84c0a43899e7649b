/*
 * Downcasts a buffer to I420Buffer, checking type() first because static_cast verifies nothing; a
 * class reporting kI420 must therefore really be an I420Buffer.
 */
#include "webrtc/api/video/video_frame_buffer.h"

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

I420Buffer* VideoFrameBuffer::GetI420() {
  RTC_CHECK(type() == Type::kI420);
  return static_cast<I420Buffer*>(this);
}

const I420Buffer* VideoFrameBuffer::GetI420() const {
  RTC_CHECK(type() == Type::kI420);
  return static_cast<const I420Buffer*>(this);
}

}  // namespace webrtc
