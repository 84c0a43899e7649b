#include "webrtc/modules/audio_coding/acm2/codec_manager/codec_manager.h"

#include <string.h>
#include <strings.h>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

bool NameIs(const CodecInst& codec, const char* name) {
  return strcasecmp(codec.plname, name) == 0;
}

}  // namespace

bool CodecManager::RegisterSendCodec(const CodecInst& send_codec) {
  if (send_codec.channels != 1 && send_codec.channels != 2) {
    RTC_LOG(LS_ERROR) << "Wrong number of channels (" << send_codec.channels
                      << "), only mono and stereo are supported)";
    return false;
  }
  const std::optional<int> index = RentACodec::CodecIndexOf(send_codec);
  if (!index) {
    RTC_LOG(LS_ERROR) << "Invalid codec setting for the send codec.";
    return false;
  }
  if (NameIs(send_codec, "telephone-event")) {
    RTC_LOG(LS_ERROR) << "telephone-event cannot be a send codec";
    return false;
  }
  if (!RentACodec::SupportsChannels(*index, send_codec.channels).value_or(false)) {
    RTC_LOG(LS_ERROR) << send_codec.channels << " number of channels not supported for "
                      << send_codec.plname << ".";
    return false;
  }
  switch (RentACodec::AddRedPayloadType(&codec_stack_params_.red_payload_types, send_codec)) {
    case RentACodec::RegistrationResult::kRegistered:
      return true;
    case RentACodec::RegistrationResult::kBadFrequency:
      RTC_LOG(LS_ERROR) << "RegisterSendCodec() failed, invalid frequency for RED registration";
      return false;
    case RentACodec::RegistrationResult::kNotThisKind:
      break;
  }
  switch (RentACodec::AddCngPayloadType(&codec_stack_params_.cng_payload_types, send_codec)) {
    case RentACodec::RegistrationResult::kRegistered:
      return true;
    case RentACodec::RegistrationResult::kBadFrequency:
      RTC_LOG(LS_ERROR) << "RegisterSendCodec() failed, invalid frequency for CNG registration";
      return false;
    case RentACodec::RegistrationResult::kNotThisKind:
      break;
  }
  send_codec_inst_ = send_codec;
  if (NameIs(send_codec, "opus"))
    codec_stack_params_.use_cng = false;
  recreate_encoder_ = true;
  return true;
}

bool CodecManager::SetCopyRed(bool enable) {
  if (enable && codec_stack_params_.use_codec_fec) {
    RTC_LOG(LS_WARNING) << "Codec internal FEC and RED cannot be co-enabled.";
    return false;
  }
  if (enable && send_codec_inst_ &&
      codec_stack_params_.red_payload_types.count(send_codec_inst_->plfreq) == 0) {
    RTC_LOG(LS_WARNING) << "Cannot enable RED at " << send_codec_inst_->plfreq << " Hz.";
    return false;
  }
  codec_stack_params_.use_red = enable;
  return true;
}

bool CodecManager::SetCodecFec(bool enable) {
  if (enable && codec_stack_params_.use_red) {
    RTC_LOG(LS_WARNING) << "Codec internal FEC and RED cannot be co-enabled.";
    return false;
  }
  codec_stack_params_.use_codec_fec = enable;
  return true;
}

bool CodecManager::SetVad(bool enable, int mode) {
  const AudioEncoder* speech = codec_stack_params_.speech_encoder.get();
  if (enable && speech && speech->NumChannels() > 1) {
    RTC_LOG(LS_ERROR) << "VAD/DTX not supported for stereo sending";
    return false;
  }
  // Opus has its own DTX: comfort noise around it stays off.
  if (send_codec_inst_ && NameIs(*send_codec_inst_, "opus"))
    enable = false;
  codec_stack_params_.use_cng = enable;
  codec_stack_params_.vad_mode = mode;
  return true;
}

bool CodecManager::MakeEncoder(RentACodec* rac, EncoderStackOwner* owner) {
  (void)rac;  // its operations are factories
  if (!recreate_encoder_) {
    bool error = false;
    owner->EditEncoderStack([&](std::unique_ptr<AudioEncoder>* encoder) {
      if (!*encoder) {
        recreate_encoder_ = true;
        return;
      }
      std::unique_ptr<AudioEncoder> enc = std::move(*encoder);
      while (true) {
        auto sub_enc = enc->ReclaimContainedEncoders();
        if (sub_enc.empty())
          break;
        RTC_CHECK_EQ(1u, sub_enc.size());
        std::unique_ptr<AudioEncoder> inner = std::move(*sub_enc[0]);
        enc = std::move(inner);
      }
      codec_stack_params_.speech_encoder = std::move(enc);
      *encoder = RentACodec::BuildEncoderStack(&codec_stack_params_);
      if (!*encoder)
        error = true;
    });
    if (error)
      return false;
    if (!recreate_encoder_)
      return true;
  }
  if (!send_codec_inst_)
    return true;
  codec_stack_params_.speech_encoder = RentACodec::CreateEncoder(*send_codec_inst_);
  std::unique_ptr<AudioEncoder> stack = RentACodec::BuildEncoderStack(&codec_stack_params_);
  if (!stack)
    return false;
  owner->EditEncoderStack([&](std::unique_ptr<AudioEncoder>* encoder) { *encoder = std::move(stack); });
  recreate_encoder_ = false;
  return true;
}

CodecInst CodecManager::ForgeCodecInst(const AudioEncoder* encoder) {
  CodecInst ci;
  ci.pltype = -1;
  strncpy(ci.plname, "external", sizeof(ci.plname) - 1);
  ci.plname[sizeof(ci.plname) - 1] = 0;
  ci.plfreq = encoder->SampleRateHz();
  const int samples = static_cast<int>(encoder->Max10MsFramesInAPacket()) * ci.plfreq;
  RTC_CHECK_EQ(samples % 100, 0);
  ci.pacsize = samples / 100;
  ci.channels = encoder->NumChannels();
  ci.rate = -1;
  return ci;
}

}  // namespace webrtc
