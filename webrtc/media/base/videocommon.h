#ifndef WEBRTC_MEDIA_BASE_VIDEOCOMMON_H_
#define WEBRTC_MEDIA_BASE_VIDEOCOMMON_H_

#include <stdint.h>

namespace cricket {

// The FourCC of a format that takes any pixel layout.
constexpr uint32_t FOURCC_ANY = 0xFFFFFFFF;

// A capture format: size and the time between frames.
struct VideoFormat {
  VideoFormat() = default;
  VideoFormat(int width, int height, int64_t interval, uint32_t fourcc)
      : width(width), height(height), interval(interval), fourcc(fourcc) {}
  bool operator==(const VideoFormat& other) const {
    return width == other.width && height == other.height &&
           interval == other.interval && fourcc == other.fourcc;
  }

  int width = 0;
  int height = 0;
  // Nanoseconds.
  int64_t interval = 0;
  uint32_t fourcc = 0;
};

enum CaptureState {
  CS_STOPPED = 0,
  CS_STARTING = 1,
  CS_RUNNING = 2,
  CS_FAILED = 3,
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_VIDEOCOMMON_H_
