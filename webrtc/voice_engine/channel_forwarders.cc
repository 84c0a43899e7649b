/*
 * Passes a channel's RTP/RTCP calls on to targets that can be swapped or removed while calls keep
 * arriving. A setter stores a raw pointer that is not owned here, and the forwarding methods hold
 * the same lock from the null check to the end of the target's call. Calls that arrive without a
 * target are dropped, not queued for a later one. ChannelRtcpObserver also keeps state: it
 * remembers the last reported sequence number per source SSRC and turns successive receiver
 * reports into one loss fraction for a callback.
 */
#include "webrtc/voice_engine/channel_forwarders.h"

#include <utility>

namespace webrtc {
namespace voe {

// Taking the lock makes this wait for a call being forwarded on another thread, so once
// SetEventLog(nullptr) returns the old log may be destroyed. The other setters here work the same
// way.
void ChannelEventLogForwarder::SetEventLog(RtcEventLog* event_log) {
  rtc::CritScope lock(&lock_);
  event_log_ = event_log;
}

bool ChannelEventLogForwarder::StartLogging(const std::string&, int64_t) { return false; }

bool ChannelEventLogForwarder::StartLogging(rtc::PlatformFile, int64_t) { return false; }

void ChannelEventLogForwarder::LogAudioNetworkAdaptation(const EncoderRuntimeConfig& config) {
  rtc::CritScope lock(&lock_);
  // The call stays inside the lock: if the pointer were copied out and the lock released first, a
  // clear could slip in between the check and the call.
  if (event_log_) event_log_->LogAudioNetworkAdaptation(config);
}

void ChannelEventLogForwarder::LogOutgoingRtpHeader(const uint8_t* header, size_t header_length,
                                                    int probe_cluster_id) {
  rtc::CritScope lock(&lock_);
  if (event_log_) event_log_->LogOutgoingRtpHeader(header, header_length, probe_cluster_id);
}

void ChannelEventLogForwarder::LogOutgoingRtcpPacket(const uint8_t* packet, size_t length) {
  rtc::CritScope lock(&lock_);
  if (event_log_) event_log_->LogOutgoingRtcpPacket(packet, length);
}

void ChannelEventLogForwarder::LogAudioPlayout(uint32_t ssrc) {
  rtc::CritScope lock(&lock_);
  if (event_log_) event_log_->LogAudioPlayout(ssrc);
}

void ChannelRttStatsForwarder::SetRttStats(RtcpRttStats* rtcp_rtt_stats) {
  rtc::CritScope lock(&lock_);
  rtcp_rtt_stats_ = rtcp_rtt_stats;
}

void ChannelRttStatsForwarder::OnRttUpdate(int64_t rtt_ms) {
  rtc::CritScope lock(&lock_);
  if (rtcp_rtt_stats_) rtcp_rtt_stats_->OnRttUpdate(rtt_ms);
}

int64_t ChannelRttStatsForwarder::LastProcessedRtt() const {
  rtc::CritScope lock(&lock_);
  return rtcp_rtt_stats_ ? rtcp_rtt_stats_->LastProcessedRtt() : 0;
}

void ChannelFeedbackForwarder::SetTransportFeedbackObserver(
    TransportFeedbackObserver* feedback_observer) {
  rtc::CritScope lock(&lock_);
  feedback_observer_ = feedback_observer;
}

void ChannelFeedbackForwarder::OnTransportFeedback(const rtcp::TransportFeedback& feedback) {
  rtc::CritScope lock(&lock_);
  if (feedback_observer_) feedback_observer_->OnTransportFeedback(feedback);
}

void ChannelFeedbackForwarder::AddPacket(uint32_t ssrc, uint16_t sequence_number, size_t length,
                                         const PacedPacketInfo& pacing_info) {
  rtc::CritScope lock(&lock_);
  if (feedback_observer_) feedback_observer_->AddPacket(ssrc, sequence_number, length, pacing_info);
}

// Returns a default-constructed value even while an observer is set; feedback_observer_ is not
// read, so no lock is needed.
NetworkParameters ChannelFeedbackForwarder::GetNetworkParameters() { return NetworkParameters(); }

void ChannelSequenceNumberForwarder::SetSequenceNumberAllocator(
    TransportSequenceNumberAllocator* allocator) {
  rtc::CritScope lock(&lock_);
  allocator_ = allocator;
}

uint16_t ChannelSequenceNumberForwarder::AllocateSequenceNumber() {
  rtc::CritScope lock(&lock_);
  return allocator_ ? allocator_->AllocateSequenceNumber() : 0;
}

void ChannelPacketSenderForwarder::SetPacketSender(PacedSender* packet_sender) {
  rtc::CritScope lock(&lock_);
  packet_sender_ = packet_sender;
}

void ChannelPacketSenderForwarder::InsertPacket(int priority, uint32_t ssrc,
                                                uint16_t sequence_number, int64_t capture_time_ms,
                                                size_t bytes, bool retransmission) {
  rtc::CritScope lock(&lock_);
  if (packet_sender_) {
    packet_sender_->InsertPacket(priority, ssrc, sequence_number, capture_time_ms, bytes,
                                 retransmission);
  }
}

// The callback is invoked without an empty check, so it must be callable when
// use_transport_wide_loss is false.
ChannelRtcpObserver::ChannelRtcpObserver(bool use_transport_wide_loss,
                                         std::function<void(float)> on_loss_fraction)
    : use_transport_wide_loss_(use_transport_wide_loss),
      on_loss_fraction_(std::move(on_loss_fraction)) {}

void ChannelRtcpObserver::SetBandwidthObserver(RtcpBandwidthObserver* bandwidth_observer) {
  rtc::CritScope lock(&lock_);
  bandwidth_observer_ = bandwidth_observer;
}

void ChannelRtcpObserver::OnReceivedEstimatedBitrate(uint32_t bitrate_bps) {
  rtc::CritScope lock(&lock_);
  if (bandwidth_observer_) bandwidth_observer_->OnReceivedEstimatedBitrate(bitrate_bps);
}

void ChannelRtcpObserver::OnReceivedRtcpReceiverReport(const ReportBlockList& report_blocks,
                                                       int64_t rtt_ms, int64_t now_ms) {
  rtc::CritScope lock(&lock_);
  if (bandwidth_observer_) {
    bandwidth_observer_->OnReceivedRtcpReceiverReport(report_blocks, rtt_ms, now_ms);
  }
  // The target has already been given the empty report; going on would tell the callback of a loss
  // of 0 although no stream was reported.
  if (report_blocks.empty()) return;
  // 64-bit: a peer's sequence numbers may jump by up to 2^32.
  int64_t weighted_fraction_lost = 0;
  int64_t total_packets = 0;
  for (const RTCPReportBlock& block : report_blocks) {
    auto seq_num_it = extended_max_sequence_number_.find(block.source_ssrc);
    int64_t packets = 0;
    if (seq_num_it != extended_max_sequence_number_.end()) {
      // The unsigned difference wraps, so the cast yields the right step across 2^32: from
      // 0xfffffff0 to 0x10 is 32 packets. From 1000 to 900 it is -100.
      packets = static_cast<int32_t>(block.extended_highest_sequence_number - seq_num_it->second);
    }
    // A number that goes back counts no packets: summed in, it cancelled
    // the other streams' packets and the weighted loss came out above 1.
    if (packets < 0) packets = 0;
    total_packets += packets;
    weighted_fraction_lost += packets * block.fraction_lost;
    // Stored even when the number went back, so the next block counts from there. A second block
    // of the same SSRC in one report counts from the first.
    extended_max_sequence_number_[block.source_ssrc] = block.extended_highest_sequence_number;
  }
  // Adding half the divisor rounds to the nearest step of 1/255. With no packets counted the loss
  // is 0, which also avoids a division by zero.
  const int64_t weighted =
      total_packets > 0 ? (weighted_fraction_lost + total_packets / 2) / total_packets : 0;
  // Tested only here, so the stored numbers advance in either mode. The callback runs with lock_
  // held and holds up other threads' reports until it returns.
  if (!use_transport_wide_loss_) on_loss_fraction_(static_cast<float>(weighted) / 255.0f);
}

}  // namespace voe
}  // namespace webrtc
