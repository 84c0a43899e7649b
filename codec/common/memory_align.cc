#include "codec/common/memory_align.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

namespace wels {
namespace {

constexpr uint32_t kHeaderBytes = 12;  // length, then the raw pointer

// Zeroed blocks come from calloc, which takes large ones straight from
// fresh zero pages instead of writing every byte, and leaves untouched pages
// unmapped.
void* Allocate(uint32_t len, uint32_t alignment, bool zeroed) {
  // The raw size len + alignment + 11 must stay within 32 bits: a wrapped
  // size would hand out a block smaller than asked for.
  const uint64_t raw_size = static_cast<uint64_t>(len) + alignment + kHeaderBytes - 1;
  if (raw_size > UINT32_MAX) return nullptr;
  uint8_t* raw = static_cast<uint8_t*>(zeroed ? calloc(raw_size, 1) : malloc(raw_size));
  if (raw == nullptr) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + alignment - 1 + kHeaderBytes;
  uint8_t* p = reinterpret_cast<uint8_t*>(start & ~static_cast<uintptr_t>(alignment - 1));
  memcpy(p - 8, &raw, sizeof(raw));
  memcpy(p - 12, &len, sizeof(len));
  return p;
}

}  // namespace

CMemoryAlign::CMemoryAlign(uint32_t alignment)
    : alignment_(alignment != 0 && alignment % 16 == 0 ? alignment : 16) {}

CMemoryAlign::~CMemoryAlign() = default;

void* CMemoryAlign::Hand(uint32_t len, const char* tag, bool zeroed) {
  void* p = Allocate(len, alignment_, zeroed);
  if (p == nullptr) return nullptr;
  memory_usage_ += alignment_ + len + kHeaderBytes - 1;
  if (observer_ != nullptr) observer_(observer_context_, true, tag);
  return p;
}

void* CMemoryAlign::AllocAligned(uint32_t len, const char* tag) { return Hand(len, tag, false); }

void* CMemoryAlign::AllocAlignedZeroed(uint32_t len, const char* tag) { return Hand(len, tag, true); }

void CMemoryAlign::FreeAligned(void* p, const char* tag) {
  if (p == nullptr) return;
  if (observer_ != nullptr) observer_(observer_context_, false, tag);
  uint8_t* block = static_cast<uint8_t*>(p);
  uint32_t len = 0;
  void* raw = nullptr;
  memcpy(&len, block - 12, sizeof(len));
  memcpy(&raw, block - 8, sizeof(raw));
  memory_usage_ -= alignment_ + len + kHeaderBytes - 1;
  free(raw);
}

void* AlignedAllocZeroed16(uint32_t len, const char*) { return Allocate(len, 16, true); }

void AlignedFree(void* p, const char*) {
  if (p == nullptr) return;
  void* raw = nullptr;
  memcpy(&raw, static_cast<uint8_t*>(p) - 8, sizeof(raw));
  free(raw);
}

void PrefaultForWrite(void* block, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

}  // namespace wels
