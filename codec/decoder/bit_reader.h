#ifndef CODEC_DECODER_BIT_READER_H_
#define CODEC_DECODER_BIT_READER_H_

// The decoder's one reader of stream bits. It never reads memory at or past
// its end pointer: bytes beyond the data read as zeros, so a short or hostile
// buffer cannot make it read outside the caller's bytes. Reads past the end
// (plus the one refill the standard reader allows) fail with a result code.

#include <stdint.h>

namespace wels {

// Results of the reader.
constexpr int32_t ERR_INFO_INVALID_ACCESS = 2;
constexpr int32_t ERR_INFO_READ_OVERFLOW = 11;
constexpr int32_t ERR_INFO_NO_PREFIX_CODE = 12;

struct SBitStringAux {
  const uint8_t* pStartBuf;
  const uint8_t* pEndBuf;  // start + ceil(size / 8)
  int32_t iBits;           // size in bits
  const uint8_t* pCurBuf;  // next byte to load into the cache
  uint32_t uiCurBits;      // big-endian cache, most significant bit read next
  int32_t iLeftBits;       // -16 right after a refill of the first four bytes
};
typedef SBitStringAux* PBitStringAux;

// 0, or 2 for a missing buffer or a size of no bytes.
int32_t DecInitBits(PBitStringAux bs, const uint8_t* buf, int32_t size_in_bits);
// Primes the reader at a byte inside its buffer (after whole bytes were
// taken from pCurBuf): 0, or 2 when fewer than `min_bytes` bytes remain.
int32_t BsPrimeAtByte(PBitStringAux bs, const uint8_t* byte, int32_t min_bytes);
// The cache refilled from the next two bytes: 0, or 11 once the refill would
// start beyond end + 1.
int32_t BsRefill(PBitStringAux bs);
// Reads of more than 16 bits, and Exp-Golomb codes of more than 7 leading
// zeros, in parts.
int32_t BsGetLongBits(PBitStringAux bs, int32_t num_bits, uint32_t* code);
int32_t BsGetLongUe(PBitStringAux bs, uint32_t* code);

// The short reads are inline: the macroblock layers read a field or a code
// every few bits. Consumes n (1..16) bits of the cache and refills it when
// the counter turns positive, from two bytes straight when both lie inside.
inline int32_t BsSkipBits(PBitStringAux bs, int32_t n) {
  bs->uiCurBits <<= n;
  bs->iLeftBits += n;
  if (bs->iLeftBits <= 0) return 0;
  if (bs->pEndBuf - bs->pCurBuf < 2) return BsRefill(bs);
  const uint32_t pair = (static_cast<uint32_t>(bs->pCurBuf[0]) << 8) | bs->pCurBuf[1];
  bs->uiCurBits |= pair << bs->iLeftBits;
  bs->pCurBuf += 2;
  bs->iLeftBits -= 16;
  return 0;
}

// Reads 1..32 bits: 0 or 11 (no value then).
inline int32_t BsGetBits(PBitStringAux bs, int32_t num_bits, uint32_t* code) {
  if (num_bits > 16) return BsGetLongBits(bs, num_bits, code);
  const uint32_t value = bs->uiCurBits >> (32 - num_bits);
  const int32_t ret = BsSkipBits(bs, num_bits);
  if (ret == 0) *code = value;
  return ret;
}
inline int32_t BsGetOneBit(PBitStringAux bs, uint32_t* code) { return BsGetBits(bs, 1, code); }

// Exp-Golomb codes (clause 9.1): 0, 11, or 12 when 32 zero bits lie ahead.
inline int32_t BsGetUe(PBitStringAux bs, uint32_t* code) {
  // The cache holds 16 to 32 bits ahead: a code of up to 7 leading zeros
  // (15 bits) lies within it whole and is taken in one step.
  const uint32_t cache = bs->uiCurBits;
  if (cache < (1u << 24)) return BsGetLongUe(bs, code);
  const int32_t length = 2 * __builtin_clz(cache) + 1;
  const uint32_t value = (cache >> (32 - length)) - 1u;
  const int32_t ret = BsSkipBits(bs, length);
  if (ret == 0) *code = value;
  return ret;
}
inline int32_t BsGetSe(PBitStringAux bs, int32_t* code) {
  uint32_t ue = 0;
  const int32_t ret = BsGetUe(bs, &ue);
  if (ret != 0) return ret;
  // k maps to (-1)^(k+1) * ceil(k / 2) (clause 9.1.1), formed in 64 bits.
  const int64_t magnitude = (static_cast<int64_t>(ue) + 1) / 2;
  *code = static_cast<int32_t>((ue & 1) ? magnitude : -magnitude);
  return 0;
}
// Bits consumed since the start.
inline int32_t BsGetConsumedBits(const SBitStringAux* bs) {
  return static_cast<int32_t>(8 * (bs->pCurBuf - bs->pStartBuf) + bs->iLeftBits - 16);
}
// Zero bits below the lowest set bit of an RBSP's last byte (0 for a zero byte).
int32_t BsGetTrailingBits(uint8_t last_byte);

}  // namespace wels

#endif  // CODEC_DECODER_BIT_READER_H_
