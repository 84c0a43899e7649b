#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_SEND_TIME_HISTORY_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_SEND_TIME_HISTORY_H_

#include <stdint.h>

#include <map>

#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/sequence_number_unwrapper.h"

namespace webrtc {

class Clock;

// Every packet sent with a transport-wide sequence number, until its feedback
// arrives or it grows older than the age limit. Not locked: the owner
// serialises calls.
class SendTimeHistory {
 public:
  SendTimeHistory(const Clock* clock, int64_t packet_age_limit_ms);
  SendTimeHistory(const SendTimeHistory&) = delete;
  SendTimeHistory& operator=(const SendTimeHistory&) = delete;

  // Drops entries older than the limit, then stores `packet` unless its
  // number is already stored.
  void AddAndRemoveOld(const SentPacketFeedback& packet);
  // Stamps the packet's send time; false when it is not stored.
  bool OnSentPacket(uint16_t sequence_number, int64_t send_time_ms);
  // Fills `packet` (keeping its arrival time) from the stored entry, erasing
  // it when `remove`; false, leaving `packet` unchanged, when not stored.
  bool GetFeedback(SentPacketFeedback* packet, bool remove);

  size_t size() const { return history_.size(); }

 private:
  const Clock* const clock_;
  const int64_t packet_age_limit_ms_;
  SequenceNumberUnwrapper unwrapper_;
  std::map<int64_t, SentPacketFeedback> history_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_SEND_TIME_HISTORY_H_
