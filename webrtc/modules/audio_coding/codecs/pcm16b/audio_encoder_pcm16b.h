#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_AUDIO_ENCODER_PCM16B_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_AUDIO_ENCODER_PCM16B_H_

#include <optional>

#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"

namespace webrtc {

// 16-bit linear PCM ("L16"), big-endian samples.
class AudioEncoderPcm16B final : public AudioEncoderPcm {
 public:
  struct Config : public AudioEncoderPcm::Config {
    Config() : AudioEncoderPcm::Config(107) { frame_size_ms = 10; }
    bool IsOk() const;
    int sample_rate_hz = 8000;
  };

  explicit AudioEncoderPcm16B(const Config& config);
  explicit AudioEncoderPcm16B(const CodecInst& codec_inst);

  // A config for an "L16" format with at least one channel, at its clock rate.
  static std::optional<Config> SdpToConfig(const AudioSdpFormat& format, int payload_type);
  // Only at 8, 16, 32 and 48 kHz: rate x channels x 16 bps.
  static std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat& format);

 protected:
  size_t EncodeCall(const int16_t* audio, size_t count, uint8_t* encoded) override;
  size_t BytesPerSample() const override;
  int GetCodecType() const override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_AUDIO_ENCODER_PCM16B_H_
