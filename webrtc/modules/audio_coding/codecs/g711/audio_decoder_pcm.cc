/*
 * Decodes G.711 for both laws with one shared class that differs only in the decode function it is
 * given. ParsePayload cuts a payload into frames that refer back to this decoder, and decoding a
 * frame ends in DecodeInternal. The arithmetic rests on one byte per sample and channel.
 */
#include "webrtc/modules/audio_coding/codecs/g711/audio_decoder_pcm.h"

#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/g711/g711.h"
#include "webrtc/modules/audio_coding/codecs/legacy/legacy_encoded_audio_frame.h"

namespace webrtc {

namespace {
constexpr int kG711RateHz = 8000;
}  // namespace

AudioDecoderG711::AudioDecoderG711(size_t num_channels, DecodeFunction decode)
    : num_channels_(num_channels), decode_(decode) {}

// 10 ms are 80 bytes per channel but 80 timestamp ticks whatever the channel count: in stereo, 160
// bytes advance the timestamp by 80.
std::vector<EncodedAudioFrameResult> AudioDecoderG711::ParsePayload(rtc::Buffer&& payload,
                                                                  uint32_t timestamp) {
  return LegacyEncodedAudioFrame::SplitBySamples(this, std::move(payload), timestamp,
                                                 80 * num_channels_, 80);
}

// G.711 codes each sample by itself, so nothing carries over between packets.
void AudioDecoderG711::Reset() {}

// Samples per channel, so 4 stereo bytes give 2. The channel count must not be zero.
int AudioDecoderG711::PacketDuration(const uint8_t*, size_t encoded_len) const {
  return static_cast<int>(encoded_len / num_channels_);
}

int AudioDecoderG711::SampleRateHz() const {
  return kG711RateHz;
}

size_t AudioDecoderG711::Channels() const {
  return num_channels_;
}

int AudioDecoderG711::DecodeInternal(const uint8_t* encoded, size_t encoded_len, int,
                                     int16_t* decoded, SpeechType* speech_type) {
  int16_t type = 1;
  // Whole sample groups only: a trailing partial one would write past the
  // room PacketDuration asked for.
  const size_t ret = decode_(encoded, encoded_len - encoded_len % num_channels_, decoded, &type);
  *speech_type = type == 2 ? kComfortNoise : kSpeech;
  // Counts samples over all channels, unlike PacketDuration: 3 stereo bytes are cut to 2 and
  // return 2.
  return static_cast<int>(ret);
}

AudioDecoderPcmU::AudioDecoderPcmU(size_t num_channels)
    : AudioDecoderG711(num_channels, WebRtcG711_DecodeU) {}

AudioDecoderPcmA::AudioDecoderPcmA(size_t num_channels)
    : AudioDecoderG711(num_channels, WebRtcG711_DecodeA) {}

}  // namespace webrtc
