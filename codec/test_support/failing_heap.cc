#include "codec/test_support/failing_heap.h"

#include <stddef.h>
#include <stdlib.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KIV_SANITIZER_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIV_SANITIZER_MALLOC 1
#endif

namespace {

// -1: not failing; otherwise the mallocs left before the heap runs dry.
thread_local int32_t t_successes_left = -1;
thread_local int32_t t_refused = 0;

}  // namespace

#if !defined(KIV_SANITIZER_MALLOC)
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);

namespace {

// False when the heap is dry: counts the refusal.
bool MaySucceed() {
  if (t_successes_left == 0) {
    ++t_refused;
    return false;
  }
  if (t_successes_left > 0) --t_successes_left;
  return true;
}

}  // namespace

// Replace the C library's malloc and calloc in the test executable that
// links this file; free stays the library's, which takes these blocks.
extern "C" void* malloc(size_t size) { return MaySucceed() ? __libc_malloc(size) : nullptr; }
extern "C" void* calloc(size_t count, size_t size) { return MaySucceed() ? __libc_calloc(count, size) : nullptr; }
#endif

namespace wels_test {

ScopedFailingHeap::ScopedFailingHeap(int32_t successes) {
  t_refused = 0;
  t_successes_left = successes;
}

ScopedFailingHeap::~ScopedFailingHeap() { t_successes_left = -1; }

bool ScopedFailingHeap::Available() {
#if defined(KIV_SANITIZER_MALLOC)
  return false;
#else
  // Tools such as valgrind put their own malloc in place of this one: ask.
  void* (*volatile allocate)(size_t) = malloc;
  void* block = nullptr;
  {
    ScopedFailingHeap probe;
    block = allocate(1);
  }
  free(block);
  return block == nullptr;
#endif
}

int32_t ScopedFailingHeap::refused() const { return t_refused; }

}  // namespace wels_test
