/*
 * Stores an I420 picture as three planes in one aligned block and implements copying, rotating,
 * cropping and scaling through libyuv. Plane addresses are not stored but computed from the
 * strides and the height, so BlockSize, DataU and DataV have to agree on the layout. Creation
 * leaves the planes null when allocation fails, and Copy turns that into a null result. A libyuv
 * call that returns anything but 0 ends in a fatal check.
 */
#include "webrtc/api/video/i420_buffer.h"

#include <libyuv/convert.h>
#include <libyuv/planar_functions.h>
#include <libyuv/rotate.h>
#include <libyuv/scale.h>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

constexpr size_t kBufferAlignment = 64;

// The block of three planes; 0 for a negative geometry, which then
// allocates nothing.
size_t BlockSize(int height, int stride_y, int stride_u, int stride_v) {
  // Without this test a negative value would turn into a huge size_t in the products below.
  if (height < 0 || stride_y < 0 || stride_u < 0 || stride_v < 0) return 0;
  // Odd heights round up so that the last luma row has chroma too. A 3x3 picture with strides 3,
  // 2, 2 takes 3 * 3 + (2 + 2) * 2 = 17 bytes.
  const size_t chroma_height = (static_cast<size_t>(height) + 1) / 2;
  return static_cast<size_t>(stride_y) * height +
         (static_cast<size_t>(stride_u) + stride_v) * chroma_height;
}

}  // namespace

// The size follows from the strides and the height alone; the width is not compared with the
// strides, so callers have to pass strides that cover their rows.
I420Buffer::I420Buffer(int width, int height, int stride_y, int stride_u, int stride_v)
    : width_(width),
      height_(height),
      stride_y_(stride_y),
      stride_u_(stride_u),
      stride_v_(stride_v),
      data_(AlignedMalloc<uint8_t>(BlockSize(height, stride_y, stride_u, stride_v),
                                   kBufferAlignment)) {}

I420Buffer::~I420Buffer() = default;

const uint8_t* I420Buffer::DataU() const {
  if (!data_) return nullptr;
  // The cast comes before the multiplication, so the offset is computed in size_t and not in int.
  return data_.get() + static_cast<size_t>(stride_y_) * height_;
}

const uint8_t* I420Buffer::DataV() const {
  if (!data_) return nullptr;
  return DataU() + static_cast<size_t>(stride_u_) * ChromaHeight();
}

rtc::scoped_refptr<I420Buffer> I420Buffer::Create(int width, int height) {
  return Create(width, height, width, (width + 1) / 2, (width + 1) / 2);
}

rtc::scoped_refptr<I420Buffer> I420Buffer::Create(int width, int height, int stride_y,
                                                  int stride_u, int stride_v) {
  // The constructor is protected; RefCountedObject derives from the class and supplies the
  // reference count.
  return new rtc::RefCountedObject<I420Buffer>(width, height, stride_y, stride_u, stride_v);
}

rtc::scoped_refptr<I420Buffer> I420Buffer::Copy(int width, int height, const uint8_t* data_y,
                                                int stride_y, const uint8_t* data_u,
                                                int stride_u, const uint8_t* data_v,
                                                int stride_v) {
  rtc::scoped_refptr<I420Buffer> buffer = Create(width, height);
  // Create returns an object even when its block could not be allocated, so the plane is what has
  // to be tested.
  if (!buffer->DataY()) {
    RTC_LOG(LS_ERROR) << "Create buffer failed, width: " << width << " height: " << height
                      << " stride_y: " << stride_y << " stride_u: " << stride_u
                      << " stride_v: " << stride_v;
    return nullptr;
  }
  RTC_CHECK_EQ(0, libyuv::I420Copy(data_y, stride_y, data_u, stride_u, data_v, stride_v,
                                   buffer->MutableDataY(), buffer->StrideY(),
                                   buffer->MutableDataU(), buffer->StrideU(),
                                   buffer->MutableDataV(), buffer->StrideV(), width, height));
  return buffer;
}

rtc::scoped_refptr<I420Buffer> I420Buffer::Rotate(const VideoFrameBuffer& src,
                                                  VideoRotation rotation) {
  const bool swap = rotation == kVideoRotation_90 || rotation == kVideoRotation_270;
  rtc::scoped_refptr<I420Buffer> buffer =
      swap ? Create(src.height(), src.width()) : Create(src.width(), src.height());
  buffer->RotateFrom(src, rotation);
  return buffer;
}

void I420Buffer::RotateFrom(const VideoFrameBuffer& src, VideoRotation rotation) {
  RTC_CHECK(src.DataY());
  RTC_CHECK(src.DataU());
  RTC_CHECK(src.DataV());
  const bool swap = rotation == kVideoRotation_90 || rotation == kVideoRotation_270;
  // The buffer has to match the turned picture: a 640x360 source turned by 90 needs a 360x640
  // buffer.
  RTC_CHECK_EQ(width(), swap ? src.height() : src.width());
  RTC_CHECK_EQ(height(), swap ? src.width() : src.height());
  // libyuv takes the size of the source before the turn. The cast relies on VideoRotation having
  // the same numeric values as libyuv's RotationMode.
  RTC_CHECK_EQ(0, libyuv::I420Rotate(src.DataY(), src.StrideY(), src.DataU(), src.StrideU(),
                                     src.DataV(), src.StrideV(), MutableDataY(), StrideY(),
                                     MutableDataU(), StrideU(), MutableDataV(), StrideV(),
                                     src.width(), src.height(),
                                     static_cast<libyuv::RotationMode>(rotation)));
}

void I420Buffer::SetBlack(I420Buffer* buffer) {
  RTC_CHECK_EQ(0, libyuv::I420Rect(buffer->MutableDataY(), buffer->StrideY(),
                                   buffer->MutableDataU(), buffer->StrideU(),
                                   buffer->MutableDataV(), buffer->StrideV(), 0, 0,
                                   buffer->width(), buffer->height(), 0, 128, 128));
}

void I420Buffer::CropAndScaleFrom(const VideoFrameBuffer& src, int offset_x, int offset_y,
                                  int crop_width, int crop_height) {
  // The region is checked before any pointer is formed from it, and the order decides which
  // message a bad region gives.
  RTC_CHECK_LE(crop_width, src.width());
  RTC_CHECK_LE(crop_height, src.height());
  RTC_CHECK_LE(crop_width + offset_x, src.width());
  RTC_CHECK_LE(crop_height + offset_y, src.height());
  RTC_CHECK_GE(offset_x, 0);
  RTC_CHECK_GE(offset_y, 0);
  // Even offsets keep luma and chroma of the region together.
  offset_x &= ~1;
  // Rounding down after the checks cannot push the region past the right or bottom edge, and an
  // offset of 0 stays 0.
  offset_y &= ~1;
  // Chroma has half the resolution, so its offsets are halved. With strides 16 and 8, offset (3,
  // 2) becomes (2, 2): luma starts at 16 * 2 + 2 = 34, chroma at 8 * 1 + 1 = 9.
  const uint8_t* y_plane = src.DataY() + static_cast<ptrdiff_t>(src.StrideY()) * offset_y + offset_x;
  const uint8_t* u_plane =
      src.DataU() + static_cast<ptrdiff_t>(src.StrideU()) * (offset_y / 2) + offset_x / 2;
  const uint8_t* v_plane =
      src.DataV() + static_cast<ptrdiff_t>(src.StrideV()) * (offset_y / 2) + offset_x / 2;
  // The target is this whole buffer, so a region of other proportions is stretched to fit.
  RTC_CHECK_EQ(0, libyuv::I420Scale(y_plane, src.StrideY(), u_plane, src.StrideU(), v_plane,
                                    src.StrideV(), crop_width, crop_height, MutableDataY(),
                                    StrideY(), MutableDataU(), StrideU(), MutableDataV(),
                                    StrideV(), width(), height(), libyuv::kFilterBox));
}

void I420Buffer::ScaleFrom(const VideoFrameBuffer& src) {
  CropAndScaleFrom(src, 0, 0, src.width(), src.height());
}

}  // namespace webrtc
