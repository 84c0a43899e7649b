#ifndef UA_VIDEO_PROCESS_RAW_VIDEO_FRAME_H_
#define UA_VIDEO_PROCESS_RAW_VIDEO_FRAME_H_

#include <stdint.h>

#include <string>

#include "ua/provider/modules/sdk_video_frame.h"

// The frame record passed between producers, sources and sinks: the record
// the sink adapter hands to SDK sinks, under the local media's name.
using RawVideoFrame = SdkVideoFrame;

// The producer's pixel format of a raw frame.
struct RawVideoType {
  static constexpr int32_t kI420 = 1;
  static constexpr int32_t kABGR = 4;
  static constexpr int32_t kNV21 = 13;
  static constexpr int32_t kNV12 = 14;
  static constexpr int32_t kBGRA = 15;  // the application's pushed BGRA
  // Frames carried as an opaque handle in the buffer's first eight bytes.
  static constexpr int32_t kHandle = 16;
  static constexpr int32_t kHandleWithTuple = 17;
};

// The identity of a video stream in the video-processing objects.
struct VideoStreamKey {
  std::string call_id;
  std::string aux_label;
  std::string track_label;
  uint8_t is_screen = 0;
  int32_t aux_number = 0;
  std::string aux_text;
  uint8_t match_flag = 0;
  uint8_t carried_flag = 0;
};

// Whether two keys name the same stream (call id and camera-or-screen), as
// the controls store their records.
inline bool SameStream(const VideoStreamKey& a, const VideoStreamKey& b) {
  return a.call_id == b.call_id && a.is_screen == b.is_screen;
}

#endif  // UA_VIDEO_PROCESS_RAW_VIDEO_FRAME_H_
