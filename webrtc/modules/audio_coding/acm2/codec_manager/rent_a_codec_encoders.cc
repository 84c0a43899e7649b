/*
 * Creates speech encoders by codec name and wraps them into the stack that is sent. CreateEncoder
 * picks the class, and BuildEncoderStack then takes the encoder out of the parameters and adds RED
 * and comfort noise around it. The use flags are requests on entry and hold what was really
 * applied on return.
 */
#include <strings.h>

#include "webrtc/common_audio/voice_activity/vad.h"
#include "webrtc/modules/audio_coding/acm2/codec_manager/stack_parameters.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"
#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"
#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_encoder_ilbc.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/pcm16b/audio_encoder_pcm16b.h"
#include "webrtc/modules/audio_coding/codecs/red/audio_encoder_copy_red.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

std::unique_ptr<AudioEncoder> RentACodec::CreateEncoder(const CodecInst& speech_inst) {
  const char* name = speech_inst.plname;
  // Names are matched without regard to case, so "PCMU" and "pcmu" give the same encoder.
  if (strcasecmp(name, "opus") == 0)
    return std::make_unique<AudioEncoderOpus>(speech_inst);
  if (strcasecmp(name, "pcmu") == 0)
    return std::make_unique<AudioEncoderPcmU>(speech_inst);
  if (strcasecmp(name, "pcma") == 0)
    return std::make_unique<AudioEncoderPcmA>(speech_inst);
  if (strcasecmp(name, "l16") == 0)
    return std::make_unique<AudioEncoderPcm16B>(speech_inst);
  if (strcasecmp(name, "ilbc") == 0)
    return std::make_unique<AudioEncoderIlbc>(speech_inst);
  RTC_LOG(LS_ERROR) << "CreateEncoder" << ": " << "Could not create encoder of type " << name;
  return nullptr;
}

// On success speech_encoder is left null, because ownership passes to the returned stack; a later
// rebuild must put an encoder back first.
std::unique_ptr<AudioEncoder> RentACodec::BuildEncoderStack(CodecManagerStackParameters* param) {
  if (!param->speech_encoder)
    return nullptr;
  if (param->use_codec_fec) {
    if (!param->speech_encoder->SetFec(true))
      param->use_codec_fec = false;
  } else {
    // A reused encoder may still have FEC on from an earlier build, so it is switched off
    // explicitly.
    param->speech_encoder->SetFec(false);
  }
  const int rate = param->speech_encoder->SampleRateHz();
  const auto cng_pt = param->cng_payload_types.find(rate);
  const auto red_pt = param->red_payload_types.find(rate);
  // A VAD mode beyond 0..3 has no detector setting: no comfort noise.
  param->use_cng = param->use_cng && cng_pt != param->cng_payload_types.end() &&
                   param->speech_encoder->NumChannels() == 1 && param->vad_mode >= 0 &&
                   param->vad_mode <= 3;
  param->use_red = param->use_red && red_pt != param->red_payload_types.end();
  // Drops any partly filled packet, so audio buffered before the change does not end up in the
  // first packet of the new stack.
  if (param->use_cng || param->use_red)
    param->speech_encoder->Reset();
  std::unique_ptr<AudioEncoder> encoder = std::move(param->speech_encoder);
  if (param->use_red) {
    AudioEncoderCopyRed::Config config;
    config.payload_type = red_pt->second;
    config.speech_encoder = std::move(encoder);
    encoder = std::make_unique<AudioEncoderCopyRed>(std::move(config));
  }
  // Comfort noise goes outside RED, giving CNG(RED(speech)) when both are on. The channel count is
  // read before the move empties the encoder pointer.
  if (param->use_cng) {
    AudioEncoderCng::Config config;
    config.num_channels = encoder->NumChannels();
    config.payload_type = cng_pt->second;
    config.speech_encoder = std::move(encoder);
    config.vad_mode = static_cast<Vad::Aggressiveness>(param->vad_mode);
    encoder = std::make_unique<AudioEncoderCng>(std::move(config));
  }
  return encoder;
}

}  // namespace webrtc
