#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_FORMAT_CONVERSION_AUDIO_FORMAT_CONVERSION_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_FORMAT_CONVERSION_AUDIO_FORMAT_CONVERSION_H_

#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"

namespace webrtc {

// Two codecs read differently in SDP and in the legacy record: G.722 runs at
// 16 kHz behind an RTP clock of 8 kHz, and SDP always names Opus as
// 48000/2 with a "stereo" parameter. Opus at 16000 and 8000 Hz is a mono
// format of its own. Other names pass unchanged.

// The SDP format of `ci`. G.722 or Opus outside the table is a fatal check:
// ask CanConvertCodecInst first for a record from outside.
AudioSdpFormat CodecInstToAudioSdpFormat(const CodecInst& ci);
// The legacy record of `audio_format` (packet size and rate 0). G.722 or
// Opus outside the table is a fatal check: ask CanConvertAudioSdpFormat
// first for a format a peer negotiated.
CodecInst AudioSdpFormatToCodecInst(int payload_type, const AudioSdpFormat& audio_format);

// Whether the conversions above take the value without a fatal check.
bool CanConvertCodecInst(const CodecInst& ci);
bool CanConvertAudioSdpFormat(const AudioSdpFormat& audio_format);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_FORMAT_CONVERSION_AUDIO_FORMAT_CONVERSION_H_
