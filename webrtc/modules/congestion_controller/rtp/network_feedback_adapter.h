#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_NETWORK_FEEDBACK_ADAPTER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_NETWORK_FEEDBACK_ADAPTER_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "webrtc/modules/congestion_controller/bbr/network_control_messages.h"
#include "webrtc/modules/congestion_controller/rtp/in_flight_send_time_history.h"
#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"

namespace rtc {
struct SentPacket;
}

namespace webrtc {

class Clock;
class PacketFeedbackObserver;
namespace rtcp {
class TransportFeedback;
}

// The BBR send side's transport feedback adapter: records packets as the
// pacer takes them, stamps them when they leave, counts the bytes in flight
// and turns sent packets and transport-wide feedback into the network
// controller's messages. No lock: the owning controller serialises calls.
class NetworkFeedbackAdapter {
 public:
  static constexpr int64_t kSendTimeHistoryWindowMs = 60000;

  explicit NetworkFeedbackAdapter(const Clock* clock);
  NetworkFeedbackAdapter(const NetworkFeedbackAdapter&) = delete;
  NetworkFeedbackAdapter& operator=(const NetworkFeedbackAdapter&) = delete;

  // Records the packet at the clock's time, then tells every observer.
  void AddPacket(uint32_t ssrc, uint16_t sequence_number, size_t length, const PacedPacketInfo& pacing_info);
  // The controller's message for a recorded packet that left; none for id -1 or an unknown number.
  std::optional<SentPacket> ProcessSentPacket(const rtc::SentPacket& sent_packet);
  // The controller's message for a feedback; none when it reports no packet.
  std::optional<FeedbackBatchMessage> MatchTransportFeedback(const rtcp::TransportFeedback& feedback);

  DataSize GetOutstandingData() const { return DataSize::Bytes(history_.bytes_in_flight()); }
  void SetNetworkIds(uint16_t local_id, uint16_t remote_id);
  void RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer);
  // Removes the first registration of `observer`; unknown observers change nothing.
  void DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer);
  // The records of the latest feedback, in transport sequence order.
  std::vector<SentPacketFeedback> TakeFeedbackRecords() const { return last_feedback_vector_; }

 private:
  std::vector<SentPacketFeedback> GetPacketFeedbackVector(const rtcp::TransportFeedback& feedback);

  const Clock* const clock_;
  InFlightSendTimeHistory history_;
  int64_t current_offset_ms_ = -1;
  int64_t last_timestamp_us_ = -1;
  std::vector<SentPacketFeedback> last_feedback_vector_;
  uint16_t local_net_id_ = 0;
  uint16_t remote_net_id_ = 0;
  std::vector<PacketFeedbackObserver*> observers_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_RTP_NETWORK_FEEDBACK_ADAPTER_H_
