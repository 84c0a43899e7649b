/*
 * Wraps a speech encoder and repeats each non-empty payload behind the next non-empty one, unless
 * a Reset comes between them.
 */
#include "webrtc/modules/audio_coding/codecs/red/audio_encoder_copy_red.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

AudioEncoderCopyRed::AudioEncoderCopyRed(Config&& config)
    : ForwardingAudioEncoder(std::move(config.speech_encoder)),
      red_payload_type_(config.payload_type) {
  RTC_CHECK(speech_encoder()) << "Speech encoder not provided.";
}

AudioEncoderCopyRed::~AudioEncoderCopyRed() = default;

void AudioEncoderCopyRed::Reset() {
  speech_encoder()->Reset();
  secondary_encoded_.Clear();
  // EncodeImpl tests this size, so zero is what keeps the old payload out of the next packet.
  secondary_info_.encoded_bytes = 0;
}

AudioEncodedInfo AudioEncoderCopyRed::EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                                                 size_t audio_samples, rtc::Buffer* encoded) {
  const size_t primary_offset = encoded->size();
  AudioEncodedInfo info =
      speech_encoder()->Encode(rtp_timestamp, audio, audio_samples, encoded);
  RTC_CHECK(info.redundant.empty()) << "Cannot use nested redundant encoders.";

  if (info.encoded_bytes > 0) {
    // Copied before the total below replaces info.encoded_bytes, so this block keeps its own size.
    const AudioEncodedInfoLeaf primary = info;
    info.redundant.push_back(primary);
    // The old secondary has to be appended here, before the new primary overwrites it below.
    if (secondary_info_.encoded_bytes > 0) {
      encoded->AppendData(secondary_encoded_.data(), secondary_encoded_.size());
      info.redundant.push_back(secondary_info_);
    }
    // data() is read after the append, which may have moved the storage; the offset skips bytes
    // the buffer held on entry.
    secondary_encoded_.SetData(encoded->data() + primary_offset, primary.encoded_bytes);
    secondary_info_ = primary;
  }
  info.payload_type = red_payload_type_;
  // The total covers all blocks: a new payload of 2 bytes and an old one of 3 give 5.
  info.encoded_bytes = 0;
  for (const AudioEncodedInfoLeaf& block : info.redundant)
    info.encoded_bytes += block.encoded_bytes;
  return info;
}

}  // namespace webrtc
