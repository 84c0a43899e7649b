/*
 * Wraps the bytes of a packet as frames that call back into the decoder for their duration and
 * samples, and cuts long packets into several such frames. The frames hold a plain pointer to the
 * decoder, which must outlive them.
 */
#include "webrtc/modules/audio_coding/codecs/legacy/legacy_encoded_audio_frame.h"

#include <algorithm>
#include <memory>

namespace webrtc {

LegacyEncodedAudioFrame::LegacyEncodedAudioFrame(AudioDecoder* decoder, rtc::Buffer&& payload)
    : decoder_(decoder), payload_(std::move(payload)) {}

size_t LegacyEncodedAudioFrame::Duration() const {
  const int duration = decoder_->PacketDuration(payload_.data(), payload_.size());
  // A decoder error counts as zero length, which also leaves Decode with no output room to offer.
  return duration < 0 ? 0 : static_cast<size_t>(duration);
}

std::optional<EncodedAudioFrame::DecodeResult> LegacyEncodedAudioFrame::Decode(
    int16_t* decoded) const {
  AudioDecoder::SpeechType speech_type = AudioDecoder::kSpeech;
  // Duration is per channel, so the room in bytes needs the channel count as well.
  const size_t room_bytes = Duration() * decoder_->Channels() * sizeof(int16_t);
  const int ret = decoder_->Decode(payload_.data(), payload_.size(), decoder_->SampleRateHz(),
                                   room_bytes, decoded, &speech_type);
  if (ret < 0)
    return std::nullopt;
  return DecodeResult{static_cast<size_t>(ret), speech_type, 0};
}

std::vector<EncodedAudioFrameResult> LegacyEncodedAudioFrame::SplitBySamples(
    AudioDecoder* decoder, rtc::Buffer&& payload, uint32_t timestamp, size_t bytes_per_10ms,
    uint32_t timestamps_per_10ms) {
  std::vector<EncodedAudioFrameResult> results;
  const size_t min_chunk_size = bytes_per_10ms * 2;
  // Short payloads, empty ones included, stay one frame.
  if (payload.size() <= min_chunk_size) {
    results.emplace_back(timestamp, 0,
                         std::make_unique<LegacyEncodedAudioFrame>(decoder, std::move(payload)));
    return results;
  }
  size_t split_size = payload.size();
  // With 80 bytes per 10 ms, 800 bytes halve to 400 and then 200, which is below 320: four chunks
  // of 25 ms.
  while (split_size >= 2 * min_chunk_size)
    split_size /= 2;
  // Multiplies before dividing, so chunks of no whole 10 ms keep their exact duration.
  const uint32_t timestamps_per_chunk =
      static_cast<uint32_t>(split_size * timestamps_per_10ms / bytes_per_10ms);
  for (size_t at = 0; at < payload.size(); at += split_size) {
    // Halving rounds down, so a short last chunk can remain: 801 bytes give four chunks of 200 and
    // one of 1.
    const size_t size = std::min(split_size, payload.size() - at);
    rtc::Buffer chunk(payload.data() + at, size);
    results.emplace_back(timestamp, 0,
                         std::make_unique<LegacyEncodedAudioFrame>(decoder, std::move(chunk)));
    timestamp += timestamps_per_chunk;
  }
  return results;
}

}  // namespace webrtc
