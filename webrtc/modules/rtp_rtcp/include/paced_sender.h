#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_SENDER_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_SENDER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/paced_packet_info.h"

namespace webrtc {

// The pacer's queueing face, as the RTP send path uses it: a queued packet
// comes back later through the module's TimeToSendPacket with the same
// SSRC, sequence number, capture time and retransmission flag.
class PacedSender {
 public:
  enum Priority { kHighPriority = 0, kNormalPriority = 2, kLowPriority = 3 };

  // `capture_time_ms` is in the rtc::TimeMillis base.
  virtual void InsertPacket(int priority, uint32_t ssrc, uint16_t sequence_number,
                            int64_t capture_time_ms, size_t bytes, bool retransmission) = 0;

 protected:
  virtual ~PacedSender() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_PACED_SENDER_H_
