/*
 * Holds one process-wide observer pointer and calls it under the same lock that replaces it.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_observer_slot.h"

#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {
namespace {

rtc::CriticalSection& SlotLock() {
  // Never deleted, so threads still running during static destruction find a live lock.
  static rtc::CriticalSection* const lock = new rtc::CriticalSection();
  return *lock;
}

RtpPacketObserver* g_observer = nullptr;

}  // namespace

void SetRtpPacketObserver(RtpPacketObserver* observer) {
  rtc::CritScope lock(&SlotLock());
  g_observer = observer;
}

void NotifyRtpPacketObserver(const uint8_t* data, int extension_type, size_t length,
                             uint32_t ssrc) {
  // A slow observer holds up other notifications and SetRtpPacketObserver.
  rtc::CritScope lock(&SlotLock());
  if (g_observer) g_observer->OnRtpPacket(data, extension_type, length, ssrc);
}

}  // namespace webrtc
