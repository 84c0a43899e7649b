#ifndef WEBRTC_MEDIA_BASE_VIDEOCOMMON_H_
#define WEBRTC_MEDIA_BASE_VIDEOCOMMON_H_

#include <stdint.h>

#include <string>

namespace cricket {

// A FourCC code: the four characters in memory order, the first in the
// lowest byte.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// The canonical code of a camera's alias ("yuvs" is "YUY2"); any other code
// is its own.
uint32_t CanonicalFourCC(uint32_t fourcc);
// The four characters, lowest byte first.
std::string GetFourccName(uint32_t fourcc);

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

  // "I420 640x480x30": the FourCC name and a space (left out when a
  // character is not printable), width, height, frame rate.
  std::string ToString() const;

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
