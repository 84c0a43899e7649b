#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_EXTERNAL_ENCODER_WRAPPER_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_EXTERNAL_ENCODER_WRAPPER_H_

#include "webrtc/api/audio_codecs/audio_encoder.h"

namespace webrtc {

// Lets a caller-owned encoder sit inside a stack the module owns: rates,
// packet sizes, reset, FEC, DTX, application and playback rate reach it;
// network notifications do not. It is never deleted here.
class ExternalEncoderWrapper : public AudioEncoder {
 public:
  explicit ExternalEncoderWrapper(AudioEncoder* encoder) : encoder_(encoder) {}
  ExternalEncoderWrapper(const ExternalEncoderWrapper&) = delete;
  ExternalEncoderWrapper& operator=(const ExternalEncoderWrapper&) = delete;

  int SampleRateHz() const override { return encoder_->SampleRateHz(); }
  size_t NumChannels() const override { return encoder_->NumChannels(); }
  int RtpTimestampRateHz() const override { return encoder_->RtpTimestampRateHz(); }
  size_t Num10MsFramesInNextPacket() const override { return encoder_->Num10MsFramesInNextPacket(); }
  size_t Max10MsFramesInAPacket() const override { return encoder_->Max10MsFramesInAPacket(); }
  int GetTargetBitrate() const override { return encoder_->GetTargetBitrate(); }
  void Reset() override { encoder_->Reset(); }
  bool SetFec(bool enable) override { return encoder_->SetFec(enable); }
  bool SetDtx(bool enable) override { return encoder_->SetDtx(enable); }
  bool SetApplication(Application application) override { return encoder_->SetApplication(application); }
  void SetMaxPlaybackRate(int frequency_hz) override { encoder_->SetMaxPlaybackRate(frequency_hz); }

 protected:
  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio, size_t samples,
                              rtc::Buffer* encoded) override;

 private:
  AudioEncoder* const encoder_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_EXTERNAL_ENCODER_WRAPPER_H_
