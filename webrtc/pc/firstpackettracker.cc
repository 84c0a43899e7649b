/*
 * Remembers which SSRCs had their first packet reported. Each method called off the owner thread
 * invokes itself there, so the list and the flag are touched on one thread and need no lock.
 * Asking records nothing: the caller follows a true answer with Record.
 */
#include "webrtc/pc/firstpackettracker.h"

#include <algorithm>

#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

bool FirstPacketTracker::IsFirstPacket(uint32_t ssrc) {
  if (!owner_thread_->IsCurrent()) {
    return owner_thread_->Invoke<bool>(RTC_FROM_HERE_WITH_FUNCTION("IsFirstPacket"),
                                       [&] { return IsFirstPacket(ssrc); });
  }
  // Checked before the room, so a known SSRC never causes the warning.
  if (std::find(ssrcs_.begin(), ssrcs_.end(), ssrc) != ssrcs_.end()) return false;
  if (ssrcs_.size() < kMaxSsrcs) return true;
  if (!full_logged_) {
    // Clear does not reset this, so a tracker warns once in its life.
    full_logged_ = true;
    RTC_LOG(LS_WARNING) << "First packets of " << kMaxSsrcs
                        << " SSRCs reported; no more are (SSRC=" << ssrc << ")";
  }
  return false;
}

void FirstPacketTracker::Record(uint32_t ssrc) {
  if (!owner_thread_->IsCurrent()) {
    owner_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Record"),
                                [&] { Record(ssrc); });
    return;
  }
  // Does not look for duplicates; a repeated SSRC would take another place until Clear removes all
  // its copies.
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
