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
#include "webrtc/modules/audio_coding/codecs/g711/g711.h"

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

// G.711 at 8 kHz in one of its two laws (AudioEncoderPcmA, AudioEncoderPcmU).
template <typename Law>
class AudioEncoderG711 final : public AudioEncoderPcm {
 public:
  struct Config : public AudioEncoderPcm::Config {
    Config() : AudioEncoderPcm::Config(Law::kDefaultPayloadType) {}
  };

  explicit AudioEncoderG711(const Config& config);
  // Frame length pacsize / 8, channels and payload type from the record.
  explicit AudioEncoderG711(const CodecInst& codec_inst);

  // A config for the law's format ("PCMA", "PCMU") at 8000 Hz with at least
  // one channel.
  static std::optional<Config> SdpToConfig(const AudioSdpFormat& format, int payload_type);
  // 8000 Hz, the format's channels, 64000 bps whatever their number.
  static std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat& format);

 protected:
  size_t EncodeCall(const int16_t* audio, size_t count, uint8_t* encoded) override {
    return Law::kEncode(audio, count, encoded);
  }
  size_t BytesPerSample() const override { return 1; }
  int GetCodecType() const override { return Law::kCodecType; }

 private:
  static Config ConfigFromCodecInst(const CodecInst& codec_inst);
};

struct G711ALaw {
  static constexpr const char* kName = "PCMA";
  static constexpr int kDefaultPayloadType = 8;
  static constexpr int kCodecType = 3;
  static constexpr auto kEncode = WebRtcG711_EncodeA;
};
struct G711MuLaw {
  static constexpr const char* kName = "PCMU";
  static constexpr int kDefaultPayloadType = 0;
  static constexpr int kCodecType = 4;
  static constexpr auto kEncode = WebRtcG711_EncodeU;
};

using AudioEncoderPcmA = AudioEncoderG711<G711ALaw>;
using AudioEncoderPcmU = AudioEncoderG711<G711MuLaw>;

extern template class AudioEncoderG711<G711ALaw>;
extern template class AudioEncoderG711<G711MuLaw>;

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_AUDIO_ENCODER_PCM_H_
