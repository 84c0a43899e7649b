/*
 * Computes each sample from the picture index and its coordinates, keeping no state between
 * pictures. Luma fills a full-size plane first; chroma follows at half size in both directions, as
 * two planes for I420 or as interleaved pairs for NV12 and NV21.
 */
#include "webrtc/modules/video_capture/virtual_camera/virtual_camera_pattern.h"

#include <stddef.h>

namespace webrtc {
namespace {

constexpr int kSquareSide = 32;

// The square moves 8 pixels right and 4 down per picture and wraps before leaving it. At width 320
// the span is 288, so index 37 puts it at x = 8. A span of at least 1 avoids a modulo by zero in
// small pictures.
uint8_t LumaAt(int index, int x, int y, int width, int height) {
  const int span_x = width > kSquareSide ? width - kSquareSide : 1;
  const int span_y = height > kSquareSide ? height - kSquareSide : 1;
  const int square_x = (index * 8) % span_x;
  const int square_y = (index * 4) % span_y;
  if (x >= square_x && x < square_x + kSquareSide && y >= square_y &&
      y < square_y + kSquareSide) {
    return 235;
  }
  return static_cast<uint8_t>((x + 2 * y + 4 * index) & 0xFF);
}

uint8_t BlueAt(int index, int x) { return static_cast<uint8_t>((128 + x - index) & 0xFF); }
uint8_t RedAt(int index, int y) { return static_cast<uint8_t>((64 + y + 2 * index) & 0xFF); }

}  // namespace

bool VirtualCameraSupportsType(VideoType type) {
  return type == VideoType::kI420 || type == VideoType::kNV12 || type == VideoType::kNV21;
}

void FillVirtualCameraFrame(int index, VideoType type, int width, int height, uint8_t* data) {
  uint8_t* luma = data;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) luma[static_cast<size_t>(y) * width + x] = LumaAt(index, x, y, width, height);
  }
  // Rounding up gives an odd last column or row its own chroma sample.
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  uint8_t* chroma = data + static_cast<size_t>(width) * height;
  const size_t chroma_plane = static_cast<size_t>(chroma_width) * chroma_height;
  for (int y = 0; y < chroma_height; ++y) {
    for (int x = 0; x < chroma_width; ++x) {
      const size_t at = static_cast<size_t>(y) * chroma_width + x;
      const uint8_t blue = BlueAt(index, x);
      const uint8_t red = RedAt(index, y);
      if (type == VideoType::kI420) {
        chroma[at] = blue;
        chroma[chroma_plane + at] = red;
      } else {
        // NV12 and NV21 differ only in the order within a pair.
        const bool blue_first = type == VideoType::kNV12;
        chroma[2 * at] = blue_first ? blue : red;
        chroma[2 * at + 1] = blue_first ? red : blue;
      }
    }
  }
}

}  // namespace webrtc
