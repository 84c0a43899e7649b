#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_AUDIO_ENCODER_CNG_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_AUDIO_ENCODER_CNG_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/audio_coding/codecs/forwarding/forwarding_audio_encoder.h"
#include "webrtc/common_audio/voice_activity/vad.h"
#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_encoder.h"

namespace webrtc {

// Discontinuous transmission over a mono speech encoder: for each packet's
// audio a voice activity detector decides; active audio goes through the
// speech encoder, passive audio becomes at most one RFC 3389 SID frame (one
// is forced after speech, further ones follow the SID interval).
class AudioEncoderCng final : public ForwardingAudioEncoder {
 public:
  struct Config {
    Config();
    Config(Config&&);
    ~Config();
    bool IsOk() const;

    size_t num_channels = 1;
    int payload_type = 13;
    std::unique_ptr<AudioEncoder> speech_encoder;
    Vad::Aggressiveness vad_mode = Vad::kVadNormal;
    int sid_frame_interval_ms = 100;
    int num_cng_coefficients = 8;
    // A detector made elsewhere (tests inject one); owned once given.
    std::unique_ptr<Vad> vad;
  };

  explicit AudioEncoderCng(Config&& config);
  ~AudioEncoderCng() override;

  size_t NumChannels() const override;
  // Resets the speech encoder, the detector and the SID state; drops buffered audio.
  void Reset() override;

 protected:
  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                              size_t audio_samples, rtc::Buffer* encoded) override;

 private:
  AudioEncodedInfo EncodePassive(size_t frames_to_encode, rtc::Buffer* encoded);
  AudioEncodedInfo EncodeActive(size_t frames_to_encode, rtc::Buffer* encoded);
  size_t SamplesPer10msFrame() const;

  const int cng_payload_type_;
  const int num_cng_coefficients_;
  const int sid_frame_interval_ms_;
  std::vector<int16_t> speech_buffer_;
  std::vector<uint32_t> rtp_timestamps_;
  bool last_frame_active_ = true;
  std::unique_ptr<Vad> vad_;
  std::unique_ptr<ComfortNoiseEncoder> cng_encoder_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_AUDIO_ENCODER_CNG_H_
