#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_DECODER_KIND_TO_FORMAT_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_DECODER_KIND_TO_FORMAT_H_

#include <optional>

#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/audio_decoder_kind.h"

namespace webrtc {

// The SDP format of a built-in decoder kind; none for an external decoder
// or an unknown number. G.722 carries its RTP clock rate, 8000.
std::optional<AudioSdpFormat> DecoderKindToFormat(AudioDecoderKind kind);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_DECODER_KIND_TO_FORMAT_H_
