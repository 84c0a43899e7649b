/*
 * Hands the record's union member to the hook matching its codec_type, so the type must be set
 * before the call; other types change nothing.
 */
#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"

namespace webrtc {

void EncoderSpecificSettings::FillVideoCodec(VideoCodecSettings* codec) const {
  switch (codec->codec_type) {
    case kVideoCodecVP8:
      FillVideoCodecVp8(&codec->codec_specific.VP8);
      break;
    case kVideoCodecVP9:
      FillVideoCodecVp9(&codec->codec_specific.VP9);
      break;
    case kVideoCodecH264:
      FillVideoCodecH264(&codec->codec_specific.H264);
      break;
    default:
      break;
  }
}

}  // namespace webrtc
