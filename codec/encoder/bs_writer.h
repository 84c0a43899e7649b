#ifndef CODEC_ENCODER_BS_WRITER_H_
#define CODEC_ENCODER_BS_WRITER_H_

// The encoder's bit writer: every syntax writer (parameter sets, slice
// headers, macroblock layers, filler data) writes RBSP bits through it, most
// significant bit first, into a 32-bit accumulator stored four bytes at a time.
//
// A store that would pass the end pointer is not made; the writer instead
// raises its sticky overflow flag, which the NAL close and the macroblock
// writers turn into a result code. The room checks of the callers are an
// estimate, so the writer itself is the bound.

#include <stdint.h>

namespace wels {

struct SBsWriter {
  uint8_t* pStartBuf;
  uint8_t* pEndBuf;  // one past the last byte the writer may store
  uint8_t* pCurBuf;  // next 4-byte store position
  uint32_t uiCurBits;
  int32_t iLeftBits;  // free bit positions of the accumulator, 32 when empty
  bool bOverflow;     // a store was refused; stays set until the next reset
};

// Aims the writer at size bytes from buffer, empty.
void InitBits(SBsWriter* bs, uint8_t* buffer, int32_t size);

// n bits (1..32) of value, which is below 2^n; inline while they fit the
// accumulator, the store of a full one out of line.
void BsWriteBitsAndStore(SBsWriter* bs, int32_t n, uint32_t value);
inline void BsWriteBits(SBsWriter* bs, int32_t n, uint32_t value) {
  if (n < bs->iLeftBits) {
    bs->uiCurBits = (bs->uiCurBits << n) | value;
    bs->iLeftBits -= n;
    return;
  }
  BsWriteBitsAndStore(bs, n, value);
}
void BsWriteOneBit(SBsWriter* bs, uint32_t value);
// Exp-Golomb codes: unsigned ue(v) and signed se(v).
void BsWriteUE(SBsWriter* bs, uint32_t value);
void BsWriteSE(SBsWriter* bs, int32_t value);
// A 1 bit, zeros to the byte boundary, then the flush.
void BsRbspTrailingBits(SBsWriter* bs);
// Stores the accumulator's whole bytes and empties it; the writer must be at
// a byte boundary.
void BsFlush(SBsWriter* bs);

// Whole bytes produced so far, counting those still in the accumulator.
int32_t BsGetBytesWritten(const SBsWriter* bs);
// Bits produced so far.
int32_t BsGetBitsPos(const SBsWriter* bs);

}  // namespace wels

#endif  // CODEC_ENCODER_BS_WRITER_H_
