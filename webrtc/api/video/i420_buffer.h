#ifndef WEBRTC_API_VIDEO_I420_BUFFER_H_
#define WEBRTC_API_VIDEO_I420_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/api/video/video_frame_buffer.h"
#include "webrtc/api/video/video_rotation.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/system_wrappers/include/aligned_malloc.h"

namespace webrtc {

// Bytes of a tightly packed I420 picture: the luma plane and two chroma
// planes of ((width + 1) / 2) x ((height + 1) / 2).
inline size_t I420DataSize(int width, int height) {
  const size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
  return static_cast<size_t>(width) * static_cast<size_t>(height) + 2 * chroma;
}

// A planar YUV 4:2:0 picture in one 64-byte aligned block: Y, then U, then
// V, each row `stride` bytes. Pixels are not initialised by creation. When
// the block cannot be allocated the planes are null (only Copy tests that).
class I420Buffer : public VideoFrameBuffer {
 public:
  // Strides width, (width + 1) / 2, (width + 1) / 2.
  static rtc::scoped_refptr<I420Buffer> Create(int width, int height);
  static rtc::scoped_refptr<I420Buffer> Create(int width, int height, int stride_y,
                                               int stride_u, int stride_v);
  // A copy of the planes with the default strides; null (and an error log)
  // when the block cannot be allocated.
  static rtc::scoped_refptr<I420Buffer> Copy(int width, int height, const uint8_t* data_y,
                                             int stride_y, const uint8_t* data_u, int stride_u,
                                             const uint8_t* data_v, int stride_v);
  // `src` turned clockwise by `rotation`: the sides swap for 90 and 270.
  static rtc::scoped_refptr<I420Buffer> Rotate(const VideoFrameBuffer& src,
                                               VideoRotation rotation);
  // Y 0, U and V 128 over the whole buffer.
  static void SetBlack(I420Buffer* buffer);

  I420Buffer(const I420Buffer&) = delete;
  I420Buffer& operator=(const I420Buffer&) = delete;

  // Scales the crop_width x crop_height region of `src` at (offset_x,
  // offset_y), both rounded down to even, to this buffer's whole size (box
  // filter). A region outside `src` is a fatal check.
  void CropAndScaleFrom(const VideoFrameBuffer& src, int offset_x, int offset_y,
                        int crop_width, int crop_height);
  // The whole of `src` scaled to this buffer's size.
  void ScaleFrom(const VideoFrameBuffer& src);
  // `src` turned clockwise by `rotation` into this buffer, whose sides must
  // be those of the turned picture.
  void RotateFrom(const VideoFrameBuffer& src, VideoRotation rotation);

  Type type() const override { return Type::kI420; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  rtc::scoped_refptr<VideoFrameBuffer> ToI420() override { return this; }
  int ChromaWidth() const override { return (width_ + 1) / 2; }
  int ChromaHeight() const override { return (height_ + 1) / 2; }
  const uint8_t* DataY() const override { return data_.get(); }
  const uint8_t* DataU() const override;
  const uint8_t* DataV() const override;
  int StrideY() const override { return stride_y_; }
  int StrideU() const override { return stride_u_; }
  int StrideV() const override { return stride_v_; }

  uint8_t* MutableDataY() { return const_cast<uint8_t*>(DataY()); }
  uint8_t* MutableDataU() { return const_cast<uint8_t*>(DataU()); }
  uint8_t* MutableDataV() { return const_cast<uint8_t*>(DataV()); }

 protected:
  I420Buffer(int width, int height, int stride_y, int stride_u, int stride_v);
  ~I420Buffer() override;

 private:
  const int width_;
  const int height_;
  const int stride_y_;
  const int stride_u_;
  const int stride_v_;
  const std::unique_ptr<uint8_t, AlignedFreeDeleter> data_;
};

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_I420_BUFFER_H_
