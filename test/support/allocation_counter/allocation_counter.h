#ifndef TEST_SUPPORT_ALLOCATION_COUNTER_ALLOCATION_COUNTER_H_
#define TEST_SUPPORT_ALLOCATION_COUNTER_ALLOCATION_COUNTER_H_

namespace kiv_test {

// Counts the calls of operator new (every form, on every thread) made while
// it lives. Linking this library replaces the global operator new and delete
// of the test binary that uses it, so only steady-state tests take it. One
// counter at a time.
class ScopedAllocationCounter {
 public:
  ScopedAllocationCounter();  // Starts counting from 0.
  ~ScopedAllocationCounter();  // Stops counting.
  ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
  ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

  // The allocations counted so far.
  long count() const;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_ALLOCATION_COUNTER_ALLOCATION_COUNTER_H_
