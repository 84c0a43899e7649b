#ifndef CODEC_DECODER_TEST_BITS_H_
#define CODEC_DECODER_TEST_BITS_H_

// Bit strings for the decoder's tests: fields written as text of '0' and '1'.

#include <stdint.h>

#include <string>
#include <vector>

namespace wels_test {

// Packs a text of '0' and '1' (other characters ignored) into bytes, padded with zeros.
inline std::vector<uint8_t> Bits(const std::string& text) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= 0x80 >> (n % 8);
    ++n;
  }
  return out;
}

// u(n).
inline std::string U(int n, uint32_t v) {
  std::string bits;
  for (int b = n - 1; b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
  return bits;
}

// ue(v) of clause 9.1.
inline std::string Ue(uint32_t v) {
  const uint64_t code = static_cast<uint64_t>(v) + 1;
  std::string bits;
  for (uint64_t m = code; m > 1; m >>= 1) bits += '0';
  for (int b = static_cast<int>(bits.size()); b >= 0; --b) bits += (code >> b) & 1 ? '1' : '0';
  return bits;
}

// se(v) of clause 9.1.1.
inline std::string Se(int32_t v) {
  return Ue(v > 0 ? 2u * static_cast<uint32_t>(v) - 1u : 2u * static_cast<uint32_t>(-static_cast<int64_t>(v)));
}

}  // namespace wels_test

#endif  // CODEC_DECODER_TEST_BITS_H_
