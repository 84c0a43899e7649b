#ifndef CODEC_ENCODER_ALIGNED_BLOCK_H_
#define CODEC_ENCODER_ALIGNED_BLOCK_H_

// Typed blocks of the encoder's aligned allocator, sized in 64 bits so a
// size past 32 bits fails instead of wrapping.

#include <stdint.h>

#include "codec/common/memory_align.h"

namespace wels {

// False (and *p null) when the block cannot be had; zero-filled unless told.
template <typename T>
bool AllocBlock(CMemoryAlign* memory, T** p, int64_t bytes, const char* tag, bool zeroed = true) {
  *p = nullptr;
  if (bytes < 0 || bytes > 0xffffffffLL) return false;
  const uint32_t size = static_cast<uint32_t>(bytes);
  *p = static_cast<T*>(zeroed ? memory->AllocAlignedZeroed(size, tag) : memory->AllocAligned(size, tag));
  return *p != nullptr;
}

// Frees a block and clears its holder; null is ignored.
template <typename T>
void FreeBlock(CMemoryAlign* memory, T** p, const char* tag) {
  if (*p != nullptr) memory->FreeAligned(*p, tag);
  *p = nullptr;
}

}  // namespace wels

#endif  // CODEC_ENCODER_ALIGNED_BLOCK_H_
