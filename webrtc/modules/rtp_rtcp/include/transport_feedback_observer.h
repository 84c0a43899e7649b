#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_TRANSPORT_FEEDBACK_OBSERVER_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_TRANSPORT_FEEDBACK_OBSERVER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtcp_feedback_observers.h"

namespace webrtc {

// Hands out the transport-wide sequence numbers shared by all streams.
class TransportSequenceNumberAllocator {
 public:
  virtual uint16_t AllocateSequenceNumber() = 0;

 protected:
  virtual ~TransportSequenceNumberAllocator() = default;
};

// One sent packet as the loss-based estimator counts it.
struct LossBasedSentPacket {
  enum Kind { kVideo = 0, kRsfec = 1, kAudio = 16, kRedundant = 32 };
  uint16_t transport_sequence_number = 0;
  uint16_t rtp_sequence_number = 0;
  uint32_t ssrc = 0;
  int64_t send_time_ms = 0;  // rtc::TimeMillis.
  int kind = kVideo;
  uint16_t payload_bytes = 0;
};

// The loss-based estimator's packet counter: -1 while it is not running,
// -2 for payloads below 2 bytes.
class LossBasedEstimator {
 public:
  virtual int LossBasedEstimatorOnPacketSent(const LossBasedSentPacket& packet) = 0;

 protected:
  virtual ~LossBasedEstimator() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_TRANSPORT_FEEDBACK_OBSERVER_H_
