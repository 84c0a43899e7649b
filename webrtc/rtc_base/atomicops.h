#ifndef WEBRTC_RTC_BASE_ATOMICOPS_H_
#define WEBRTC_RTC_BASE_ATOMICOPS_H_

#include <cstdint>

namespace rtc {

// Full-barrier atomic operations on a caller-owned, aligned 32-bit cell.
class AtomicOps {
 public:
  static void ReleaseStore(volatile int32_t* cell, int32_t value) {
    __atomic_store_n(cell, value, __ATOMIC_SEQ_CST);
  }
  static int32_t AcquireLoad(volatile const int32_t* cell) {
    return __atomic_load_n(cell, __ATOMIC_SEQ_CST);
  }
  // Return the new value.
  static int32_t Increment(volatile int32_t* cell) {
    return __atomic_add_fetch(cell, 1, __ATOMIC_SEQ_CST);
  }
  static int32_t Decrement(volatile int32_t* cell) {
    return __atomic_sub_fetch(cell, 1, __ATOMIC_SEQ_CST);
  }
  static int32_t Add(volatile int32_t* cell, int32_t amount) {
    return __atomic_add_fetch(cell, amount, __ATOMIC_SEQ_CST);
  }
  // Replaces `expected_value` by `new_value`; true exactly when it did.
  // Note the order: the new value comes first.
  static bool CompareAndSwapSucceeded(volatile int32_t* cell,
                                      int32_t new_value,
                                      int32_t expected_value) {
    return __atomic_compare_exchange_n(cell, &expected_value, new_value, false,
                                       __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  }
  // Replaces `old_value` by `new_value`; returns the value the cell held
  // (`old_value` exactly when the swap happened).
  static int32_t CompareAndSwap(volatile int32_t* cell, int32_t old_value, int32_t new_value) {
    __atomic_compare_exchange_n(cell, &old_value, new_value, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return old_value;
  }
  // Pointer variant for lazily created process-wide objects: replaces null
  // by `new_value`; returns the previous value (null when the swap happened).
  template <typename T>
  static T* CompareAndSwapPtr(T* volatile* cell, T* old_value, T* new_value) {
    __atomic_compare_exchange_n(cell, &old_value, new_value, false,
                                __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return old_value;
  }
  template <typename T>
  static T* AcquireLoadPtr(T* volatile* cell) {
    return __atomic_load_n(cell, __ATOMIC_ACQUIRE);
  }
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_ATOMICOPS_H_
