#include "test/support/allocation_counter/allocation_counter.h"

#include <stdlib.h>

#include <atomic>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return malloc(size ? size : 1);
}
}  // namespace

void* operator new(size_t size) {
  void* p = Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
// The nothrow forms too: std::stable_sort takes its buffer from one, and the
// runtime's nothrow new freed by the free() below is a mismatch under ASan.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace kiv_test {

ScopedAllocationCounter::ScopedAllocationCounter() {
  allocations.store(0);
  counting.store(true);
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting.store(false); }

long ScopedAllocationCounter::count() const { return allocations.load(); }

}  // namespace kiv_test
