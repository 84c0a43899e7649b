#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_STACK_PARAMETERS_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_STACK_PARAMETERS_H_

#include <memory>

#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"

namespace webrtc {

// What an encoder stack is built from: the speech encoder and the wrappers
// asked for.
struct CodecManagerStackParameters {
  CodecManagerStackParameters() { RentACodec::DefaultPayloadMaps(&cng_payload_types, &red_payload_types); }

  std::unique_ptr<AudioEncoder> speech_encoder;
  bool use_codec_fec = false;
  bool use_red = false;
  bool use_cng = false;
  // 0 normal, 1 low bitrate, 2 aggressive, 3 very aggressive.
  int vad_mode = 0;
  RentACodec::CngPayloadMap cng_payload_types;
  RentACodec::RedPayloadMap red_payload_types;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_STACK_PARAMETERS_H_
