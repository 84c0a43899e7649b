/*
 * Wraps the bit reader's calls in macros that carry their own return, so they fit only functions
 * whose result can hold an int32_t error code. WELS_READ_FIELD reads through WELS_READ_BITS into a
 * local, which leaves the field as it was when the read fails.
 */
#ifndef CODEC_DECODER_BIT_READS_H_
#define CODEC_DECODER_BIT_READS_H_

// Field reads of the parsers: a reader's failure returns it from the caller.

#include "codec/decoder/bit_reader.h"

// The macro takes the address of out, so a bit-field cannot be passed here.
#define WELS_READ_BITS(bs, n, out)                    \
  do {                                                \
    const int32_t wels_ret = BsGetBits(bs, n, &(out)); \
    if (wels_ret != 0) return wels_ret;               \
  } while (0)
#define WELS_READ_UE(bs, out)                      \
  do {                                             \
    const int32_t wels_ret = BsGetUe(bs, &(out));  \
    if (wels_ret != 0) return wels_ret;            \
  } while (0)
#define WELS_READ_SE(bs, out)                      \
  do {                                             \
    const int32_t wels_ret = BsGetSe(bs, &(out));  \
    if (wels_ret != 0) return wels_ret;            \
  } while (0)

// n bits into a narrower field.
#define WELS_READ_FIELD(bs, n, field)   \
  do {                                  \
    uint32_t wels_bits = 0;             \
    WELS_READ_BITS(bs, n, wels_bits);   \
    (field) = wels_bits;                \
  } while (0)

#endif  // CODEC_DECODER_BIT_READS_H_
