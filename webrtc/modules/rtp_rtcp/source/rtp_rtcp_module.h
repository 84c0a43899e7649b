#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_rtt_stats.h"
#include "webrtc/modules/rtp_rtcp/source/packet_loss_stats.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// What an RTP/RTCP module is made from; every pointer is borrowed and may
// be null unless said.
struct RtpRtcpModuleConfig {
  bool audio = false;
  bool receiver_only = false;
  Clock* clock = nullptr;  // Null: the real-time clock.
  RtpReceiveStatistics* receive_statistics = nullptr;
  Transport* outgoing_transport = nullptr;
  RtcpIntraFrameObserver* intra_frame_callback = nullptr;
  RtcpBandwidthObserver* bandwidth_callback = nullptr;
  TransportFeedbackObserver* transport_feedback_callback = nullptr;
  VideoBitrateAllocationObserver* bitrate_allocation_observer = nullptr;
  RtcpRttStats* rtt_stats = nullptr;
  RtcpPacketTypeCounterObserver* rtcp_packet_type_counter_observer = nullptr;
  PacedSender* paced_sender = nullptr;
  TransportSequenceNumberAllocator* transport_sequence_number_allocator = nullptr;
  RateLimiter* retransmission_rate_limiter = nullptr;
  LossBasedEstimator* loss_based_estimator = nullptr;
  SendSideFlags flags;
  OrvaneAudioRed* audio_red = nullptr;
  AudioChainStats* audio_chain_stats = nullptr;
};

// The RTP/RTCP endpoint of one stream: routes each call to its RTP sender
// (absent when receive-only), RTCP sender or RTCP receiver, and runs the
// periodic RTCP and RTT work on the process thread (Process about every
// 5 ms). Keeps the RTT, the key-frame request method and the loss
// statistics of the NACKs sent and received. No lock of its own but the
// RTT's; the parts lock their own state.
class RtpRtcpModule : public RTCPReceiver::ModuleRtpRtcp, public RTCPSender::ModuleRtcp {
 public:
  static constexpr int64_t kProcessIntervalMs = 5;
  static constexpr size_t kMaxNackListSize = 253;
  static constexpr int kKeyFrameRequestPli = 0;
  static constexpr int kKeyFrameRequestFir = 1;

  static std::unique_ptr<RtpRtcpModule> Create(const RtpRtcpModuleConfig& config);
  explicit RtpRtcpModule(const RtpRtcpModuleConfig& config);
  ~RtpRtcpModule() override;
  RtpRtcpModule(const RtpRtcpModule&) = delete;
  RtpRtcpModule& operator=(const RtpRtcpModule&) = delete;

  // Process thread.
  int64_t TimeUntilNextProcess();
  void Process();

  // 0, or -1 for a packet the RTCP receiver refused.
  int32_t IncomingRtcpPacket(const uint8_t* data, size_t length);
  void SetRemoteSSRC(uint32_t ssrc);
  void SetMaxRtpPacketSize(size_t size);

  // -1 when the sender refuses, or receive-only.
  int32_t RegisterSendPayload(const std::string& name, int8_t payload_type, uint32_t frequency,
                              size_t channels, int rate);
  void SetRtpClockRate(int8_t payload_type, int frequency_hz);
  int32_t RegisterSendRtpHeaderExtension(RTPExtensionType type, uint8_t id);

  uint32_t SSRC() const;
  void SetSSRC(uint32_t ssrc);
  void SetStartTimestamp(uint32_t timestamp);
  void SetSequenceNumber(uint16_t sequence_number);
  void SetRtxSendStatus(int mode);
  void SetRtxSsrc(uint32_t ssrc);
  void SetRtxSendPayloadType(int payload_type, int associated_payload_type);

  // Always 0; a failed BYE is logged.
  int32_t SetSendingStatus(bool sending);
  bool Sending() const;
  void SetSendingMediaStatus(bool sending);
  bool SendingMedia() const;

  bool SendOutgoingData(int frame_type, int8_t payload_type, uint32_t timestamp,
                        int64_t capture_time_ms, const uint8_t* payload, size_t size,
                        uint32_t* transport_frame_id_out);
  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                        bool retransmission, const PacedPacketInfo& pacing_info);
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info);

  void SetRTCPStatus(RtcpMode mode);
  int32_t SetCNAME(const char* cname);
  // 0, or -1 without an RTT; a zero RTT is the module's own.
  int32_t RTT(uint32_t remote_ssrc, int64_t* rtt, int64_t* avg_rtt, int64_t* min_rtt,
              int64_t* max_rtt) const;
  int32_t SendRTCP(RtcpPacketType packet_type);
  // Sends at most the first 253 of `nack_list` each time (the RTCP NACK
  // limit), counting all of them as lost.
  int32_t SendNACK(const uint16_t* nack_list, uint16_t size);
  void SendNack(const std::vector<uint16_t>& sequence_numbers);
  void SetStorePacketsStatus(bool enable, uint16_t number_to_store);
  bool StorePackets() const;
  void GetRtcpPacketLossStats(bool outgoing, uint32_t ssrc, RtcpPacketLossStats* stats) const;
  void GetSendStreamDataCounters(StreamDataCounters* rtp, StreamDataCounters* rtx) const;

  // 0 for audio, -1 for video; the size itself is not used.
  int32_t SetAudioPacketSize(int packet_size_samples);
  int32_t SendTelephoneEventOutband(uint8_t key, uint16_t time_ms, uint8_t level);
  int32_t SetAudioLevel(uint8_t level_dbov);
  int32_t SetAudioRankingLevel(uint8_t level, float score);
  int32_t SetKeyFrameRequestMethod(int method);
  // A PLI or a FIR as the method says; -1 for another method.
  int32_t RequestKeyFrame();

  // RTCPReceiver::ModuleRtpRtcp.
  void SetTmmbn(std::vector<rtcp::TmmbItem> bounding_set) override;
  void OnRequestSendReport() override;
  bool NackResponseTimedOut() override;
  void OnReceivedNack(const std::vector<uint16_t>& nack_sequence_numbers) override;
  void OnReceivedRtcpReportBlocks(const ReportBlockList& report_blocks) override;
  // RTCPSender::ModuleRtcp.
  std::vector<rtcp::TmmbItem> BoundingSet(bool* tmmbr_owner) override;

 private:
  RTCPSender::FeedbackState GetFeedbackState();
  void SetRtcpReceiverSsrcs(uint32_t main_ssrc);
  void ProcessRtt(int64_t now_ms, bool process_rtt);
  void CheckReceiverReportTimeouts();

  Clock* const clock_;
  const bool audio_;
  std::unique_ptr<RTPSender> rtp_sender_;
  RTCPSender rtcp_sender_;
  RTCPReceiver rtcp_receiver_;
  RtcpRttStats* const rtt_stats_;

  // Process thread only.
  int64_t last_process_time_;
  int64_t last_rtt_process_time_;
  int64_t last_rr_timeout_log_ms_;
  int rr_timeout_count_ = 0;

  std::atomic<int> key_frame_req_method_{kKeyFrameRequestPli};
  PacketLossStats send_loss_stats_;
  PacketLossStats receive_loss_stats_;

  mutable rtc::CriticalSection critical_section_rtt_;
  int64_t rtt_ms_ RTC_GUARDED_BY(critical_section_rtt_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_H_
