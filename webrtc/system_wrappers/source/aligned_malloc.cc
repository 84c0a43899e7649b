/*
 * Over-allocates with malloc and returns an aligned address inside the block, so the result must
 * be released with AlignedFree.
 */
#include "webrtc/system_wrappers/include/aligned_malloc.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace webrtc {

// The system block's address is kept in the 8 bytes before the aligned one.
void* AlignedMalloc(size_t size, size_t alignment) {
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0)
    return nullptr;
  void* system_block = malloc(size + alignment + 7);
  if (!system_block)
    return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(system_block);
  // The result lies 8 to alignment + 7 bytes past start: start 16 and alignment 64 give 87 & ~63 =
  // 64.
  const uintptr_t aligned = (start + alignment + 7) & ~(alignment - 1);
  memcpy(reinterpret_cast<void*>(aligned - 8), &system_block, sizeof(void*));
  return reinterpret_cast<void*>(aligned);
}

void AlignedFree(void* block) {
  if (!block)
    return;
  void* system_block;
  memcpy(&system_block, static_cast<char*>(block) - 8, sizeof(void*));
  free(system_block);
}

}  // namespace webrtc
