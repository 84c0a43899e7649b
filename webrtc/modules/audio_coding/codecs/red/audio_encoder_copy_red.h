#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/rtc_base/buffer.h"

namespace webrtc {

// RFC 2198 redundancy by repetition: each packet carries the speech
// encoder's new payload followed by a copy of the previous non-empty one,
// reported newest first as the redundant sub-blocks.
class AudioEncoderCopyRed final : public AudioEncoder {
 public:
  struct Config {
    int payload_type = 0;
    std::unique_ptr<AudioEncoder> speech_encoder;
  };

  explicit AudioEncoderCopyRed(Config&& config);
  ~AudioEncoderCopyRed() override;
  AudioEncoderCopyRed(const AudioEncoderCopyRed&) = delete;
  AudioEncoderCopyRed& operator=(const AudioEncoderCopyRed&) = delete;

  int SampleRateHz() const override;
  size_t NumChannels() const override;
  int RtpTimestampRateHz() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  // Resets the speech encoder and forgets the previous payload.
  void Reset() override;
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
  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                              size_t audio_samples, rtc::Buffer* encoded) override;

 private:
  std::unique_ptr<AudioEncoder> speech_encoder_;
  const int red_payload_type_;
  rtc::Buffer secondary_encoded_;
  AudioEncodedInfoLeaf secondary_info_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_
