#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_AUDIO_ENCODER_PCM_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_AUDIO_ENCODER_PCM_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/api/audio_codecs/audio_codec_caps.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"

namespace webrtc {

// A sample-by-sample encoder: buffers 10 ms blocks until a packet is full and
// codes it in one call.
class AudioEncoderPcm : public AudioEncoder {
 public:
  struct Config {
    bool IsOk() const { return frame_size_ms % 10 == 0 && num_channels >= 1; }
    int frame_size_ms;
    size_t num_channels;
    int payload_type;

   protected:
    explicit Config(int payload_type)
        : frame_size_ms(20), num_channels(1), payload_type(payload_type) {}
  };

  ~AudioEncoderPcm() override;

  int SampleRateHz() const override;
  size_t NumChannels() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  void Reset() override;

 protected:
  AudioEncoderPcm(const Config& config, int sample_rate_hz);

  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                              size_t audio_samples, rtc::Buffer* encoded) override;

  // Codes `count` samples into `encoded`; returns the bytes written.
  virtual size_t EncodeCall(const int16_t* audio, size_t count, uint8_t* encoded) = 0;
  virtual size_t BytesPerSample() const = 0;
  // The encoder kind reported in AudioEncodedInfo.
  virtual int GetCodecType() const = 0;

 private:
  const int sample_rate_hz_;
  const size_t num_channels_;
  const int payload_type_;
  const size_t num_10ms_frames_per_packet_;
  const size_t full_frame_samples_;
  std::vector<int16_t> speech_buffer_;
  uint32_t first_timestamp_in_buffer_ = 0;
};

// The packet length given by an SDP "ptime", whole 10 ms limited to
// [min_ms, max_ms]; none when absent or not a positive 32-bit number.
std::optional<int> FrameSizeFromPtime(const AudioSdpFormat& format, int min_ms, int max_ms);

// G.711 A-law at 8 kHz.
class AudioEncoderPcmA final : public AudioEncoderPcm {
 public:
  struct Config : public AudioEncoderPcm::Config {
    Config() : AudioEncoderPcm::Config(8) {}
  };

  explicit AudioEncoderPcmA(const Config& config);
  explicit AudioEncoderPcmA(const CodecInst& codec_inst);

  // A config for a "PCMA" format at 8000 Hz with at least one channel.
  static std::optional<Config> SdpToConfig(const AudioSdpFormat& format, int payload_type);
  // 8000 Hz, the format's channels, 64000 bps.
  static std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat& format);

 protected:
  size_t EncodeCall(const int16_t* audio, size_t count, uint8_t* encoded) override;
  size_t BytesPerSample() const override;
  int GetCodecType() const override;
};

// G.711 mu-law at 8 kHz.
class AudioEncoderPcmU final : public AudioEncoderPcm {
 public:
  struct Config : public AudioEncoderPcm::Config {
    Config() : AudioEncoderPcm::Config(0) {}
  };

  explicit AudioEncoderPcmU(const Config& config);
  explicit AudioEncoderPcmU(const CodecInst& codec_inst);

  // A config for a "PCMU" format at 8000 Hz with at least one channel.
  static std::optional<Config> SdpToConfig(const AudioSdpFormat& format, int payload_type);
  // 8000 Hz, the format's channels, 64000 bps.
  static std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat& format);

 protected:
  size_t EncodeCall(const int16_t* audio, size_t count, uint8_t* encoded) override;
  size_t BytesPerSample() const override;
  int GetCodecType() const override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_AUDIO_ENCODER_PCM_H_
