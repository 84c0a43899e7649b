#include "webrtc/pc/firstpackettracker.h"

#include <algorithm>

#include "webrtc/rtc_base/location.h"

namespace cricket {

bool FirstPacketTracker::IsFirstPacket(uint32_t ssrc) {
  if (!owner_thread_->IsCurrent()) {
    return owner_thread_->Invoke<bool>(RTC_FROM_HERE_WITH_FUNCTION("IsFirstPacket"),
                                       [&] { return IsFirstPacket(ssrc); });
  }
  return std::find(ssrcs_.begin(), ssrcs_.end(), ssrc) == ssrcs_.end();
}

void FirstPacketTracker::Record(uint32_t ssrc) {
  if (!owner_thread_->IsCurrent()) {
    owner_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Record"),
                                [&] { Record(ssrc); });
    return;
  }
  ssrcs_.push_back(ssrc);
}

void FirstPacketTracker::Clear(uint32_t ssrc) {
  if (!owner_thread_->IsCurrent()) {
    owner_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Clear"),
                                [&] { Clear(ssrc); });
    return;
  }
  ssrcs_.erase(std::remove(ssrcs_.begin(), ssrcs_.end(), ssrc), ssrcs_.end());
}

}  // namespace cricket
