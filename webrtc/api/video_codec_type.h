#ifndef WEBRTC_API_VIDEO_CODEC_TYPE_H_
#define WEBRTC_API_VIDEO_CODEC_TYPE_H_

namespace webrtc {

// The video codec of a stream, a packet or a frame. Generic streams read
// kVideoCodecUnknown on their packets.
enum VideoCodecType : int {
  kVideoCodecVP8 = 0,
  kVideoCodecVP9 = 1,
  kVideoCodecH264 = 2,
  kVideoCodecI420 = 3,
  kVideoCodecRED = 4,
  kVideoCodecULPFEC = 5,
  kVideoCodecFlexfec = 6,
  kVideoCodecGeneric = 7,
  kVideoCodecUnknown = 8,
  kVideoCodecRSFEC = 9,
};

// What an encoded video packet or frame holds.
enum class VideoFrameType : int {
  kEmpty = 0,
  kKey = 3,
  kDelta = 4,
};

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_CODEC_TYPE_H_
