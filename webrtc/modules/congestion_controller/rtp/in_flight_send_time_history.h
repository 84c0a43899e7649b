#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_IN_FLIGHT_SEND_TIME_HISTORY_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_IN_FLIGHT_SEND_TIME_HISTORY_H_

#include <cstdint>
#include <map>
#include <optional>

#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/sequence_number_unwrapper.h"

namespace webrtc {

class Clock;

// Every packet sent with a transport-wide number, for the window's time, and
// the bytes in flight: a packet counts from its send time until it is
// acknowledged (a feedback reaching its number or beyond, even reporting it
// lost) or leaves the window. Not locked: the owner serialises calls.
//
// Bytes leave the count only while it is larger than the packet's size, so
// the last packet's bytes stay counted; callers rely on the count as it is.
class InFlightSendTimeHistory {
 public:
  InFlightSendTimeHistory(const Clock* clock, int64_t window_ms);
  InFlightSendTimeHistory(const InFlightSendTimeHistory&) = delete;
  InFlightSendTimeHistory& operator=(const InFlightSendTimeHistory&) = delete;

  // Forgets entries older than the window, then stores `packet` under its
  // unwrapped number (set in the stored copy) unless that number is stored.
  void AddAndRemoveOld(const SentPacketFeedback& packet);
  // Stamps the packet's send time; a first stamp puts its bytes in flight.
  void OnSentPacket(uint16_t sequence_number, int64_t send_time_ms);
  // A copy of the stored entry, without moving the unwrapper; none when absent.
  std::optional<SentPacketFeedback> GetPacket(uint16_t sequence_number) const;
  // Acknowledges everything up to the packet's number, then fills `packet`
  // (keeping its arrival time) from the stored entry, erasing it when
  // `remove`; false, leaving `packet` unchanged, when it is not stored.
  bool GetFeedback(SentPacketFeedback* packet, bool remove);

  int64_t bytes_in_flight() const { return bytes_in_flight_; }
  size_t size() const { return history_.size(); }

 private:
  bool IsInFlight(int64_t number, const SentPacketFeedback& packet) const;
  void RemoveFromInFlight(int64_t number, const SentPacketFeedback& packet);
  void AcknowledgeUpTo(int64_t number);

  const Clock* const clock_;
  const int64_t window_ms_;
  SequenceNumberUnwrapper unwrapper_;
  std::map<int64_t, SentPacketFeedback> history_;
  std::optional<int64_t> last_acknowledged_;
  int64_t bytes_in_flight_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_IN_FLIGHT_SEND_TIME_HISTORY_H_
