/*
 * Gives tests a buffer that reports kNative and hands out null planes, so that code which must not
 * touch pixels can be run against it.
 */
#ifndef WEBRTC_API_VIDEO_NATIVE_FRAME_BUFFER_FOR_TEST_H_
#define WEBRTC_API_VIDEO_NATIVE_FRAME_BUFFER_FOR_TEST_H_

#include "webrtc/api/video/video_frame_buffer.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

// A picture of 4x4 that is not in memory: no planes, no I420 form.
class NativeFrameBufferForTest : public VideoFrameBuffer {
 public:
  static rtc::scoped_refptr<VideoFrameBuffer> Create() {
    // RefCountedObject supplies the reference counting and the HasOneRef() that this class leaves
    // abstract; the class cannot be instantiated without it.
    return new rtc::RefCountedObject<NativeFrameBufferForTest>();
  }

  Type type() const override { return Type::kNative; }
  int width() const override { return 4; }
  int height() const override { return 4; }
  // Null stands for a failed conversion, so a caller has to test the result before using it.
  rtc::scoped_refptr<VideoFrameBuffer> ToI420() override { return nullptr; }
  int ChromaWidth() const override { return 2; }
  int ChromaHeight() const override { return 2; }
  const uint8_t* DataY() const override { return nullptr; }
  const uint8_t* DataU() const override { return nullptr; }
  const uint8_t* DataV() const override { return nullptr; }
  int StrideY() const override { return 0; }
  int StrideU() const override { return 0; }
  int StrideV() const override { return 0; }
};

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_NATIVE_FRAME_BUFFER_FOR_TEST_H_
