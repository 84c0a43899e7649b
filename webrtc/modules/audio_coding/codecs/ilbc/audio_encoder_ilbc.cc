/*
 * Gathers 10 ms blocks of 8 kHz mono audio into packets of 20, 30, 40 or 60 ms and encodes each
 * with iLBC once its last block arrives. The block counter drives EncodeImpl: it says where the
 * next block goes and when the packet is full. Reset builds a fresh codec instance and also serves
 * as the constructor's last step. SDP formats are turned into a Config first, so queries and
 * construction rest on the same validity check.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_encoder_ilbc.h"

#include <strings.h>

#include <algorithm>

#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr size_t kSamplesPer10Ms = 80;
constexpr int kMinFrameMs = 20;
constexpr int kMaxFrameMs = 60;

// 20 ms frames (20 and 40 ms packets) or 30 ms frames (30 and 60 ms packets).
int BitrateOf(int frame_size_ms) { return frame_size_ms % 30 == 0 ? 13333 : 15200; }

// Bytes of a packet of `blocks` 10 ms blocks: two or four 20 ms frames'
// worth (38 per frame), three or six 30 ms frames' (50 per frame).
size_t PacketBytes(size_t blocks) {
  switch (blocks) {
    case 2:
      return 38;
    case 3:
      return 50;
    case 4:
      return 76;
    default:
      return 100;
  }
}

AudioEncoderIlbc::Config ConfigFromCodecInst(const CodecInst& codec_inst) {
  AudioEncoderIlbc::Config config;
  // At 8 kHz there are 8 samples per millisecond, so a pacsize of 240 samples means 30 ms.
  config.frame_size_ms = codec_inst.pacsize / 8;
  config.payload_type = codec_inst.pltype;
  return config;
}

}  // namespace

AudioEncoderIlbc::AudioEncoderIlbc(const Config& config)
    : frame_size_ms_(config.frame_size_ms),
      payload_type_(config.payload_type),
      num_10ms_frames_per_packet_(static_cast<size_t>(config.frame_size_ms / 10)) {
  // The check comes before Reset, which derives the codec's frame length from the configured size.
  RTC_CHECK(config.IsOk());
  Reset();
}

AudioEncoderIlbc::AudioEncoderIlbc(const CodecInst& codec_inst)
    : AudioEncoderIlbc(ConfigFromCodecInst(codec_inst)) {}

AudioEncoderIlbc::~AudioEncoderIlbc() { RTC_CHECK_EQ(0, WebRtcIlbcfix_EncoderFree(encoder_)); }

std::optional<AudioEncoderIlbc::Config> AudioEncoderIlbc::SdpToConfig(const AudioSdpFormat& format,
                                                                      int payload_type) {
  if (strcasecmp(format.name.c_str(), "ilbc") != 0 || format.clockrate_hz != kIlbcSampleRateHz ||
      format.num_channels != 1) {
    return std::nullopt;
  }
  Config config;
  config.payload_type = payload_type;
  // Without a usable ptime the config keeps its default frame size.
  if (std::optional<int> frame_ms = FrameSizeFromPtime(format, kMinFrameMs, kMaxFrameMs))
    config.frame_size_ms = *frame_ms;
  // The constructor demands the same IsOk, so a config that cannot be constructed is turned down
  // here instead of stopping the process there.
  if (!config.IsOk()) return std::nullopt;
  return config;
}

std::optional<AudioCodecCaps> AudioEncoderIlbc::QueryAudioEncoder(const AudioSdpFormat& format) {
  const std::optional<Config> config = SdpToConfig(format, 0);
  if (!config) return std::nullopt;
  // The rate follows from the frame sizes: 38 bytes per 20 ms are 15200 bit/s and 50 bytes per 30
  // ms about 13333.
  return AudioCodecCaps(kIlbcSampleRateHz, 1, BitrateOf(config->frame_size_ms));
}

int AudioEncoderIlbc::SampleRateHz() const { return kIlbcSampleRateHz; }
size_t AudioEncoderIlbc::NumChannels() const { return 1; }
size_t AudioEncoderIlbc::Num10MsFramesInNextPacket() const { return num_10ms_frames_per_packet_; }
size_t AudioEncoderIlbc::Max10MsFramesInAPacket() const { return num_10ms_frames_per_packet_; }
int AudioEncoderIlbc::GetTargetBitrate() const { return BitrateOf(frame_size_ms_); }

void AudioEncoderIlbc::Reset() {
  // The old instance must be freed before the create call overwrites the only pointer to it.
  if (encoder_) RTC_CHECK_EQ(0, WebRtcIlbcfix_EncoderFree(encoder_));
  RTC_CHECK_EQ(0, WebRtcIlbcfix_EncoderCreate(&encoder_));
  // Packets longer than 30 ms carry two codec frames, so 40 becomes 20 and 60 becomes 30.
  const int16_t encoder_frame_size_ms =
      static_cast<int16_t>(frame_size_ms_ > 30 ? frame_size_ms_ / 2 : frame_size_ms_);
  RTC_CHECK_EQ(0, WebRtcIlbcfix_EncoderInit(encoder_, encoder_frame_size_ms));
  // Blocks of an unfinished packet are dropped; the next block starts a new one.
  num_10ms_frames_buffered_ = 0;
}

AudioEncodedInfo AudioEncoderIlbc::EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                                              size_t audio_samples, rtc::Buffer* encoded) {
  // A packet is stamped with the time of its earliest block, not of the call that completes it.
  if (num_10ms_frames_buffered_ == 0) first_timestamp_in_buffer_ = rtp_timestamp;
  // Block k starts at sample 80 * k, so each call must bring exactly 80 samples; fewer would leave
  // stale audio in the gap.
  std::copy(audio, audio + audio_samples,
            input_buffer_ + kSamplesPer10Ms * num_10ms_frames_buffered_);
  // Until the packet is full the caller gets an empty info and its buffer is untouched: with 30 ms
  // packets, the first two calls of three.
  if (++num_10ms_frames_buffered_ < num_10ms_frames_per_packet_) return AudioEncodedInfo();
  RTC_CHECK_EQ(num_10ms_frames_buffered_, num_10ms_frames_per_packet_);
  num_10ms_frames_buffered_ = 0;
  const size_t offset = encoded->size();
  const size_t bytes = PacketBytes(num_10ms_frames_per_packet_);
  // The codec writes through a raw pointer, so the buffer is grown first and data() is taken
  // afterwards, as growing may move the storage. Bytes already in the buffer stay in front: with
  // 12 there, a 30 ms packet makes it 62 long and is written from 12 on.
  encoded->SetSize(offset + bytes);
  const int r = WebRtcIlbcfix_Encode(encoder_, input_buffer_,
                                     kSamplesPer10Ms * num_10ms_frames_per_packet_,
                                     encoded->data() + offset);
  // A negative result would turn into a huge size in the casts below.
  RTC_CHECK_GE(r, 0);
  encoded->SetSize(offset + static_cast<size_t>(r));
  AudioEncodedInfo info;
  info.encoded_bytes = static_cast<size_t>(r);
  info.encoded_timestamp = first_timestamp_in_buffer_;
  info.payload_type = payload_type_;
  info.encoder_type = 6;
  return info;
}

}  // namespace webrtc
