#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_NETWORK_CONTROL_MESSAGES_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_NETWORK_CONTROL_MESSAGES_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "webrtc/modules/congestion_controller/bbr/data_rate.h"
#include "webrtc/modules/congestion_controller/bbr/data_size.h"
#include "webrtc/modules/congestion_controller/bbr/time_delta.h"
#include "webrtc/modules/congestion_controller/bbr/timestamp.h"
#include "webrtc/modules/rtp_rtcp/include/paced_packet_info.h"

namespace webrtc {

class RtcEventLog;

// The messages between a send-side controller and its network controller:
// configuration, sent packets and feedback in, one ControlDecision out.

struct RateLimitsMessage {
  Timestamp at_time = Timestamp::PlusInfinity();
  std::optional<DataRate> min_data_rate;
  std::optional<DataRate> max_data_rate;
  std::optional<DataRate> starting_rate;
};

struct StreamSetupMessage {
  Timestamp at_time = Timestamp::PlusInfinity();
  std::optional<bool> requests_alr_probing;
  std::optional<double> pacing_factor;
  std::optional<int64_t> reserved;  // Carried for the layout; nothing sets it.
  std::optional<DataRate> min_pacing_rate;
  std::optional<DataRate> max_padding_rate;
  std::optional<DataRate> max_total_allocated_bitrate;
};

struct RouteChangeMessage {
  Timestamp at_time = Timestamp::PlusInfinity();
  RateLimitsMessage constraints;
};

struct TickMessage {
  Timestamp at_time = Timestamp::PlusInfinity();
  std::optional<DataSize> pacer_queue;  // Never set here.
};

struct SentPacket {
  Timestamp send_time = Timestamp::PlusInfinity();
  DataSize size;
  DataSize prior_unacked_data;
  PacedPacketInfo pacing_info;
  int64_t sequence_number = 0;  // The unwrapped transport-wide number.
  DataSize data_in_flight;
};

struct PacketOutcome {
  SentPacket sent_packet;  // Its data in flight is 0.
  Timestamp receive_time = Timestamp::PlusInfinity();  // Plus infinity: lost.
  bool IsLost() const { return receive_time.IsInfinite(); }
};

struct FeedbackBatchMessage {
  Timestamp feedback_time = Timestamp::PlusInfinity();
  DataSize data_in_flight;        // After this feedback.
  DataSize prior_in_flight;       // Before it.
  std::vector<PacketOutcome> packet_feedbacks;
  std::vector<Timestamp> sendless_arrival_times;

  // Received packets: a receive time neither -1 nor infinite.
  std::vector<PacketOutcome> ReceivedWithSendInfo() const;
  // Lost packets: an infinite receive time.
  std::vector<PacketOutcome> LostWithSendInfo() const;
  std::vector<PacketOutcome> PacketsWithFeedback() const { return packet_feedbacks; }
};

struct LossReportMessage {
  Timestamp receive_time = Timestamp::PlusInfinity();
  Timestamp start_time = Timestamp::PlusInfinity();
  Timestamp end_time = Timestamp::PlusInfinity();
  int64_t packets_lost_delta = 0;
  int64_t packets_received_delta = 0;
};

struct RttMessage {
  Timestamp receive_time = Timestamp::PlusInfinity();
  TimeDelta round_trip_time = TimeDelta::PlusInfinity();
  bool smoothed = false;
};

struct RembMessage {
  Timestamp receive_time = Timestamp::PlusInfinity();
  DataRate bandwidth = DataRate::PlusInfinity();
};

struct CongestionModelSettings {
  RateLimitsMessage constraints;
  StreamSetupMessage streams_config;
  DataRate starting_bandwidth;  // 0 in this system.
  RtcEventLog* event_log = nullptr;
};

struct PacingWindowMessage {
  Timestamp at_time = Timestamp::PlusInfinity();
  DataSize data_window;
  TimeDelta time_window;
  DataSize pad_window;
  DataRate data_rate() const { return data_window / time_window; }
  DataRate pad_rate() const { return pad_window / time_window; }
};

struct ProbeRequestMessage {
  Timestamp at_time = Timestamp::PlusInfinity();
  DataRate target_data_rate;
  TimeDelta target_duration;
  int32_t target_probe_count = 0;
};

struct NetworkEstimateMessage {
  Timestamp at_time = Timestamp::PlusInfinity();
  DataRate bandwidth = DataRate::PlusInfinity();
  TimeDelta round_trip_time = TimeDelta::PlusInfinity();
  TimeDelta bwe_period = TimeDelta::PlusInfinity();
  uint8_t loss_byte = 0;  // 255 from the BBR controller; nothing reads it.
  float loss_rate_ratio = 0;
  bool changed = true;
};

struct TargetRateMessage {
  Timestamp at_time = Timestamp::PlusInfinity();
  NetworkEstimateMessage network_estimate;
  DataRate target_rate;
};

// A network controller's answer; a reset decision has nothing present.
struct ControlDecision {
  std::optional<DataSize> congestion_window;  // Infinite: no window.
  std::optional<PacingWindowMessage> pacer_config;
  std::vector<ProbeRequestMessage> probe_cluster_configs;
  std::optional<TargetRateMessage> target_rate;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_NETWORK_CONTROL_MESSAGES_H_
