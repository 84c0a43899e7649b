/*
 * Converts between native 16-bit samples and byte pairs, high byte first, using shifts so that the
 * host's byte order does not matter.
 */
#include "webrtc/modules/audio_coding/codecs/pcm16b/pcm16b.h"

size_t WebRtcPcm16b_Encode(const int16_t* speech, size_t len,
                           uint8_t* encoded) {
  for (size_t i = 0; i < len; ++i) {
    // Unsigned, so the shift brings in no sign bits: -2 becomes 0xFFFE and is written as FF FE.
    const uint16_t sample = static_cast<uint16_t>(speech[i]);
    encoded[2 * i] = static_cast<uint8_t>(sample >> 8);
    encoded[2 * i + 1] = static_cast<uint8_t>(sample);
  }
  return 2 * len;
}

size_t WebRtcPcm16b_Decode(const uint8_t* encoded, size_t len,
                           int16_t* speech) {
  const size_t samples = len / 2;
  for (size_t i = 0; i < samples; ++i)
    speech[i] = static_cast<int16_t>((encoded[2 * i] << 8) | encoded[2 * i + 1]);
  return samples;
}
