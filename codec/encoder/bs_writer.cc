#include "codec/encoder/bs_writer.h"

namespace wels {

namespace {

// Stores the top bytes of word, most significant first, when they fit.
void StoreBytes(SBsWriter* bs, uint32_t word, int32_t bytes) {
  if (bs->pEndBuf - bs->pCurBuf < bytes) {
    bs->bOverflow = true;
    return;
  }
  for (int32_t i = 0; i < bytes; ++i) bs->pCurBuf[i] = static_cast<uint8_t>(word >> (24 - 8 * i));
  bs->pCurBuf += bytes;
}

int32_t BitLength(uint32_t value) {
  int32_t n = 0;
  while (value != 0) {
    ++n;
    value >>= 1;
  }
  return n;
}

}  // namespace

void InitBits(SBsWriter* bs, uint8_t* buffer, int32_t size) {
  bs->pStartBuf = buffer;
  bs->pCurBuf = buffer;
  bs->pEndBuf = buffer + size;
  bs->uiCurBits = 0;
  bs->iLeftBits = 32;
  bs->bOverflow = false;
}

void BsWriteBitsAndStore(SBsWriter* bs, int32_t n, uint32_t value) {
  // Complete the accumulator with the top bits of value, keep the rest.
  const int32_t rest = n - bs->iLeftBits;
  const uint32_t head = bs->iLeftBits == 32 ? 0 : bs->uiCurBits << bs->iLeftBits;
  StoreBytes(bs, head | static_cast<uint32_t>(static_cast<uint64_t>(value) >> rest), 4);
  bs->uiCurBits = rest == 0 ? 0 : value & ((1u << rest) - 1);
  bs->iLeftBits = 32 - rest;
}

void BsWriteOneBit(SBsWriter* bs, uint32_t value) { BsWriteBits(bs, 1, value); }

void BsWriteUE(SBsWriter* bs, uint32_t value) {
  // codeNum + 1 written with as many leading zeros as it has bits after its top one.
  const uint64_t code = static_cast<uint64_t>(value) + 1;
  const int32_t bits = code > 0xffffffffu ? 33 : BitLength(static_cast<uint32_t>(code));
  const int32_t zeros = bits - 1;
  if (zeros > 0) BsWriteBits(bs, zeros > 32 ? 32 : zeros, 0);
  if (zeros > 32) BsWriteBits(bs, zeros - 32, 0);
  if (bits > 32) {
    BsWriteBits(bs, 1, 1);
    BsWriteBits(bs, 32, static_cast<uint32_t>(code));
  } else {
    BsWriteBits(bs, bits, static_cast<uint32_t>(code));
  }
}

void BsWriteSE(SBsWriter* bs, int32_t value) {
  // Positive k maps to 2k - 1, negative and zero k to -2k.
  const int64_t v = value;
  BsWriteUE(bs, static_cast<uint32_t>(v > 0 ? 2 * v - 1 : -2 * v));
}

void BsRbspTrailingBits(SBsWriter* bs) {
  BsWriteOneBit(bs, 1);
  const int32_t pad = bs->iLeftBits % 8;
  if (pad != 0) BsWriteBits(bs, pad, 0);
  BsFlush(bs);
}

void BsFlush(SBsWriter* bs) {
  // Only whole bytes count; the writer is at a byte boundary.
  if (bs->iLeftBits < 32) StoreBytes(bs, bs->uiCurBits << bs->iLeftBits, 4 - bs->iLeftBits / 8);
  bs->uiCurBits = 0;
  bs->iLeftBits = 32;
}

int32_t BsGetBytesWritten(const SBsWriter* bs) { return BsGetBitsPos(bs) / 8; }

int32_t BsGetBitsPos(const SBsWriter* bs) {
  return static_cast<int32_t>(bs->pCurBuf - bs->pStartBuf) * 8 + 32 - bs->iLeftBits;
}

}  // namespace wels
