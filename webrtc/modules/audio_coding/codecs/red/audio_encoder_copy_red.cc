#include "webrtc/modules/audio_coding/codecs/red/audio_encoder_copy_red.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

AudioEncoderCopyRed::AudioEncoderCopyRed(Config&& config)
    : speech_encoder_(std::move(config.speech_encoder)),
      red_payload_type_(config.payload_type) {
  RTC_CHECK(speech_encoder_) << "Speech encoder not provided.";
}

AudioEncoderCopyRed::~AudioEncoderCopyRed() = default;

int AudioEncoderCopyRed::SampleRateHz() const { return speech_encoder_->SampleRateHz(); }
size_t AudioEncoderCopyRed::NumChannels() const { return speech_encoder_->NumChannels(); }
int AudioEncoderCopyRed::RtpTimestampRateHz() const {
  return speech_encoder_->RtpTimestampRateHz();
}
size_t AudioEncoderCopyRed::Num10MsFramesInNextPacket() const {
  return speech_encoder_->Num10MsFramesInNextPacket();
}
size_t AudioEncoderCopyRed::Max10MsFramesInAPacket() const {
  return speech_encoder_->Max10MsFramesInAPacket();
}
int AudioEncoderCopyRed::GetTargetBitrate() const { return speech_encoder_->GetTargetBitrate(); }

void AudioEncoderCopyRed::Reset() {
  speech_encoder_->Reset();
  secondary_encoded_.Clear();
  secondary_info_.encoded_bytes = 0;
}

bool AudioEncoderCopyRed::SetFec(bool enable) { return speech_encoder_->SetFec(enable); }
bool AudioEncoderCopyRed::SetDtx(bool enable) { return speech_encoder_->SetDtx(enable); }
bool AudioEncoderCopyRed::SetApplication(Application application) {
  return speech_encoder_->SetApplication(application);
}
void AudioEncoderCopyRed::SetMaxPlaybackRate(int frequency_hz) {
  speech_encoder_->SetMaxPlaybackRate(frequency_hz);
}

std::vector<std::unique_ptr<AudioEncoder>*> AudioEncoderCopyRed::ReclaimContainedEncoders() {
  return {&speech_encoder_};
}

void AudioEncoderCopyRed::OnReceivedUplinkPacketLossFraction(float uplink_packet_loss_fraction) {
  speech_encoder_->OnReceivedUplinkPacketLossFraction(uplink_packet_loss_fraction);
}

void AudioEncoderCopyRed::OnReceivedUplinkRecoverablePacketLossFraction(
    float uplink_recoverable_packet_loss_fraction) {
  speech_encoder_->OnReceivedUplinkRecoverablePacketLossFraction(
      uplink_recoverable_packet_loss_fraction);
}

void AudioEncoderCopyRed::OnReceivedUplinkBandwidth(int target_audio_bitrate_bps,
                                                    std::optional<int64_t> bwe_period_ms) {
  speech_encoder_->OnReceivedUplinkBandwidth(target_audio_bitrate_bps, bwe_period_ms);
}

AudioEncodedInfo AudioEncoderCopyRed::EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                                                 size_t audio_samples, rtc::Buffer* encoded) {
  const size_t primary_offset = encoded->size();
  AudioEncodedInfo info =
      speech_encoder_->Encode(rtp_timestamp, audio, audio_samples, encoded);
  RTC_CHECK(info.redundant.empty()) << "Cannot use nested redundant encoders.";

  if (info.encoded_bytes > 0) {
    const AudioEncodedInfoLeaf primary = info;
    info.redundant.push_back(primary);
    if (secondary_info_.encoded_bytes > 0) {
      encoded->AppendData(secondary_encoded_.data(), secondary_encoded_.size());
      info.redundant.push_back(secondary_info_);
    }
    secondary_encoded_.SetData(encoded->data() + primary_offset, primary.encoded_bytes);
    secondary_info_ = primary;
  }
  info.payload_type = red_payload_type_;
  info.encoded_bytes = 0;
  for (const AudioEncodedInfoLeaf& block : info.redundant)
    info.encoded_bytes += block.encoded_bytes;
  return info;
}

}  // namespace webrtc
