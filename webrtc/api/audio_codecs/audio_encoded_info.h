#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODED_INFO_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODED_INFO_H_

#include <stddef.h>
#include <stdint.h>

#include <utility>
#include <vector>

namespace webrtc {

// One encoded block: what an encode call appended to the output buffer.
struct AudioEncodedInfoLeaf {
  size_t encoded_bytes = 0;
  uint32_t encoded_timestamp = 0;
  int payload_type = 0;
  // The Opus encoder's pitch-activity pair; the first goes on with the packet.
  float pitch_activity = 0.0f;
  float pitch_activity_second = 0.0f;
  bool send_even_if_empty = false;
  bool speech = true;
  // Set by the Opus encoder when the packet is CELT only.
  int celt_only = 0;
  // 0 other (16-bit linear PCM), 1 Opus, 3 G.711 A-law, 4 G.711 mu-law, 6 iLBC.
  int encoder_type = 0;
};

// The result of one encode call: the leaf and, for encoders that pack several
// blocks into one packet, the list of redundant leaves. Moving it leaves the
// source's list empty.
struct AudioEncodedInfo : public AudioEncodedInfoLeaf {
  AudioEncodedInfo() = default;
  AudioEncodedInfo(const AudioEncodedInfo&) = default;
  AudioEncodedInfo(AudioEncodedInfo&& other) noexcept
      : AudioEncodedInfoLeaf(other), redundant(std::move(other.redundant)) {
    other.redundant.clear();
  }
  AudioEncodedInfo& operator=(const AudioEncodedInfo&) = default;
  AudioEncodedInfo& operator=(AudioEncodedInfo&& other) noexcept {
    AudioEncodedInfoLeaf::operator=(other);
    redundant = std::move(other.redundant);
    other.redundant.clear();
    return *this;
  }

  std::vector<AudioEncodedInfoLeaf> redundant;
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODED_INFO_H_
