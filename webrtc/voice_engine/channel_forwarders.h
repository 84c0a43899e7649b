#ifndef WEBRTC_VOICE_ENGINE_CHANNEL_FORWARDERS_H_
#define WEBRTC_VOICE_ENGINE_CHANNEL_FORWARDERS_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <string>

#include "webrtc/logging/rtc_event_log/rtc_event_log.h"
#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_feedback_observers.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_rtt_stats.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_observers.h"
#include "webrtc/modules/rtp_rtcp/include/transport_feedback_observer.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {
namespace voe {

// The objects a channel gives its RTP/RTCP module before the call layer
// has supplied the real targets. Each forwards under its own lock to a
// target set and cleared from the worker thread, and does nothing (or
// answers 0) while the target is empty, so a target is never used after
// it was cleared.

// The channel's event log: logging never starts here, the records go to
// the call's log.
class ChannelEventLogForwarder : public RtcEventLog {
 public:
  void SetEventLog(RtcEventLog* event_log);
  bool StartLogging(const std::string& file_name, int64_t max_size_bytes) override;
  bool StartLogging(rtc::PlatformFile file, int64_t max_size_bytes) override;
  void StopLogging() override {}
  void LogAudioNetworkAdaptation(const EncoderRuntimeConfig& config) override;
  void LogOutgoingRtpHeader(const uint8_t* header, size_t header_length,
                            int probe_cluster_id) override;
  void LogOutgoingRtcpPacket(const uint8_t* packet, size_t length) override;
  void LogAudioPlayout(uint32_t ssrc) override;

 private:
  rtc::CriticalSection lock_;
  RtcEventLog* event_log_ RTC_GUARDED_BY(lock_) = nullptr;
};

class ChannelRttStatsForwarder : public RtcpRttStats {
 public:
  void SetRttStats(RtcpRttStats* rtcp_rtt_stats);
  void OnRttUpdate(int64_t rtt_ms) override;
  // 0 without a target.
  int64_t LastProcessedRtt() const override;

 private:
  rtc::CriticalSection lock_;
  RtcpRttStats* rtcp_rtt_stats_ RTC_GUARDED_BY(lock_) = nullptr;
};

class ChannelFeedbackForwarder : public TransportFeedbackObserver {
 public:
  void SetTransportFeedbackObserver(TransportFeedbackObserver* feedback_observer);
  void OnTransportFeedback(const rtcp::TransportFeedback& feedback) override;
  void AddPacket(uint32_t ssrc, uint16_t sequence_number, size_t length,
                 const PacedPacketInfo& pacing_info) override;
  NetworkParameters GetNetworkParameters() override;

 private:
  rtc::CriticalSection lock_;
  TransportFeedbackObserver* feedback_observer_ RTC_GUARDED_BY(lock_) = nullptr;
};

class ChannelSequenceNumberForwarder : public TransportSequenceNumberAllocator {
 public:
  void SetSequenceNumberAllocator(TransportSequenceNumberAllocator* allocator);
  // 0 without a target.
  uint16_t AllocateSequenceNumber() override;

 private:
  rtc::CriticalSection lock_;
  TransportSequenceNumberAllocator* allocator_ RTC_GUARDED_BY(lock_) = nullptr;
};

class ChannelPacketSenderForwarder : public PacedSender {
 public:
  void SetPacketSender(PacedSender* packet_sender);
  void InsertPacket(int priority, uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                    size_t bytes, bool retransmission) override;

 private:
  rtc::CriticalSection lock_;
  PacedSender* packet_sender_ RTC_GUARDED_BY(lock_) = nullptr;
};

// Forwards RTCP bandwidth reports and turns receiver reports into the
// uplink loss fraction: each block weighs its fraction lost by the packets
// it covers since the last block of its source SSRC (none the first time).
// The fraction goes to `on_loss_fraction` unless the transport-wide loss
// drives the encoder instead.
class ChannelRtcpObserver : public RtcpBandwidthObserver {
 public:
  ChannelRtcpObserver(bool use_transport_wide_loss, std::function<void(float)> on_loss_fraction);
  void SetBandwidthObserver(RtcpBandwidthObserver* bandwidth_observer);
  void OnReceivedEstimatedBitrate(uint32_t bitrate_bps) override;
  void OnReceivedRtcpReceiverReport(const ReportBlockList& report_blocks, int64_t rtt_ms,
                                    int64_t now_ms) override;

 private:
  const bool use_transport_wide_loss_;
  const std::function<void(float)> on_loss_fraction_;
  rtc::CriticalSection lock_;
  RtcpBandwidthObserver* bandwidth_observer_ RTC_GUARDED_BY(lock_) = nullptr;
  std::map<uint32_t, uint32_t> extended_max_sequence_number_ RTC_GUARDED_BY(lock_);
};

}  // namespace voe
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_CHANNEL_FORWARDERS_H_
