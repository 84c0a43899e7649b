#ifndef CODEC_ENCODER_BYTE_TRANSPOSE_H_
#define CODEC_ENCODER_BYTE_TRANSPOSE_H_

// Byte transposes of square blocks, for the SSE4.1 line searches: the
// vertical line is priced as a horizontal one over a transposed copy.

#include <stdint.h>

namespace wels {

// The portable form: dst[x][y] = src[y][x] over `rows` source rows of
// `size` columns (dst gets `size` rows of `rows` columns).
void WelsTransposeRows_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t size,
                         int32_t rows);

// One S x S block (S = 16 or 8), and n blocks of S consecutive source rows
// each, block i at destination columns S * i .. S * i + S - 1. The 8-wide
// forms work on XMM registers and leave no MMX state in use.
void WelsTransposeBlock16x16_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsTransposeStrip16_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t n);
void WelsTransposeBlock8x8_mmx(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsTransposeStrip8_mmx(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t n);

}  // namespace wels

#endif  // CODEC_ENCODER_BYTE_TRANSPOSE_H_
