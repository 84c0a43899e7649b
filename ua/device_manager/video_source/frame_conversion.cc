#include "ua/device_manager/video_source/frame_conversion.h"

#include "libyuv/convert.h"
#include "libyuv/rotate.h"

namespace {

int ChromaSize(int side) { return (side + 1) / 2; }

// A rotation libyuv applies; anything else is taken as none (libyuv refuses
// other angles and would leave its output unwritten).
libyuv::RotationMode Rotation(int degrees) {
  switch (degrees) {
    case 90:
      return libyuv::kRotate90;
    case 180:
      return libyuv::kRotate180;
    case 270:
      return libyuv::kRotate270;
    default:
      return libyuv::kRotate0;
  }
}

// The frame record of I420 planes at `y` with the strides given.
void SetI420(uint8_t* y, int32_t stride_y, int32_t stride_uv, int32_t width, int32_t height,
             RawVideoFrame* frame) {
  const size_t y_bytes = static_cast<size_t>(stride_y) * height;
  const size_t uv_bytes = static_cast<size_t>(stride_uv) * ChromaSize(height);
  frame->data = y;
  frame->data_length = y_bytes + 2 * uv_bytes;
  frame->type = RawVideoType::kI420;
  frame->width = width;
  frame->height = height;
  frame->planes[0] = y;
  frame->planes[1] = y + y_bytes;
  frame->planes[2] = y + y_bytes + uv_bytes;
  frame->strides[0] = frame->source_strides[0] = stride_y;
  frame->strides[1] = frame->source_strides[1] = stride_uv;
  frame->strides[2] = frame->source_strides[2] = stride_uv;
}

}  // namespace

size_t PackedI420Size(int width, int height) {
  return static_cast<size_t>(width) * height +
         2 * static_cast<size_t>(ChromaSize(width)) * ChromaSize(height);
}

void SetPackedI420(uint8_t* data, RawVideoFrame* frame) {
  SetI420(data, frame->width, ChromaSize(frame->width), frame->width, frame->height, frame);
}

bool FrameConverter::Convert(const RawVideoFrame& in, RawVideoFrame* out) {
  *out = in;
  switch (in.type) {
    case RawVideoType::kABGR:
      return ConvertAbgr(in, out);
    case RawVideoType::kNV12:
    case RawVideoType::kNV21:
      return ConvertNv(in, out);
    default:
      // I420 is used where it is; other types pass as given.
      return true;
  }
}

bool FrameConverter::ConvertAbgr(const RawVideoFrame& in, RawVideoFrame* out) {
  if (!converted_.Reserve(PackedI420Size(in.width, in.height))) return false;
  SetPackedI420(converted_.data(), out);
  libyuv::ABGRToI420(in.data, in.source_strides[0], const_cast<uint8_t*>(out->planes[0]),
                     out->strides[0], const_cast<uint8_t*>(out->planes[1]), out->strides[1],
                     const_cast<uint8_t*>(out->planes[2]), out->strides[2], in.width, in.height);
  // The rotation is the sink's to apply.
  return true;
}

bool FrameConverter::ConvertNv(const RawVideoFrame& in, RawVideoFrame* out) {
  // Y, then the interleaved chroma right after it, both of the Y stride.
  const int32_t stride = in.source_strides[0];
  const int32_t chroma_stride = ChromaSize(stride);
  const size_t y_bytes = static_cast<size_t>(stride) * in.height;
  const size_t size = y_bytes + 2 * static_cast<size_t>(chroma_stride) * ChromaSize(in.height);
  if (!converted_.Reserve(size)) return false;
  SetI420(converted_.data(), stride, chroma_stride, in.width, in.height, out);
  uint8_t* y = converted_.data();
  uint8_t* u = const_cast<uint8_t*>(out->planes[1]);
  uint8_t* v = const_cast<uint8_t*>(out->planes[2]);
  const uint8_t* chroma = in.data + y_bytes;
  if (in.type == RawVideoType::kNV12)
    libyuv::NV12ToI420(in.data, stride, chroma, stride, y, stride, u, chroma_stride, v,
                       chroma_stride, in.width, in.height);
  else
    libyuv::NV21ToI420(in.data, stride, chroma, stride, y, stride, u, chroma_stride, v,
                       chroma_stride, in.width, in.height);
  out->rotation = 0;
  const libyuv::RotationMode rotation = Rotation(in.rotation);
  if (rotation == libyuv::kRotate0) return true;
  const bool swapped = rotation != libyuv::kRotate180;
  RawVideoFrame upright = *out;
  upright.width = swapped ? in.height : in.width;
  upright.height = swapped ? in.width : in.height;
  if (!rotated_.Reserve(PackedI420Size(upright.width, upright.height))) return false;
  SetPackedI420(rotated_.data(), &upright);
  libyuv::I420Rotate(y, stride, u, chroma_stride, v, chroma_stride,
                     const_cast<uint8_t*>(upright.planes[0]), upright.strides[0],
                     const_cast<uint8_t*>(upright.planes[1]), upright.strides[1],
                     const_cast<uint8_t*>(upright.planes[2]), upright.strides[2], in.width,
                     in.height, rotation);
  *out = upright;
  return true;
}
