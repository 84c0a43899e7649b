#ifndef WEBRTC_VIDEO_WEAK_REFERENCE_H_
#define WEBRTC_VIDEO_WEAK_REFERENCE_H_

#include <atomic>
#include <utility>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The mark an owner shares with the references it hands out: valid until the
// owner invalidates it, then never again.
class WeakReferenceFlag : public rtc::RefCountInterface {
 public:
  bool IsValid() const { return valid_.load(std::memory_order_acquire); }
  void Invalidate() { valid_.store(false, std::memory_order_release); }

 protected:
  ~WeakReferenceFlag() override = default;

 private:
  // Atomic: a reference may be tested on another thread than the owner's.
  std::atomic<bool> valid_{true};
};

// Lets work that may outlive an object (a posted task) find out whether the
// object is still there before touching it. Copied and dropped on any thread.
class WeakReference {
 public:
  // A reference to nothing: never valid.
  WeakReference() = default;
  explicit WeakReference(rtc::scoped_refptr<WeakReferenceFlag> flag) : flag_(std::move(flag)) {}

  // True while the owner that handed it out has not invalidated it.
  bool IsValid() const { return flag_ && flag_->IsValid(); }

 private:
  rtc::scoped_refptr<WeakReferenceFlag> flag_;
};

// Hands out weak references to the object holding it. Invalidate (on the
// thread where the references are tested) turns every reference handed out
// so far invalid; destruction does the same.
class WeakReferenceOwner {
 public:
  WeakReferenceOwner() = default;
  WeakReferenceOwner(const WeakReferenceOwner&) = delete;
  WeakReferenceOwner& operator=(const WeakReferenceOwner&) = delete;
  ~WeakReferenceOwner() { Invalidate(); }

  // A valid reference. While earlier references are alive it shares their
  // flag; otherwise it starts a new one.
  WeakReference GetRef();
  // Every reference handed out so far becomes invalid for good; the next
  // GetRef starts a new flag.
  void Invalidate();

 private:
  rtc::scoped_refptr<rtc::RefCountedObject<WeakReferenceFlag>> flag_;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_WEAK_REFERENCE_H_
