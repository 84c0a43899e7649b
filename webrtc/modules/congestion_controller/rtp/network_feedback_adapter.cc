#include "webrtc/modules/congestion_controller/rtp/network_feedback_adapter.h"

#include <algorithm>

#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

NetworkFeedbackAdapter::NetworkFeedbackAdapter(const Clock* clock)
    : clock_(clock), history_(clock, kSendTimeHistoryWindowMs) {}

void NetworkFeedbackAdapter::AddPacket(uint32_t ssrc, uint16_t sequence_number, size_t length,
                                       const PacedPacketInfo& pacing_info) {
  history_.AddAndRemoveOld(SentPacketFeedback(clock_->TimeInMilliseconds(), sequence_number, length, local_net_id_,
                                              remote_net_id_, pacing_info));
  for (PacketFeedbackObserver* observer : observers_) observer->OnPacketAdded(ssrc, sequence_number);
}

std::optional<SentPacket> NetworkFeedbackAdapter::ProcessSentPacket(const rtc::SentPacket& sent_packet) {
  if (sent_packet.packet_id == -1) return std::nullopt;
  const uint16_t sequence_number = static_cast<uint16_t>(sent_packet.packet_id);
  history_.OnSentPacket(sequence_number, sent_packet.send_time_ms);
  const std::optional<SentPacketFeedback> record = history_.GetPacket(sequence_number);
  if (!record) return std::nullopt;
  SentPacket message;
  message.send_time = Timestamp::Millis(record->send_time_ms);
  message.size = DataSize::Bytes(static_cast<int64_t>(record->payload_size));
  message.prior_unacked_data = DataSize::Bytes(static_cast<int64_t>(record->unacknowledged_data));
  message.sequence_number = record->long_sequence_number;
  message.data_in_flight = GetOutstandingData();
  return message;
}

std::vector<SentPacketFeedback> NetworkFeedbackAdapter::GetPacketFeedbackVector(
    const rtcp::TransportFeedback& feedback) {
  const int64_t timestamp_us = feedback.GetBaseTimeUs();
  if (last_timestamp_us_ == -1) {
    current_offset_ms_ = clock_->TimeInMilliseconds();
  } else {
    current_offset_ms_ += TransportFeedbackAdapter::BaseTimeStepUs(timestamp_us, last_timestamp_us_) / 1000;
  }
  last_timestamp_us_ = timestamp_us;

  std::vector<SentPacketFeedback> records;
  if (feedback.GetPacketStatusCount() == 0) return records;
  records.reserve(feedback.GetPacketStatusCount());
  int64_t offset_us = 0;
  uint16_t sequence_number = feedback.GetBaseSequence();
  for (const rtcp::TransportFeedback::ReceivedPacket& packet : feedback.GetReceivedPackets()) {
    // Lost packets stay in the history: a later feedback may still report them.
    for (; sequence_number != packet.sequence_number(); ++sequence_number) {
      SentPacketFeedback missing(SentPacketFeedback::kNotReceived, sequence_number);
      history_.GetFeedback(&missing, false);
      records.push_back(missing);
    }
    offset_us += packet.delta_us();
    SentPacketFeedback received(current_offset_ms_ + offset_us / 1000, packet.sequence_number());
    history_.GetFeedback(&received, true);
    records.push_back(received);
    ++sequence_number;
  }
  return records;
}

std::optional<FeedbackBatchMessage> NetworkFeedbackAdapter::MatchTransportFeedback(
    const rtcp::TransportFeedback& feedback) {
  const int64_t feedback_time_ms = clock_->TimeInMilliseconds();
  const DataSize prior_in_flight = GetOutstandingData();
  last_feedback_vector_ = GetPacketFeedbackVector(feedback);
  for (PacketFeedbackObserver* observer : observers_) observer->OnFeedbackRecords(last_feedback_vector_);
  if (last_feedback_vector_.empty()) return std::nullopt;

  std::vector<SentPacketFeedback> in_send_order = last_feedback_vector_;
  std::sort(in_send_order.begin(), in_send_order.end(), FeedbackSendOrder());
  FeedbackBatchMessage message;
  message.feedback_time = Timestamp::Millis(feedback_time_ms);
  message.prior_in_flight = prior_in_flight;
  message.data_in_flight = GetOutstandingData();
  for (const SentPacketFeedback& record : in_send_order) {
    const Timestamp receive_time = record.arrival_time_ms == SentPacketFeedback::kNotReceived
                                       ? Timestamp::PlusInfinity()
                                       : Timestamp::Millis(record.arrival_time_ms);
    if (record.send_time_ms == SentPacketFeedback::kNoSendTime) {
      message.sendless_arrival_times.push_back(receive_time);
      continue;
    }
    PacketOutcome outcome;
    outcome.sent_packet.send_time = Timestamp::Millis(record.send_time_ms);
    outcome.sent_packet.size = DataSize::Bytes(static_cast<int64_t>(record.payload_size));
    outcome.sent_packet.prior_unacked_data = DataSize::Bytes(static_cast<int64_t>(record.unacknowledged_data));
    outcome.sent_packet.pacing_info = record.pacing_info;
    outcome.sent_packet.sequence_number = record.long_sequence_number;
    outcome.receive_time = receive_time;
    message.packet_feedbacks.push_back(outcome);
  }
  return message;
}

void NetworkFeedbackAdapter::SetNetworkIds(uint16_t local_id, uint16_t remote_id) {
  local_net_id_ = local_id;
  remote_net_id_ = remote_id;
}

void NetworkFeedbackAdapter::RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) {
  observers_.push_back(observer);
}

void NetworkFeedbackAdapter::DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) {
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end()) observers_.erase(it);
}

}  // namespace webrtc
