#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_FORWARDING_FORWARDING_AUDIO_ENCODER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_FORWARDING_FORWARDING_AUDIO_ENCODER_H_

#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/audio_codecs/audio_encoder.h"

namespace webrtc {

// The base of encoders that wrap a speech encoder (comfort noise, RED): its
// rates, packet sizes, bitrate and network settings are the speech
// encoder's; DTX, the network adaptor, RTT, overhead and frame length range
// keep AudioEncoder's defaults. The speech encoder is owned and can be
// reclaimed.
class ForwardingAudioEncoder : public AudioEncoder {
 public:
  ~ForwardingAudioEncoder() override;
  ForwardingAudioEncoder(const ForwardingAudioEncoder&) = delete;
  ForwardingAudioEncoder& operator=(const ForwardingAudioEncoder&) = delete;

  int SampleRateHz() const override;
  size_t NumChannels() const override;
  int RtpTimestampRateHz() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  bool SetFec(bool enable) override;
  bool SetDtx(bool enable) override;
  bool SetApplication(Application application) override;
  void SetMaxPlaybackRate(int frequency_hz) override;
  std::vector<std::unique_ptr<AudioEncoder>*> ReclaimContainedEncoders() override;
  void OnReceivedUplinkPacketLossFraction(float uplink_packet_loss_fraction) override;
  void OnReceivedUplinkRecoverablePacketLossFraction(
      float uplink_recoverable_packet_loss_fraction) override;
  void OnReceivedUplinkBandwidth(int target_audio_bitrate_bps,
                                 std::optional<int64_t> bwe_period_ms) override;

 protected:
  explicit ForwardingAudioEncoder(std::unique_ptr<AudioEncoder> speech_encoder);
  AudioEncoder* speech_encoder() const { return speech_encoder_.get(); }

 private:
  std::unique_ptr<AudioEncoder> speech_encoder_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_FORWARDING_FORWARDING_AUDIO_ENCODER_H_
