/*
 * Collects 10 ms blocks of samples until a packet is full, then codes them in a single call to the
 * derived class. The G.711 template adds the law's encode function and builds its configuration
 * from an SDP format or a legacy record. The packet length is fixed at construction, so the blocks
 * passed in must add up to it exactly.
 */
#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"

#include <strings.h>

#include <limits>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/string_to_number.h"

namespace webrtc {
namespace {

constexpr int kG711RateHz = 8000;
constexpr int kG711BitrateBps = 64000;
constexpr int kG711MinFrameMs = 10;
constexpr int kG711MaxFrameMs = 60;

}  // namespace

// Rounds down to 10 ms before limiting, so with limits 10 and 60 a ptime of 35 gives 30, 5 goes to
// 0 and is raised to 10, and 100 gives 60.
std::optional<int> FrameSizeFromPtime(const AudioSdpFormat& format, int min_ms, int max_ms) {
  const auto ptime = format.parameters.find("ptime");
  if (ptime == format.parameters.end())
    return std::nullopt;
  const std::optional<int64_t> value = rtc::ParseSignedNumber(ptime->second);
  // A value beyond 32 bits counts as unusable and is not cut to max_ms, so the caller keeps its
  // default.
  if (!value || *value <= 0 || *value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  const int64_t whole = *value / 10 * 10;
  return static_cast<int>(std::min<int64_t>(max_ms, std::max<int64_t>(min_ms, whole)));
}

// The sample count multiplies before dividing by 1000, which keeps rates such as 44100 Hz exact: 2
// channels * 10 ms * 44100 / 1000 = 882.
AudioEncoderPcm::AudioEncoderPcm(const Config& config, int sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz),
      num_channels_(config.num_channels),
      payload_type_(config.payload_type),
      num_10ms_frames_per_packet_(static_cast<size_t>(config.frame_size_ms / 10)),
      full_frame_samples_(config.num_channels * config.frame_size_ms * sample_rate_hz /
                          1000) {
  RTC_CHECK_GT(sample_rate_hz, 0) << "Sample rate must be larger than 0 Hz";
  RTC_CHECK_EQ(config.frame_size_ms % 10, 0)
      << "Frame size must be an integer multiple of 10 ms.";
  // Room for a full packet up front, so adding blocks does not reallocate. It comes after the
  // checks, so a refused configuration reserves nothing.
  speech_buffer_.reserve(full_frame_samples_);
}

AudioEncoderPcm::~AudioEncoderPcm() = default;

int AudioEncoderPcm::SampleRateHz() const { return sample_rate_hz_; }
size_t AudioEncoderPcm::NumChannels() const { return num_channels_; }
size_t AudioEncoderPcm::Num10MsFramesInNextPacket() const { return num_10ms_frames_per_packet_; }
size_t AudioEncoderPcm::Max10MsFramesInAPacket() const { return num_10ms_frames_per_packet_; }

// Follows the channel count: 8 * 1 * 8000 gives 64000 bps for mono G.711 and 128000 for stereo.
int AudioEncoderPcm::GetTargetBitrate() const {
  return static_cast<int>(8 * BytesPerSample() * SampleRateHz() * NumChannels());
}

// The emptied buffer also makes the next block set a new packet timestamp.
void AudioEncoderPcm::Reset() { speech_buffer_.clear(); }

AudioEncodedInfo AudioEncoderPcm::EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                                             size_t audio_samples, rtc::Buffer* encoded) {
  // A packet carries the timestamp of its first block, so later blocks must not overwrite it.
  if (speech_buffer_.empty())
    first_timestamp_in_buffer_ = rtp_timestamp;
  speech_buffer_.insert(speech_buffer_.end(), audio, audio + audio_samples);
  if (speech_buffer_.size() < full_frame_samples_)
    return AudioEncodedInfo();
  // Blocks must end exactly on the packet boundary. A larger total is fatal, since the surplus
  // would have no packet to go to.
  RTC_CHECK_EQ(speech_buffer_.size(), full_frame_samples_);
  // The packet is appended, and bytes already in `encoded` stay in front of it. The buffer grows
  // to the full packet size first, then shrinks to what EncodeCall reported.
  const size_t offset = encoded->size();
  const size_t space = full_frame_samples_ * BytesPerSample();
  encoded->SetSize(offset + space);
  const size_t written =
      std::min(space, EncodeCall(speech_buffer_.data(), full_frame_samples_,
                                 encoded->data() + offset));
  encoded->SetSize(offset + written);
  speech_buffer_.clear();
  AudioEncodedInfo info;
  info.encoded_bytes = written;
  info.encoded_timestamp = first_timestamp_in_buffer_;
  info.payload_type = payload_type_;
  info.encoder_type = GetCodecType();
  return info;
}

template <typename Law>
AudioEncoderG711<Law>::AudioEncoderG711(const Config& config)
    : AudioEncoderPcm(config, kG711RateHz) {}

template <typename Law>
AudioEncoderG711<Law>::AudioEncoderG711(const CodecInst& codec_inst)
    : AudioEncoderG711(ConfigFromCodecInst(codec_inst)) {}

template <typename Law>
typename AudioEncoderG711<Law>::Config AudioEncoderG711<Law>::ConfigFromCodecInst(
    const CodecInst& codec_inst) {
  Config config;
  // pacsize counts samples per channel, 8 per millisecond at 8 kHz, so 240 becomes 30 ms.
  config.frame_size_ms = codec_inst.pacsize / 8;
  config.num_channels = codec_inst.channels;
  config.payload_type = codec_inst.pltype;
  return config;
}

template <typename Law>
std::optional<typename AudioEncoderG711<Law>::Config> AudioEncoderG711<Law>::SdpToConfig(
    const AudioSdpFormat& format, int payload_type) {
  // Names compare without regard to case, so "pcmu" matches PCMU.
  if (strcasecmp(format.name.c_str(), Law::kName) != 0 || format.clockrate_hz != kG711RateHz ||
      format.num_channels < 1)
    return std::nullopt;
  Config config;
  config.num_channels = format.num_channels;
  config.payload_type = payload_type;
  // Without a usable ptime the configuration keeps its default of 20 ms.
  if (std::optional<int> frame_ms = FrameSizeFromPtime(format, kG711MinFrameMs, kG711MaxFrameMs))
    config.frame_size_ms = *frame_ms;
  return config;
}

template <typename Law>
std::optional<AudioCodecCaps> AudioEncoderG711<Law>::QueryAudioEncoder(
    const AudioSdpFormat& format) {
  // Only whether a configuration results matters here, so the payload type 0 has no effect.
  if (!SdpToConfig(format, 0))
    return std::nullopt;
  return AudioCodecCaps(kG711RateHz, format.num_channels, kG711BitrateBps);
}

// The template's member functions are defined in this file, and the header declares these two
// instantiations extern. Another law needs its own line here, or its users will not link.
template class AudioEncoderG711<G711ALaw>;
template class AudioEncoderG711<G711MuLaw>;

}  // namespace webrtc
