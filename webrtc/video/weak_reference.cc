#include "webrtc/video/weak_reference.h"

namespace webrtc {

WeakReference WeakReferenceOwner::GetRef() {
  // No reference handed out is alive any more: start afresh.
  if (!flag_ || flag_->HasOneRef()) flag_ = new rtc::RefCountedObject<WeakReferenceFlag>();
  return WeakReference(flag_);
}

void WeakReferenceOwner::Invalidate() {
  if (!flag_) return;
  flag_->Invalidate();
  flag_ = nullptr;
}

}  // namespace webrtc
