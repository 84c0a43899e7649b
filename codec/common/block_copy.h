#ifndef CODEC_COMMON_BLOCK_COPY_H_
#define CODEC_COMMON_BLOCK_COPY_H_

// Fixed-size copies of 8-bit blocks between working buffers and planes.
// Source and destination never overlap.

#include <stdint.h>

namespace wels {

// (destination, destination stride, source, source stride)
typedef void (*PBlockCopyFunc)(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);

// The encoder's copy slots.
struct SBlockCopyKernels {
  PBlockCopyFunc pfBlockCopy16x16;
  PBlockCopyFunc pfBlockCopy16x16AnySrc;
  PBlockCopyFunc pfBlockCopy8x8;
  PBlockCopyFunc pfBlockCopy16x8AnySrc;
  PBlockCopyFunc pfBlockCopy8x16;
  PBlockCopyFunc pfBlockCopy4x4;
  PBlockCopyFunc pfBlockCopy8x4;
  PBlockCopyFunc pfBlockCopy4x8;
};

// The decoder's concealment copies: one 16x16 luma and two 8x8 chroma copies.
struct SConcealmentCopyKernels {
  PBlockCopyFunc pfBlockCopy16x16;
  PBlockCopyFunc pfBlockCopy8x8;
};

// Portable forms, then MMX under CPU_FEATURE_MMXEX, then SSE2 under
// CPU_FEATURE_SSE2.
void WelsInitBlockCopyFuncs(SBlockCopyKernels* kernels, uint32_t cpu_features);
// The same for the decoder's slots, filled only for the concealment methods
// that copy (2, 4, 5, 6, 7); for the others both slots are null.
void WelsInitConcealmentCopyFuncs(SConcealmentCopyKernels* kernels, uint32_t cpu_features,
                                  int32_t concealment_method);

void WelsBlockCopy16x16_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsBlockCopy16x8_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsBlockCopy8x16_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsBlockCopy8x8_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsBlockCopy8x4_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsBlockCopy4x8_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsBlockCopy4x4_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
// 8-byte moves, no alignment bound; they leave the x87 state clean.
void WelsBlockCopy8x16_mmx(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsBlockCopy8x8_mmx(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
// Both pointers and strides multiples of 16.
void WelsBlockCopy16x16_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
// Destination pointer and stride multiples of 16; any source.
void WelsBlockCopy16x16AnySrc_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);
void WelsBlockCopy16x8AnySrc_sse2(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride);

}  // namespace wels

#endif  // CODEC_COMMON_BLOCK_COPY_H_
