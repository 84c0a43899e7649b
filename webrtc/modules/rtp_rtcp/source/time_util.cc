#include "webrtc/modules/rtp_rtcp/source/time_util.h"

namespace webrtc {

int64_t CompactNtpRttToMs(uint32_t compact_ntp_interval) {
  if (compact_ntp_interval > 0x80000000u)
    return 1;
  // 1000 / 65536 of the interval, halves rounded up.
  int64_t ms = (static_cast<int64_t>(compact_ntp_interval) * 1000 + (1 << 15)) >> 16;
  return ms < 1 ? 1 : ms;
}

}  // namespace webrtc
