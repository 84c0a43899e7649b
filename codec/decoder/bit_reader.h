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
// Reads 1..32 bits: 0 or 11 (no value then).
int32_t BsGetBits(PBitStringAux bs, int32_t num_bits, uint32_t* code);
int32_t BsGetOneBit(PBitStringAux bs, uint32_t* code);
// Exp-Golomb codes (clause 9.1): 0, 11, or 12 when 32 zero bits lie ahead.
int32_t BsGetUe(PBitStringAux bs, uint32_t* code);
int32_t BsGetSe(PBitStringAux bs, int32_t* code);
// Bits consumed since the start.
int32_t BsGetConsumedBits(const SBitStringAux* bs);
// Zero bits below the lowest set bit of an RBSP's last byte (0 for a zero byte).
int32_t BsGetTrailingBits(uint8_t last_byte);

}  // namespace wels

#endif  // CODEC_DECODER_BIT_READER_H_
