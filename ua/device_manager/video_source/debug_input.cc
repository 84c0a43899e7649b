#include "ua/device_manager/video_source/debug_input.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "webrtc/rtc_base/flags.h"

DEFINE_string(yuv_file, nullptr, "the full path of YUV file used as the video source");
DEFINE_int(yuv_width, 1280, "the width of YUV image");
DEFINE_int(yuv_height, 720, "the height of YUV image");

namespace {

// Copies `bytes` into data[at..], clipped to `length`.
void CopyClipped(uint8_t* data, uint64_t length, uint64_t at, const uint8_t* from, uint64_t bytes) {
  if (at >= length) return;
  memcpy(data + at, from, std::min(bytes, length - at));
}

}  // namespace

DebugInput::~DebugInput() {
  if (file_) fclose(file_);
}

bool DebugInput::ReadPicture(size_t picture_bytes) {
  if (fread(picture_.get(), 1, picture_bytes, file_) == picture_bytes) return true;
  // The file loops.
  fseek(file_, 0, SEEK_SET);
  return fread(picture_.get(), 1, picture_bytes, file_) == picture_bytes;
}

void DebugInput::Apply(uint8_t* data, uint64_t length, int32_t width, int32_t height,
                       int32_t stride_y) {
  if (!FLAG_yuv_file || !*FLAG_yuv_file || FLAG_yuv_width <= 0 || FLAG_yuv_height <= 0) return;
  const uint64_t yuv_area = static_cast<uint64_t>(FLAG_yuv_width) * FLAG_yuv_height;
  const size_t picture_bytes = static_cast<size_t>(yuv_area * 3 / 2);
  if (!file_) {
    file_ = fopen(FLAG_yuv_file, "r");
    if (!file_) return;
    picture_.reset(new (std::nothrow) uint8_t[picture_bytes]);
  }
  if (!picture_ || !ReadPicture(picture_bytes)) return;
  const uint64_t n = static_cast<uint64_t>(std::min(width, FLAG_yuv_width)) *
                     std::min(height, FLAG_yuv_height);
  const uint64_t frame_area = static_cast<uint64_t>(stride_y) * height;
  CopyClipped(data, length, 0, picture_.get(), n);
  CopyClipped(data, length, frame_area, picture_.get() + yuv_area, n / 4);
  CopyClipped(data, length, frame_area * 5 / 4, picture_.get() + yuv_area * 5 / 4, n / 4);
}
