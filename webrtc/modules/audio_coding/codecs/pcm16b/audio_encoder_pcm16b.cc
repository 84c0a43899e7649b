/*
 * Sets up the PCM encoder base class for raw 16-bit samples, from either a CodecInst or an SDP
 * format. Both routes produce a Config, whose IsOk decides which rates are allowed. Capability
 * queries take the SDP route, and the sample conversion itself is left to WebRtcPcm16b_Encode.
 */
#include "webrtc/modules/audio_coding/codecs/pcm16b/audio_encoder_pcm16b.h"

#include <strings.h>

#include "webrtc/modules/audio_coding/codecs/pcm16b/pcm16b.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

AudioEncoderPcm16B::Config CodecInstToConfig(const CodecInst& codec_inst) {
  AudioEncoderPcm16B::Config config;
  RTC_CHECK_EQ(codec_inst.plfreq % 1000, 0);
  config.sample_rate_hz = codec_inst.plfreq;
  const int samples_per_ms = codec_inst.plfreq / 1000;
  // The packet size has to be a whole number of milliseconds: at 16000 Hz, 16 samples make 1 ms,
  // so 320 becomes 20 and 330 stops at this check.
  RTC_CHECK_EQ(codec_inst.pacsize % samples_per_ms, 0);
  config.frame_size_ms = codec_inst.pacsize / samples_per_ms;
  config.num_channels = codec_inst.channels;
  config.payload_type = codec_inst.pltype;
  return config;
}

}  // namespace

bool AudioEncoderPcm16B::Config::IsOk() const {
  return AudioEncoderPcm::Config::IsOk() &&
         (sample_rate_hz == 8000 || sample_rate_hz == 16000 || sample_rate_hz == 32000 ||
          sample_rate_hz == 48000);
}

AudioEncoderPcm16B::AudioEncoderPcm16B(const Config& config)
    : AudioEncoderPcm(config, config.sample_rate_hz) {}

AudioEncoderPcm16B::AudioEncoderPcm16B(const CodecInst& codec_inst)
    : AudioEncoderPcm16B(CodecInstToConfig(codec_inst)) {}

std::optional<AudioEncoderPcm16B::Config> AudioEncoderPcm16B::SdpToConfig(
    const AudioSdpFormat& format, int payload_type) {
  if (strcasecmp(format.name.c_str(), "L16") != 0 || format.num_channels < 1)
    return std::nullopt;
  Config config;
  config.sample_rate_hz = format.clockrate_hz;
  config.num_channels = format.num_channels;
  config.payload_type = payload_type;
  if (std::optional<int> frame_ms = FrameSizeFromPtime(format, 10, 60))
    config.frame_size_ms = *frame_ms;
  // The rate is not checked here, so callers must ask IsOk as QueryAudioEncoder does: L16 at 44100
  // Hz gets a Config that IsOk rejects.
  return config;
}

std::optional<AudioCodecCaps> AudioEncoderPcm16B::QueryAudioEncoder(
    const AudioSdpFormat& format) {
  const std::optional<Config> config = SdpToConfig(format, 0);
  if (!config || !config->IsOk())
    return std::nullopt;
  // The bitrate follows from 16 bits per sample: 48 kHz stereo gives 48000 * 2 * 16 = 1536000 bits
  // per second.
  return AudioCodecCaps(config->sample_rate_hz, config->num_channels,
                        static_cast<int>(config->sample_rate_hz * config->num_channels * 16));
}

size_t AudioEncoderPcm16B::EncodeCall(const int16_t* audio, size_t count, uint8_t* encoded) {
  return WebRtcPcm16b_Encode(audio, count, encoded);
}
size_t AudioEncoderPcm16B::BytesPerSample() const { return 2; }
int AudioEncoderPcm16B::GetCodecType() const { return 0; }

}  // namespace webrtc
