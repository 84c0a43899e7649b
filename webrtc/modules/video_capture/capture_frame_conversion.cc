/*
 * Wraps libyuv for captured frames: it computes how many bytes a raw layout takes, maps each
 * layout to the FourCC libyuv expects, and converts, crops and turns a frame into an I420 buffer
 * in one call. The functions keep no state. Callers check the size first, since the conversion
 * passes its arguments on without checking them.
 */
#include "webrtc/modules/video_capture/capture_frame_conversion.h"

#include <libyuv/convert.h>
#include <libyuv/video_common.h>

namespace webrtc {

// Negative sides count as 0, so a bottom-up height must be made positive by the caller.
size_t CalcBufferSize(VideoType type, int width, int height) {
  const size_t w = width < 0 ? 0 : static_cast<size_t>(width);
  const size_t h = height < 0 ? 0 : static_cast<size_t>(height);
  // Chroma sides round up, so odd sizes keep their last column and row: 3x3 takes 9 + 2 * 2 * 2 =
  // 17 bytes.
  const size_t planar = w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
  switch (type) {
    case VideoType::kI420:
    case VideoType::kIYUV:
    case VideoType::kYV12:
    case VideoType::kNV21:
    case VideoType::kNV12:
      return planar;
    case VideoType::kRGB24:
      return 3 * w * h;
    case VideoType::kARGB:
    case VideoType::kBGRA:
      return 4 * w * h;
    case VideoType::kARGB4444:
    case VideoType::kRGB565:
    case VideoType::kARGB1555:
    case VideoType::kYUY2:
    case VideoType::kUYVY:
      return 2 * w * h;
    default:
      return 0;
  }
}

uint32_t ConvertVideoType(VideoType type) {
  switch (type) {
    case VideoType::kI420:
      return libyuv::FOURCC_I420;
    case VideoType::kIYUV:
    case VideoType::kYV12:
      return libyuv::FOURCC_YV12;
    // The bytes lie in memory as B, G, R; the unit test feeds this type ffmpeg's bgr24, and kARGB
    // its bgra.
    case VideoType::kRGB24:
      return libyuv::FOURCC_24BG;
    case VideoType::kABGR:
      return libyuv::FOURCC_ABGR;
    case VideoType::kARGB:
      return libyuv::FOURCC_ARGB;
    case VideoType::kARGB4444:
      return libyuv::FOURCC_R444;
    case VideoType::kRGB565:
      return libyuv::FOURCC_RGBP;
    case VideoType::kARGB1555:
      return libyuv::FOURCC_RGBO;
    case VideoType::kYUY2:
      return libyuv::FOURCC_YUY2;
    case VideoType::kUYVY:
      return libyuv::FOURCC_UYVY;
    case VideoType::kMJPEG:
      return libyuv::FOURCC_MJPG;
    case VideoType::kNV21:
      return libyuv::FOURCC_NV21;
    case VideoType::kNV12:
      return libyuv::FOURCC_NV12;
    case VideoType::kBGRA:
      return libyuv::FOURCC_BGRA;
    default:
      return libyuv::FOURCC_ANY;
  }
}

int ConvertToI420(VideoType type, const uint8_t* data, int crop_x, int crop_y,
                  int source_width, int source_height, size_t length, int rotation,
                  I420Buffer* dst) {
  int dst_width = dst->width();
  int dst_height = dst->height();
  // The converter takes the size before the turn.
  if (rotation == kVideoRotation_90 || rotation == kVideoRotation_270) {
    // For a 480x640 destination and a quarter turn, libyuv must be asked for a 640x480 crop.
    dst_width = dst->height();
    dst_height = dst->width();
  }
  libyuv::RotationMode mode = libyuv::kRotate0;
  if (rotation == kVideoRotation_90 || rotation == kVideoRotation_180 ||
      rotation == kVideoRotation_270) {
    // The cast works because libyuv's rotation values are the degrees themselves.
    mode = static_cast<libyuv::RotationMode>(rotation);
  }
  // A negative source_height makes libyuv flip the image, which is how bottom-up frames come out
  // upright.
  return libyuv::ConvertToI420(data, length, dst->MutableDataY(), dst->StrideY(),
                               dst->MutableDataU(), dst->StrideU(), dst->MutableDataV(),
                               dst->StrideV(), crop_x, crop_y, source_width, source_height,
                               dst_width, dst_height, mode, ConvertVideoType(type));
}

bool MjpegSizeIs(const uint8_t* data, size_t length, int width, int height) {
  int jpeg_width = 0;
  int jpeg_height = 0;
  // The sizes are compared only once the header has been parsed; a failed parse gives false.
  return libyuv::MJPGSize(data, length, &jpeg_width, &jpeg_height) == 0 &&
         jpeg_width == width && jpeg_height == height;
}

int RotationDegreesToVideoRotation(int degrees, VideoRotation* rotation) {
  switch (degrees) {
    case 0:
    case 90:
    case 180:
    case 270:
      *rotation = static_cast<VideoRotation>(degrees);
      return 0;
    default:
      return -1;
  }
}

}  // namespace webrtc
