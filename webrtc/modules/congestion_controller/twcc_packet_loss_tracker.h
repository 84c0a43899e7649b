#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_TWCC_PACKET_LOSS_TRACKER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_TWCC_PACKET_LOSS_TRACKER_H_

#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"

namespace webrtc {

// Loss figures over a sliding window of sent packets, fed with every packet
// handed to the transport and every feedback. The voice engine provides the
// implementation.
class TwccPacketLossTracker {
 public:
  virtual ~TwccPacketLossTracker() = default;

  virtual void OnPacketAdded(uint16_t sequence_number, int64_t send_time_ms) = 0;
  // Reads each record's sequence number and arrival time (-1: lost).
  virtual void OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) = 0;
  // Lost among acknowledged packets, in [0, 1]; none while too few are acknowledged.
  virtual std::optional<float> WindowLossRate() const = 0;
  // Lost-then-received among acknowledged pairs, in [0, 1]; none while too few.
  virtual std::optional<float> RecoverableLossRate() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_TWCC_PACKET_LOSS_TRACKER_H_
