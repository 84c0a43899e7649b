#ifndef WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_CODEC_RESULTS_H_
#define WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_CODEC_RESULTS_H_

#include <stdint.h>

namespace webrtc {

// Results of the video coding module's codecs.
constexpr int32_t kVideoCodecOk = 0;
// An encoder coded nothing for this frame (its rate control skipped it).
constexpr int32_t kVideoCodecNoOutput = 1;
constexpr int32_t kVideoCodecError = -1;
constexpr int32_t kVideoCodecMemory = -3;
constexpr int32_t kVideoCodecErrParameter = -4;
constexpr int32_t kVideoCodecCodecError = -6;
constexpr int32_t kVideoCodecUninitialized = -7;
// The codec cannot go on and asks to be replaced by the software codec.
constexpr int32_t kVideoCodecFallbackSoftware = -13;
// The encoder overshot its target; the frame may be coded once more.
constexpr int32_t kVideoCodecTargetBitrateOvershoot = -14;

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_CODEC_RESULTS_H_
