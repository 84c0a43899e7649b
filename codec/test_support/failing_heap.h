#ifndef CODEC_TEST_SUPPORT_FAILING_HEAP_H_
#define CODEC_TEST_SUPPORT_FAILING_HEAP_H_

// An exhausted heap for tests of allocation failure: while an instance lives,
// malloc and calloc on the creating thread succeed `successes` more times
// between them, then return null. Other threads are unaffected. Sanitizer
// builds keep their own malloc, as does valgrind, so there the heap cannot
// be made to fail (Available() false).

#include <stdint.h>

namespace wels_test {

class ScopedFailingHeap {
 public:
  explicit ScopedFailingHeap(int32_t successes = 0);
  ~ScopedFailingHeap();
  ScopedFailingHeap(const ScopedFailingHeap&) = delete;
  ScopedFailingHeap& operator=(const ScopedFailingHeap&) = delete;

  static bool Available();
  // The mallocs and callocs refused since the instance was made.
  int32_t refused() const;
};

}  // namespace wels_test

#endif  // CODEC_TEST_SUPPORT_FAILING_HEAP_H_
