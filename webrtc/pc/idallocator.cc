#include "webrtc/pc/idallocator.h"

#include "webrtc/rtc_base/logging.h"

namespace cricket {

bool IdAllocator::Reassign(const char* reason, int* id) {
  while (next_id_ >= min_id_ && taken_.count(next_id_)) --next_id_;
  // Below the range every later record would share one out-of-range id
  // (95 for payload types, 0 for extensions): refuse instead.
  if (next_id_ < min_id_) {
    RTC_LOG(LS_WARNING) << reason << " No free id left for " << *id
                        << ", leaving it out.";
    return false;
  }
  RTC_LOG(LS_WARNING) << reason << " Reassigning from " << *id << " to "
                      << next_id_;
  *id = next_id_;
  taken_.insert(next_id_);
  return true;
}

}  // namespace cricket
