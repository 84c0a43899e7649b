#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_CODEC_INTERFACE_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_CODEC_INTERFACE_H_

#include <stdint.h>

namespace webrtc {

// What a video encoder implements for the video coding module.
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // Frees what encoding holds; 0 on success.
  virtual int32_t Release() = 0;
};

// What a video decoder implements for the video coding module.
class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Frees what decoding holds; 0 on success.
  virtual int32_t Release() = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_CODEC_INTERFACE_H_
