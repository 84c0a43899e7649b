/*
 * Holds the out-of-line half of the bit reader: priming, the guarded refill near the end of the
 * data, and the long reads. A 32-bit cache is consumed from the top, and 16 - iLeftBits of its
 * bits are still unread, so between successful reads at least 16 are ready.
 */
#include "codec/decoder/bit_reader.h"

#include <stddef.h>

namespace wels {
namespace {

uint32_t ByteAt(const SBitStringAux* bs, const uint8_t* p) { return p < bs->pEndBuf ? *p : 0u; }

}  // namespace

int32_t DecInitBits(PBitStringAux bs, const uint8_t* buf, int32_t size_in_bits) {
  if (buf == nullptr) return ERR_INFO_INVALID_ACCESS;
  // Widened so that adding 7 cannot overflow; 9 bits make 2 bytes. Sizes of zero or less end up
  // with no bytes, which BsPrimeAtByte refuses.
  const int64_t bytes = (static_cast<int64_t>(size_in_bits) + 7) / 8;
  bs->pStartBuf = bs->pCurBuf = buf;
  bs->pEndBuf = buf + (bytes > 0 ? bytes : 0);
  bs->iBits = size_in_bits;
  return BsPrimeAtByte(bs, buf, 1);
}

int32_t BsPrimeAtByte(PBitStringAux bs, const uint8_t* byte, int32_t min_bytes) {
  if (bs->pEndBuf - byte < min_bytes) return ERR_INFO_INVALID_ACCESS;
  bs->uiCurBits = (ByteAt(bs, byte) << 24) | (ByteAt(bs, byte + 1) << 16) | (ByteAt(bs, byte + 2) << 8) |
                  ByteAt(bs, byte + 3);
  bs->pCurBuf = byte + 4;
  bs->iLeftBits = -16;
  return 0;
}

int32_t BsRefill(PBitStringAux bs) {
  if (bs->pCurBuf - bs->pStartBuf > bs->pEndBuf - bs->pStartBuf + 1) return ERR_INFO_READ_OVERFLOW;
  const uint32_t pair = (ByteAt(bs, bs->pCurBuf) << 8) | ByteAt(bs, bs->pCurBuf + 1);
  // iLeftBits is 1 to 16 here, so 16 - iLeftBits unread bits sit on top and the pair lands right
  // below them.
  bs->uiCurBits |= pair << bs->iLeftBits;
  bs->pCurBuf += 2;
  bs->iLeftBits -= 16;
  return 0;
}

int32_t BsGetLongBits(PBitStringAux bs, int32_t num_bits, uint32_t* code) {
  uint32_t high = 0, low = 0;
  int32_t ret = BsGetBits(bs, num_bits - 16, &high);
  if (ret == 0) ret = BsGetBits(bs, 16, &low);
  if (ret == 0) *code = (high << 16) | low;
  return ret;
}

int32_t BsGetLongUe(PBitStringAux bs, uint32_t* code) {
  // A zero cache with fewer than 32 bits ahead may still end in a code's 1
  // bit, so 16 zeros are taken first and the count goes on (a code of 16 or
  // more leading zeros is legal).
  int32_t zeros = 0;
  if (bs->uiCurBits == 0) {
    // At -16 all 32 cache bits come from the stream, so 32 zeros are certain.
    if (bs->iLeftBits == -16) return ERR_INFO_NO_PREFIX_CODE;
    const int32_t ret = BsSkipBits(bs, 16);
    if (ret != 0) return ret;
    if (bs->uiCurBits == 0) return ERR_INFO_NO_PREFIX_CODE;
    zeros = 16;
  }
  const int32_t rest = __builtin_clz(bs->uiCurBits);
  zeros += rest;
  // 31 zeros are the most whose value, at most 2^32 - 2, fits in 32 bits.
  if (zeros > 31) return ERR_INFO_NO_PREFIX_CODE;
  // A skip takes at most 16 bits, as one refill adds no more, so a longer prefix goes in two.
  int32_t ret = rest + 1 > 16 ? BsSkipBits(bs, 16) : 0;
  if (ret == 0) ret = BsSkipBits(bs, rest + 1 > 16 ? rest + 1 - 16 : rest + 1);
  uint32_t suffix = 0;
  if (ret == 0 && zeros > 0) ret = BsGetBits(bs, zeros, &suffix);
  if (ret == 0) *code = ((1u << zeros) - 1u) + suffix;
  return ret;
}

// __builtin_ctz is undefined for zero.
int32_t BsGetTrailingBits(uint8_t last_byte) { return last_byte == 0 ? 0 : __builtin_ctz(last_byte); }

}  // namespace wels
