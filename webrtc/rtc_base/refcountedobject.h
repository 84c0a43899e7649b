#ifndef WEBRTC_RTC_BASE_REFCOUNTEDOBJECT_H_
#define WEBRTC_RTC_BASE_REFCOUNTEDOBJECT_H_

#include <atomic>
#include <utility>

#include "webrtc/rtc_base/refcount.h"

namespace rtc {

// Adds a thread-safe reference count to T; deletes itself with the last Release.
template <class T>
class RefCountedObject : public T {
 public:
  template <class... Args>
  explicit RefCountedObject(Args&&... args) : T(std::forward<Args>(args)...) {}
  RefCountedObject(const RefCountedObject&) = delete;
  RefCountedObject& operator=(const RefCountedObject&) = delete;

  void AddRef() const override { count_.fetch_add(1, std::memory_order_relaxed); }

  RefCountReleaseStatus Release() const override {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return RefCountReleaseStatus::kDroppedLastRef;
    }
    return RefCountReleaseStatus::kOtherRefsRemained;
  }

  // True when the caller holds the only reference.
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }

 protected:
  ~RefCountedObject() override = default;

 private:
  mutable std::atomic<int> count_{0};
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_REFCOUNTEDOBJECT_H_
