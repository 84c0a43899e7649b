/*
 * Computes MD5 digests and renders them as upper-case hex. A digest runs through init, some number
 * of updates and one final, with the context carrying the chaining state, the total byte count and
 * a partly filled block between calls. The one-shot helpers run that sequence on a local context.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_md5.h"

#include <string.h>

namespace {

// RFC 1321's table T: the integer part of 2^32 * abs(sin(i + 1)).
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
    0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             7, 12, 17, 22, 5, 9,  14, 20, 5, 9,  14, 20,
                             5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
                             6, 10, 15, 21};

uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Mixes one 64-byte block into the state through four groups of 16 steps, each group with its own
// mixing function and message word order.
void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    // Words are assembled byte by byte in little-endian order, so the result does not depend on
    // the host. The top byte is widened first because shifting it by 24 as an int could reach the
    // sign bit.
    m[i] = block[4 * i] | (block[4 * i + 1] << 8) | (block[4 * i + 2] << 16) |
           (static_cast<uint32_t>(block[4 * i + 3]) << 24);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // The mask with 15 is a modulo 16; step 17 reads word (5 * 17 + 1) & 15 = 6.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    uint32_t rotated = RotateLeft(a + f + kSines[i] + m[g], kShifts[i]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void brx_md5_init(brx_md5_ctx* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->bytes = 0;
}

void brx_md5_update(brx_md5_ctx* ctx, const void* bytes, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // The low six bits of the byte count tell how much of block is filled. With 60 bytes held and 10
  // arriving, 4 complete the block and the other 6 start the next one.
  size_t held = ctx->bytes & 63;
  ctx->bytes += length;
  if (held) {
    size_t take = 64 - held < length ? 64 - held : length;
    memcpy(ctx->block + held, p, take);
    p += take;
    length -= take;
    if (held + take < 64) return;
    Transform(ctx->state, ctx->block);
  }
  for (; length >= 64; p += 64, length -= 64) Transform(ctx->state, p);
  if (length) memcpy(ctx->block, p, length);
}

void brx_md5_final(brx_md5_ctx* ctx, uint8_t out[kBrxMd5Size]) {
  // Taken before padding, since the updates below also advance ctx->bytes.
  const uint64_t bits = ctx->bytes * 8;
  static const uint8_t kPad[64] = {0x80};
  size_t held = ctx->bytes & 63;
  // Pads until 8 bytes remain in a block. Holding 3 bytes adds 53; holding 60 adds 60 and spills
  // into a second block. The maximum, at 56 held, is 64, exactly the size of kPad.
  brx_md5_update(ctx, kPad, held < 56 ? 56 - held : 120 - held);
  uint8_t length_bytes[8];
  for (int i = 0; i < 8; ++i) length_bytes[i] = (bits >> (8 * i)) & 0xff;
  brx_md5_update(ctx, length_bytes, 8);
  for (int i = 0; i < 16; ++i) out[i] = (ctx->state[i / 4] >> (8 * (i % 4))) & 0xff;
}

void brx_md5_digest(const void* bytes, size_t length,
                    uint8_t out[kBrxMd5Size]) {
  brx_md5_ctx ctx;
  brx_md5_init(&ctx);
  brx_md5_update(&ctx, bytes, length);
  brx_md5_final(&ctx, out);
}

void brx_hex_upper(const uint8_t* bytes, size_t length, char* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < length; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  out[2 * length] = '\0';
}

void brx_md5_hex(const void* bytes, size_t length, char out[33]) {
  uint8_t digest[kBrxMd5Size];
  brx_md5_digest(bytes, length, digest);
  brx_hex_upper(digest, kBrxMd5Size, out);
}
