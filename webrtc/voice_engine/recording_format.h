#ifndef WEBRTC_VOICE_ENGINE_RECORDING_FORMAT_H_
#define WEBRTC_VOICE_ENGINE_RECORDING_FORMAT_H_

#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/media_file/media_file_defines.h"

namespace webrtc {

// How a microphone or playout recording is written: without a codec as
// 16 kHz raw PCM (L16, payload type 100, 320 samples); with one as WAV for
// L16, PCMU and PCMA and as a compressed file for other names.
struct RecordingFormat {
  FileFormats format;
  CodecInst codec;
};
RecordingFormat RecordingFormatFor(const CodecInst* requested);

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_RECORDING_FORMAT_H_
