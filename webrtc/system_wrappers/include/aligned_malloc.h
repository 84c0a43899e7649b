#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_ALIGNED_MALLOC_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_ALIGNED_MALLOC_H_

#include <stddef.h>
#include <string.h>

#include <memory>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

// A block of `size` bytes starting at a multiple of `alignment` (a power of
// two); null for size 0, a bad alignment or when the system has no memory.
void* AlignedMalloc(size_t size, size_t alignment);
// Releases a block from AlignedMalloc; null is ignored.
void AlignedFree(void* block);

template <typename T>
T* AlignedMalloc(size_t size, size_t alignment) {
  return static_cast<T*>(AlignedMalloc(size, alignment));
}

struct AlignedFreeDeleter {
  void operator()(void* block) const { AlignedFree(block); }
};

// An owned, zeroed array of `count` values; running out of memory is fatal.
template <typename T>
std::unique_ptr<T[], AlignedFreeDeleter> AlignedArray(size_t count, size_t alignment) {
  std::unique_ptr<T[], AlignedFreeDeleter> array(AlignedMalloc<T>(sizeof(T) * count, alignment));
  RTC_CHECK(array);
  memset(array.get(), 0, sizeof(T) * count);
  return array;
}

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_ALIGNED_MALLOC_H_
