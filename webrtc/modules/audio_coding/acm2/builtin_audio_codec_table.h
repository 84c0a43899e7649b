#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_BUILTIN_AUDIO_CODEC_TABLE_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_BUILTIN_AUDIO_CODEC_TABLE_H_

#include <stddef.h>

#include "webrtc/modules/audio_coding/acm2/audio_decoder_kind.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"

namespace webrtc {

struct BuiltinCodecSettings {
  int num_packet_sizes;
  int packet_sizes_samples[6];
  size_t max_channels;
};

struct BuiltinAudioCodec {
  CodecInst inst;
  BuiltinCodecSettings settings;
  AudioDecoderKind decoder_kind;
};

// The codecs known by name; a row's index is the codec's identity.
constexpr int kBuiltinAudioCodecCount = 21;
extern const BuiltinAudioCodec kBuiltinAudioCodecTable[kBuiltinAudioCodecCount];

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_BUILTIN_AUDIO_CODEC_TABLE_H_
