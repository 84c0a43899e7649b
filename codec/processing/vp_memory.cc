#include "codec/processing/vp_memory.h"

#include <stdlib.h>
#include <string.h>

namespace WelsVP {

namespace {

constexpr uintptr_t kAlign = 16;
// The block address (8 bytes) and the length (4 bytes) before the result.
constexpr uintptr_t kHeader = sizeof(void*) + sizeof(int32_t);

}  // namespace

void* VpMalloc(uint32_t size) {
  const size_t total = static_cast<size_t>(size) + kAlign - 1 + kHeader;
  // Zero-filled; calloc takes large blocks from fresh zero pages, which are
  // not touched until used.
  uint8_t* block = static_cast<uint8_t*>(calloc(total, 1));
  if (block == nullptr)
    return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) + kHeader;
  uint8_t* aligned = reinterpret_cast<uint8_t*>((start + kAlign - 1) & ~(kAlign - 1));
  memcpy(aligned - kHeader, &block, sizeof(block));
  const int32_t length = static_cast<int32_t>(size);
  memcpy(aligned - sizeof(int32_t), &length, sizeof(length));
  return aligned;
}

void VpFree(void* p) {
  if (p == nullptr)
    return;
  uint8_t* block;
  memcpy(&block, static_cast<uint8_t*>(p) - kHeader, sizeof(block));
  free(block);
}

}  // namespace WelsVP
