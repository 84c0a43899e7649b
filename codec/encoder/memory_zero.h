#ifndef CODEC_ENCODER_MEMORY_ZERO_H_
#define CODEC_ENCODER_MEMORY_ZERO_H_

// Zeroing of working blocks (coefficient buffers, caches) whose size is a
// multiple of 8 or 64 bytes.

#include <stdint.h>

namespace wels {

// (block, size in bytes)
typedef void (*PSetMemoryZeroFunc)(void* block, int32_t size);

// The portable form: a byte fill.
void WelsSetMemZero_c(void* block, int32_t size);
// The SIMD forms: steps of 8 or 64 bytes (the aligned form: a 16-byte
// aligned block). Each returns at once for a size of 0 or less and finishes
// a remainder off its step like the byte fill.
void WelsSetMemZero8_mmx(void* block, int32_t size);
void WelsSetMemZero64_mmx(void* block, int32_t size);
void WelsSetMemZero64Aligned_sse2(void* block, int32_t size);

}  // namespace wels

#endif  // CODEC_ENCODER_MEMORY_ZERO_H_
