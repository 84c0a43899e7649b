/*
 * Passes the calls of the AudioEncoder interface defined here straight to one owned speech encoder
 * and hands back its answers unchanged. A derived encoder supplies that speech encoder at
 * construction and adds its own encoding on top. No setting is cached, so a change made in the
 * speech encoder is visible at the next query.
 */
#include "webrtc/modules/audio_coding/codecs/forwarding/forwarding_audio_encoder.h"

namespace webrtc {

// Takes ownership. The pointer must not be null, as the methods below dereference it without a
// check.
ForwardingAudioEncoder::ForwardingAudioEncoder(std::unique_ptr<AudioEncoder> speech_encoder)
    : speech_encoder_(std::move(speech_encoder)) {}

ForwardingAudioEncoder::~ForwardingAudioEncoder() = default;

int ForwardingAudioEncoder::SampleRateHz() const { return speech_encoder_->SampleRateHz(); }
size_t ForwardingAudioEncoder::NumChannels() const { return speech_encoder_->NumChannels(); }
// Asked separately from the sample rate because the two can differ: G.722 samples at 16000 Hz
// behind an RTP clock of 8000 Hz.
int ForwardingAudioEncoder::RtpTimestampRateHz() const {
  return speech_encoder_->RtpTimestampRateHz();
}
size_t ForwardingAudioEncoder::Num10MsFramesInNextPacket() const {
  return speech_encoder_->Num10MsFramesInNextPacket();
}
size_t ForwardingAudioEncoder::Max10MsFramesInAPacket() const {
  return speech_encoder_->Max10MsFramesInAPacket();
}
int ForwardingAudioEncoder::GetTargetBitrate() const {
  return speech_encoder_->GetTargetBitrate();
}
// The result is the speech encoder's own, so a caller learns whether that encoder accepted the
// setting.
bool ForwardingAudioEncoder::SetFec(bool enable) { return speech_encoder_->SetFec(enable); }
bool ForwardingAudioEncoder::SetDtx(bool enable) { return speech_encoder_->SetDtx(enable); }
bool ForwardingAudioEncoder::SetApplication(Application application) {
  return speech_encoder_->SetApplication(application);
}
void ForwardingAudioEncoder::SetMaxPlaybackRate(int frequency_hz) {
  speech_encoder_->SetMaxPlaybackRate(frequency_hz);
}

// Gives the address of the owning pointer itself, so the caller can move the encoder out. After
// that the member is null and no forwarding method may be called. The address is valid only while
// this object lives.
std::vector<std::unique_ptr<AudioEncoder>*> ForwardingAudioEncoder::ReclaimContainedEncoders() {
  return {&speech_encoder_};
}

void ForwardingAudioEncoder::OnReceivedUplinkPacketLossFraction(
    float uplink_packet_loss_fraction) {
  speech_encoder_->OnReceivedUplinkPacketLossFraction(uplink_packet_loss_fraction);
}

void ForwardingAudioEncoder::OnReceivedUplinkRecoverablePacketLossFraction(
    float uplink_recoverable_packet_loss_fraction) {
  speech_encoder_->OnReceivedUplinkRecoverablePacketLossFraction(
      uplink_recoverable_packet_loss_fraction);
}

void ForwardingAudioEncoder::OnReceivedUplinkBandwidth(int target_audio_bitrate_bps,
                                                       std::optional<int64_t> bwe_period_ms) {
  speech_encoder_->OnReceivedUplinkBandwidth(target_audio_bitrate_bps, bwe_period_ms);
}

}  // namespace webrtc
