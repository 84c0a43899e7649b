#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_AUDIO_ENCODER_ILBC_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_AUDIO_ENCODER_ILBC_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "webrtc/api/audio_codecs/audio_codec_caps.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"

namespace webrtc {

// iLBC at 8 kHz mono: buffers 10 ms blocks until a packet of 20, 30, 40 or 60
// ms is full and codes it as one, two or three codec frames (40 ms packets
// with 20 ms frames, 60 ms packets with 30 ms frames).
class AudioEncoderIlbc final : public AudioEncoder {
 public:
  struct Config {
    bool IsOk() const {
      return frame_size_ms == 20 || frame_size_ms == 30 || frame_size_ms == 40 ||
             frame_size_ms == 60;
    }
    int frame_size_ms = 30;
    int payload_type = 102;
  };

  // Stops the process unless the config is OK.
  explicit AudioEncoderIlbc(const Config& config);
  // Frame length pacsize / 8 and payload type from the record.
  explicit AudioEncoderIlbc(const CodecInst& codec_inst);
  ~AudioEncoderIlbc() override;

  AudioEncoderIlbc(const AudioEncoderIlbc&) = delete;
  AudioEncoderIlbc& operator=(const AudioEncoderIlbc&) = delete;

  // A config for "ilbc" at 8000 Hz, one channel; 30 ms unless a "ptime" gives
  // 20, 30, 40 or 60 ms (50..59 give none).
  static std::optional<Config> SdpToConfig(const AudioSdpFormat& format, int payload_type);
  // 8000 Hz, one channel, 15200 bps for 20 and 40 ms, 13333 for 30 and 60 ms.
  static std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat& format);

  int SampleRateHz() const override;
  size_t NumChannels() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  void Reset() override;

 protected:
  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio, size_t audio_samples,
                              rtc::Buffer* encoded) override;

 private:
  static constexpr size_t kMaxSamplesPerPacket = 480;

  const int frame_size_ms_;
  const int payload_type_;
  const size_t num_10ms_frames_per_packet_;
  size_t num_10ms_frames_buffered_ = 0;
  uint32_t first_timestamp_in_buffer_ = 0;
  int16_t input_buffer_[kMaxSamplesPerPacket];
  IlbcEncoderInstance* encoder_ = nullptr;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_AUDIO_ENCODER_ILBC_H_
