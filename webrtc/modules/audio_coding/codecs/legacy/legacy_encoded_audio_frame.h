#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_LEGACY_LEGACY_ENCODED_AUDIO_FRAME_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_LEGACY_LEGACY_ENCODED_AUDIO_FRAME_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/rtc_base/buffer.h"

namespace webrtc {

// A frame of a sample-based codec: its bytes, decoded by its decoder.
class LegacyEncodedAudioFrame final : public EncodedAudioFrame {
 public:
  LegacyEncodedAudioFrame(AudioDecoder* decoder, rtc::Buffer&& payload);

  size_t Duration() const override;
  std::optional<DecodeResult> Decode(int16_t* decoded) const override;

  // Cuts a payload into frames of 20 ms or more (halving while a chunk holds
  // 40 ms or more). Sizes are given per 10 ms, so that rates of no whole
  // samples per millisecond (44100 Hz) split as well.
  static std::vector<EncodedAudioFrameResult> SplitBySamples(AudioDecoder* decoder,
                                                             rtc::Buffer&& payload,
                                                             uint32_t timestamp,
                                                             size_t bytes_per_10ms,
                                                             uint32_t timestamps_per_10ms);

 private:
  AudioDecoder* const decoder_;
  const rtc::Buffer payload_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_LEGACY_LEGACY_ENCODED_AUDIO_FRAME_H_
