/*
 * Converts between 16-bit samples and one-byte A-law or mu-law codes, working out each value with
 * shifts and masks instead of tables. The exported functions loop over the input and call one
 * helper per sample, so the caller must give the output room for len elements.
 */
#include "webrtc/modules/audio_coding/codecs/g711/g711.h"

namespace {

// Index of the highest set bit of a positive value.
int HighestBit(int value) {
  return 31 - __builtin_clz(static_cast<unsigned>(value));
}

uint8_t EncodeALaw(int16_t x) {
  const int magnitude = x >= 0 ? x : -x - 1;
  const int mask = x >= 0 ? 0xD5 : 0x55;
  // The 0xFF keeps the value nonzero, since __builtin_clz(0) is undefined, and puts magnitudes
  // below 256 in segment 0. For 1000 the highest bit is 9: segment 2, shift 5, low bits 15.
  const int segment = HighestBit(magnitude | 0xFF) - 7;
  const int shift = segment > 0 ? segment + 3 : 4;
  return static_cast<uint8_t>(((segment << 4) | ((magnitude >> shift) & 0x0F)) ^
                              mask);
}

uint8_t EncodeMuLaw(int16_t x) {
  constexpr int kBias = 0x84;
  const int magnitude = x >= 0 ? x + kBias : kBias - 1 - x;
  const int mask = x >= 0 ? 0xFF : 0x7F;
  const int segment = HighestBit(magnitude | 0xFF) - 7;
  // Positive samples from 32636 up reach bit 15 once biased (32636 + 132 = 32768) and would need
  // segment 8, which three bits cannot hold, so they share the top code.
  if (segment >= 8)
    return static_cast<uint8_t>(0x7F ^ mask);
  return static_cast<uint8_t>(
      ((segment << 4) | ((magnitude >> (segment + 3)) & 0x0F)) ^ mask);
}

int16_t DecodeALaw(uint8_t code) {
  const int a = code ^ 0x55;
  int value = (a & 0x0F) << 4;
  const int segment = (a & 0x70) >> 4;
  if (segment > 0)
    value = (value + 0x108) << (segment - 1);
  else
    value += 8;
  return static_cast<int16_t>((a & 0x80) ? value : -value);
}

int16_t DecodeMuLaw(uint8_t code) {
  const int u = ~code & 0xFF;
  // Code 0x80 gives u = 0x7F and t = 252 << 7 = 32256, which is 32124 once the bias is taken off.
  const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

}  // namespace

size_t WebRtcG711_EncodeA(const int16_t* speech, size_t len, uint8_t* encoded) {
  for (size_t i = 0; i < len; ++i)
    encoded[i] = EncodeALaw(speech[i]);
  return len;
}

size_t WebRtcG711_EncodeU(const int16_t* speech, size_t len, uint8_t* encoded) {
  for (size_t i = 0; i < len; ++i)
    encoded[i] = EncodeMuLaw(speech[i]);
  return len;
}

size_t WebRtcG711_DecodeA(const uint8_t* encoded, size_t len, int16_t* decoded,
                          int16_t* speech_type) {
  for (size_t i = 0; i < len; ++i)
    decoded[i] = DecodeALaw(encoded[i]);
  *speech_type = 1;
  return len;
}

size_t WebRtcG711_DecodeU(const uint8_t* encoded, size_t len, int16_t* decoded,
                          int16_t* speech_type) {
  for (size_t i = 0; i < len; ++i)
    decoded[i] = DecodeMuLaw(encoded[i]);
  *speech_type = 1;
  return len;
}
