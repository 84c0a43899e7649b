#include "ua/base/sha1.h"

#include <string.h>

namespace {

constexpr int kBlockSize = 64;

struct Sha1State {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  uint64_t bits_processed = 0;
};

uint32_t RotateLeft(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

void ProcessBlock(Sha1State* state, const uint8_t block[kBlockSize]) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = (uint32_t{block[4 * t]} << 24) | (uint32_t{block[4 * t + 1]} << 16) |
           (uint32_t{block[4 * t + 2]} << 8) | uint32_t{block[4 * t + 3]};
  }
  for (int t = 16; t < 80; ++t)
    w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = state->h[0], b = state->h[1], c = state->h[2], d = state->h[3],
           e = state->h[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t temp = RotateLeft(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = temp;
  }
  state->h[0] += a;
  state->h[1] += b;
  state->h[2] += c;
  state->h[3] += d;
  state->h[4] += e;
  state->bits_processed += kBlockSize * 8;
}

// Hashes the first `length` bits of `message` after what `state` already
// holds, pads, and writes the digest.
void Finish(Sha1State* state, const uint8_t* message, uint32_t length,
            uint8_t out[kSha1DigestSize]) {
  const uint64_t total_bits = state->bits_processed + length;
  const uint32_t whole_blocks = length / (kBlockSize * 8);
  for (uint32_t i = 0; i < whole_blocks; ++i)
    ProcessBlock(state, message + i * kBlockSize);

  const uint32_t tail_bits = length % (kBlockSize * 8);
  const uint32_t tail_bytes = (tail_bits + 7) / 8;
  uint8_t block[2 * kBlockSize] = {0};
  if (tail_bytes > 0)
    memcpy(block, message + whole_blocks * kBlockSize, tail_bytes);
  // Unused low bits of a partial last byte are kept as they are.
  block[tail_bits / 8] |= static_cast<uint8_t>(0x80 >> (tail_bits % 8));
  const int padded_size =
      (tail_bits / 8 + 1 + 8 <= kBlockSize) ? kBlockSize : 2 * kBlockSize;
  for (int i = 0; i < 8; ++i)
    block[padded_size - 1 - i] = static_cast<uint8_t>(total_bits >> (8 * i));
  for (int offset = 0; offset < padded_size; offset += kBlockSize)
    ProcessBlock(state, block + offset);

  for (int i = 0; i < 5; ++i) {
    out[4 * i] = static_cast<uint8_t>(state->h[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(state->h[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(state->h[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(state->h[i]);
  }
}

}  // namespace

void sha1_bits(uint8_t out[kSha1DigestSize], const uint8_t* message,
               uint32_t length) {
  Sha1State state;
  Finish(&state, message, length, out);
}

void hmac_sha1_bits(uint8_t out[kSha1DigestSize], const uint8_t* key,
                    uint32_t key_length, const uint8_t* message,
                    uint32_t message_length) {
  uint8_t key_block[kBlockSize] = {0};
  if (key_length <= kBlockSize * 8) {
    if (key_length > 0)
      memcpy(key_block, key, (key_length + 7) / 8);
  } else {
    sha1_bits(key_block, key, key_length);
  }

  uint8_t pad[kBlockSize];
  for (int i = 0; i < kBlockSize; ++i)
    pad[i] = key_block[i] ^ 0x36;
  uint8_t inner_digest[kSha1DigestSize];
  Sha1State inner;
  ProcessBlock(&inner, pad);
  Finish(&inner, message, message_length, inner_digest);

  for (int i = 0; i < kBlockSize; ++i)
    pad[i] = key_block[i] ^ 0x5c;
  Sha1State outer;
  ProcessBlock(&outer, pad);
  Finish(&outer, inner_digest, kSha1DigestSize * 8, out);
}
