#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_CODEC_SPEC_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_CODEC_SPEC_H_

#include "webrtc/api/audio_codecs/audio_codec_caps.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"

namespace webrtc {

// An SDP format a factory supports, with its capabilities.
struct AudioCodecSpec {
  AudioSdpFormat format;
  AudioCodecCaps info;
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_CODEC_SPEC_H_
