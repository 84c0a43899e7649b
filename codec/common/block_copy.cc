/*
 * Portable copies of fixed-size 8-bit blocks, and the two functions that choose which form each
 * slot of the encoder's and decoder's tables holds. The portable sizes run through one
 * word-copying template, directly or, for 8x4 and 4x8, as two 4x4 copies. Both fill functions
 * store portable forms first and overwrite some slots when a CPU flag is set, so the order of the
 * assignments matters.
 */
#include "codec/common/block_copy.h"

#include <string.h>

#include "codec/common/cpu_features.h"

namespace wels {
namespace {

// Rows of `words` 4-byte words.
template <int kWords, int kRows>
void CopyWords(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  for (int y = 0; y < kRows; ++y) {
    for (int w = 0; w < kWords; ++w) {
      uint32_t word;
      // memcpy sets no alignment bound on either pointer and respects the aliasing rules; a direct
      // uint32_t access would do neither.
      memcpy(&word, src + 4 * w, 4);
      memcpy(dst + 4 * w, &word, 4);
    }
    // Strides are signed, so a negative one walks a bottom-up plane.
    dst += dst_stride;
    src += src_stride;
  }
}

}  // namespace

void WelsBlockCopy16x16_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  CopyWords<4, 16>(dst, dst_stride, src, src_stride);
}
void WelsBlockCopy16x8_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  CopyWords<4, 8>(dst, dst_stride, src, src_stride);
}
void WelsBlockCopy8x16_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  CopyWords<2, 16>(dst, dst_stride, src, src_stride);
}
void WelsBlockCopy8x8_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  CopyWords<2, 8>(dst, dst_stride, src, src_stride);
}
void WelsBlockCopy4x4_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  CopyWords<1, 4>(dst, dst_stride, src, src_stride);
}
void WelsBlockCopy8x4_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  WelsBlockCopy4x4_c(dst, dst_stride, src, src_stride);
  // The right half, bytes 4 to 7 of the same four rows.
  WelsBlockCopy4x4_c(dst + 4, dst_stride, src + 4, src_stride);
}
void WelsBlockCopy4x8_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  WelsBlockCopy4x4_c(dst, dst_stride, src, src_stride);
  // The lower half starts four rows down: byte 128 at a stride of 32.
  WelsBlockCopy4x4_c(dst + 4 * dst_stride, dst_stride, src + 4 * src_stride, src_stride);
}

void WelsInitBlockCopyFuncs(SBlockCopyKernels* kernels, uint32_t cpu_features) {
  kernels->pfBlockCopy16x16 = WelsBlockCopy16x16_c;
  kernels->pfBlockCopy16x16AnySrc = WelsBlockCopy16x16_c;
  kernels->pfBlockCopy8x8 = WelsBlockCopy8x8_c;
  kernels->pfBlockCopy16x8AnySrc = WelsBlockCopy16x8_c;
  kernels->pfBlockCopy8x16 = WelsBlockCopy8x16_c;
  // The 4x4, 8x4 and 4x8 slots keep their portable forms whatever the flags.
  kernels->pfBlockCopy4x4 = WelsBlockCopy4x4_c;
  kernels->pfBlockCopy8x4 = WelsBlockCopy8x4_c;
  kernels->pfBlockCopy4x8 = WelsBlockCopy4x8_c;
  if (cpu_features & CPU_FEATURE_MMXEX) {
    kernels->pfBlockCopy8x8 = WelsBlockCopy8x8_mmx;
    kernels->pfBlockCopy8x16 = WelsBlockCopy8x16_mmx;
  }
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfBlockCopy16x16 = WelsBlockCopy16x16_sse2;
    // The two 16x16 slots differ only from here on: this form drops the source alignment bound but
    // keeps the destination's.
    kernels->pfBlockCopy16x16AnySrc = WelsBlockCopy16x16AnySrc_sse2;
    kernels->pfBlockCopy16x8AnySrc = WelsBlockCopy16x8AnySrc_sse2;
  }
}

void WelsInitConcealmentCopyFuncs(SConcealmentCopyKernels* kernels, uint32_t cpu_features,
                                  int32_t concealment_method) {
  // Cleared before the method is tested, so a table filled earlier for a copying method cannot
  // keep stale pointers.
  kernels->pfBlockCopy16x16 = nullptr;
  kernels->pfBlockCopy8x8 = nullptr;
  // Methods such as 0, 1, 3 and 8 fail this test and keep both slots null.
  const bool copies = concealment_method == 2 || (concealment_method >= 4 && concealment_method <= 7);
  if (!copies)
    return;
  kernels->pfBlockCopy16x16 = WelsBlockCopy16x16_c;
  kernels->pfBlockCopy8x8 = WelsBlockCopy8x8_c;
  if (cpu_features & CPU_FEATURE_MMXEX)
    kernels->pfBlockCopy8x8 = WelsBlockCopy8x8_mmx;
  if (cpu_features & CPU_FEATURE_SSE2)
    kernels->pfBlockCopy16x16 = WelsBlockCopy16x16_sse2;
}

}  // namespace wels
