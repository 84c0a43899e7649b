#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/remote_bitrate_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_rtt_stats.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_sender_info.h"
#include "webrtc/modules/rtp_rtcp/include/routed_rtp_module.h"
#include "webrtc/modules/rtp_rtcp/include/video_payload_module.h"
#include "webrtc/modules/rtp_rtcp/source/packet_loss_stats.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/system_wrappers/include/process_thread_waker.h"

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
  RemoteBitrateEstimator* remote_bitrate_estimator = nullptr;  // For TMMBR.
  PacedSender* paced_sender = nullptr;
  // Video: makes the video sender (null: video frames are refused).
  RTPSenderVideoFactory* video_sender_factory = nullptr;
  TransportSequenceNumberAllocator* transport_sequence_number_allocator = nullptr;
  BitrateStatisticsObserver* send_bitrate_observer = nullptr;
  FrameCountObserver* send_frame_count_observer = nullptr;
  SendSideDelayObserver* send_side_delay_observer = nullptr;
  RtpPacketEventLog* event_log = nullptr;  // Outgoing RTP headers and RTCP packets.
  SendPacketObserver* send_packet_observer = nullptr;
  RateLimiter* retransmission_rate_limiter = nullptr;
  OverheadObserver* overhead_observer = nullptr;
  LossBasedEstimator* loss_based_estimator = nullptr;
  SendSideFlags flags;
  OrvaneAudioRed* audio_red = nullptr;
  AudioChainStats* audio_chain_stats = nullptr;
};

// The RTP/RTCP endpoint of one stream: routes each call to its RTP sender
// (absent when receive-only), RTCP sender or RTCP receiver, and runs the
// periodic RTCP and RTT work on the process thread (Process about every
// 10 ms: once a frame, as often as the bitrate statistics want it; the
// reports and the RTT are due a second or more apart, and an audio or
// receive-only stream without either comes in only for them). Keeps the RTT, the key-frame request method and the loss
// statistics of the NACKs sent and received. No lock of its own but the
// RTT's; the parts lock their own state. The packet router reaches it as a
// RoutedRtpModule.
class RtpRtcpModule : public RTCPReceiver::ModuleRtpRtcp,
                      public RTCPSender::ModuleRtcp,
                      public RoutedRtpModule,
                      public VideoPayloadModule {
 public:
  static constexpr int64_t kProcessIntervalMs = 10;
  static constexpr size_t kMaxNackListSize = 253;
  static constexpr int kKeyFrameRequestPli = 0;
  static constexpr int kKeyFrameRequestFir = 1;

  static std::unique_ptr<RtpRtcpModule> Create(const RtpRtcpModuleConfig& config);
  explicit RtpRtcpModule(const RtpRtcpModuleConfig& config);
  ~RtpRtcpModule() override;
  RtpRtcpModule(const RtpRtcpModule&) = delete;
  RtpRtcpModule& operator=(const RtpRtcpModule&) = delete;

  // Process thread: ms until Process is due (negative when late).
  int64_t TimeUntilNextProcess();
  // The thread that runs Process, as `process_module` there; null detaches.
  // A video send stream's first frame, the start of sending, a first
  // remote SSRC, TMMBR turned on and an audio or receive-only stream's
  // report brought forward wake it (see TimeUntilNextProcess).
  void AttachProcessThread(ProcessThread* process_thread, Module* process_module);
  void Process();

  // Receiving and sizes. 0, or -1 for a packet the RTCP receiver refused.
  int32_t IncomingRtcpPacket(const uint8_t* data, size_t length);
  void SetRemoteSSRC(uint32_t ssrc);
  // Always 0.
  int32_t SetMaxTransferUnit(size_t size);
  void SetMaxRtpPacketSize(size_t size);
  // 0 when receive-only.
  size_t MaxRtpPacketSize() const;

  // Payloads and header extensions: 0, or -1 when the sender refuses or
  // the module is receive-only. A negative rate is taken as 0.
  int32_t RegisterSendPayload(const std::string& name, int8_t payload_type, uint32_t frequency,
                              size_t channels, int rate);
  // A video payload (90 kHz).
  int32_t RegisterSendPayload(const std::string& name, int8_t payload_type);
  // The same, for a payload the caller knows to be valid: a refusal is fatal
  // (a receive-only module does nothing).
  void RegisterVideoSendPayload(int payload_type, const char* payload_name);
  int32_t DeRegisterSendPayload(int8_t payload_type);
  void SetRtpClockRate(int8_t payload_type, int frequency_hz);
  int32_t RegisterSendRtpHeaderExtension(RTPExtensionType type, uint8_t id);
  int32_t DeregisterSendRtpHeaderExtension(RTPExtensionType type);
  // Whether transport sequence numbers, abs-send-time or toffset are sent.
  bool HasBweExtensions() const override;

  // RTP state; each 0 / empty when receive-only.
  uint32_t StartTimestamp() const;
  void SetStartTimestamp(uint32_t timestamp);
  uint16_t SequenceNumber() const;
  void SetSequenceNumber(uint16_t sequence_number);
  void SetRtpState(const RtpStateRecord& state);
  void SetRtxState(const RtpStateRecord& state);
  RtpStateRecord GetRtpState() const;
  RtpStateRecord GetRtxState() const;
  uint32_t SSRC() const override;
  void SetSSRC(uint32_t ssrc);
  void SetCsrcs(const std::vector<uint32_t>& csrcs);
  void SetRtxSendStatus(int mode);
  int RtxSendStatus() const override;
  void SetRtxSsrc(uint32_t ssrc);
  void SetRtxSendPayloadType(int payload_type, int associated_payload_type);
  std::optional<uint32_t> FlexfecSsrc() const override;

  // Sending. Always 0; a failed BYE is logged.
  int32_t SetSendingStatus(bool sending) override;
  bool Sending() const;
  void SetSendingMediaStatus(bool sending) override;
  bool SendingMedia() const override;
  // bps over the last second; each pointer may be null.
  void BitrateSent(uint32_t* total_rate, uint32_t* video_rate, uint32_t* fec_rate,
                   uint32_t* nack_rate) const;
  bool SendOutgoingData(int frame_type, int8_t payload_type, uint32_t timestamp,
                        int64_t capture_time_ms, const uint8_t* payload, size_t size,
                        const RTPFragmentationHeader* fragmentation, const RTPVideoHeader* video_header,
                        uint32_t* transport_frame_id_out) override;
  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                        bool retransmission, const PacedPacketInfo& pacing_info) override;
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) override;
  void RegisterSendChannelRtpStatisticsCallback(StreamDataCountersCallback* callback);
  StreamDataCountersCallback* GetSendChannelRtpStatisticsCallback() const;

  // RTCP.
  RtcpMode RTCP() const;
  void SetRTCPStatus(RtcpMode mode);
  // -1 for a null name.
  int32_t SetCNAME(const char* cname);
  // 0 with the CNAME `remote_ssrc` sent, -1 when none came.
  int32_t RemoteCNAME(uint32_t remote_ssrc, char cname[RTCPReceiver::kCnameSize]) const;
  int32_t AddMixedCNAME(uint32_t ssrc, const char* cname);
  int32_t RemoveMixedCNAME(uint32_t ssrc);
  // 0 with the last sender report's NTP time, its arrival and RTP
  // timestamp; -1 before one came. Each pointer may be null.
  int32_t RemoteNTP(uint32_t* received_ntp_secs, uint32_t* received_ntp_frac,
                    uint32_t* rtcp_arrival_time_secs, uint32_t* rtcp_arrival_time_frac,
                    uint32_t* rtcp_timestamp) const;
  // 0, or -1 without an RTT; a zero RTT is the module's own.
  int32_t RTT(uint32_t remote_ssrc, int64_t* rtt, int64_t* avg_rtt, int64_t* min_rtt,
              int64_t* max_rtt) const;
  int32_t SendRTCP(RtcpPacketType packet_type);
  int32_t SendCompoundRTCP(const std::set<RtcpPacketType>& packet_types);
  int32_t SendRTCPReferencePictureSelection(uint64_t picture_id);
  // Stored and returned, never used.
  void* GetOpaquePointer() const;
  void SetOpaquePointer(void* pointer);
  // Media and RTX together; always 0. Each pointer may be null.
  int32_t DataCountersRTP(size_t* bytes_sent, uint32_t* packets_sent) const;
  int32_t DataCountersRTPDetailed(size_t* bytes_sent, size_t* bytes_without_padding,
                                  size_t* padding_bytes, uint32_t* packets_sent) const;
  void GetSendStreamDataCounters(StreamDataCounters* rtp, StreamDataCounters* rtx) const;
  // The NACK loss statistics of this stream's sender (outgoing) or of the
  // remote stream (incoming); nothing is written for another SSRC.
  void GetRtcpPacketLossStats(bool outgoing, uint32_t ssrc, RtcpPacketLossStats* stats) const;
  // 0 when a sender report came, else -1.
  int32_t RemoteRTCPStat(RTCPSenderInfo* sender_info) const;
  int32_t RemoteRTCPStat(std::vector<RTCPReportBlock>* report_blocks) const;
  int32_t SetRTCPApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data,
                                         uint16_t length);
  int32_t SetRTCPVoIPMetrics(const RTCPVoIPMetric* metric);
  void SetRtcpXrRrtrStatus(bool enable);
  bool RtcpXrRrtrStatus() const;
  bool REMB() const;
  void SetREMBStatus(bool enable) override;
  void SetREMBData(uint32_t bitrate_bps, const std::vector<uint32_t>& ssrcs) override;
  bool TMMBR() const;
  void SetTMMBRStatus(bool enable);
  // The video sender's retransmission settings; -1 for audio.
  int SelectiveRetransmissions() const;
  int SetSelectiveRetransmissions(uint8_t settings);
  // Sends at most the first 253 of `nack_list` each time (the RTCP NACK
  // limit), counting all of them as lost.
  int32_t SendNACK(const uint16_t* nack_list, uint16_t size);
  void SendNack(const std::vector<uint16_t>& sequence_numbers);
  void SetStorePacketsStatus(bool enable, uint16_t number_to_store);
  bool StorePackets() const;
  void RegisterRtcpStatisticsCallback(RtcpStatisticsCallback* callback);
  RtcpStatisticsCallback* GetRtcpStatisticsCallback();
  bool SendFeedbackPacket(const rtcp::TransportFeedback& packet) override;
  void SetVideoBitrateAllocation(const VideoBitrateAllocation& allocation) override;

  // Audio and video. 0 for audio, -1 for video; the size itself is not used.
  int32_t SetAudioPacketSize(int packet_size_samples);
  int32_t SendTelephoneEventOutband(uint8_t key, uint16_t time_ms, uint8_t level);
  int32_t SetAudioLevel(uint8_t level_dbov);
  int32_t SetAudioRankingLevel(uint8_t level, float score);
  void SetUlpfecConfig(int red_payload_type, int ulpfec_payload_type);
  void SetRsfecConfig(int red_payload_type, int rsfec_payload_type);
  // False for audio.
  bool SetFecParameters(const FecProtectionParams& delta_params, const FecProtectionParams& key_params);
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
  void UpdateTmmbrTarget();

  Clock* const clock_;
  const bool audio_;
  std::unique_ptr<RTPSender> rtp_sender_;
  RTCPSender rtcp_sender_;
  RTCPReceiver rtcp_receiver_;
  RtcpRttStats* const rtt_stats_;
  RemoteBitrateEstimator* const remote_bitrate_;

  // Neither sending nor knowing a remote source, nor bounding a bitrate:
  // nothing for the 10 ms passes.
  bool HasNobodyToReportTo() const;
  // An audio or receive-only stream without bitrate statistics or TMMBR:
  // Process is due only for its next report and its RTT pass.
  bool HasOnlyReportsDue() const;
  // For such a stream, wakes the process thread when the next report is
  // now earlier than `report_before_ms` (or was none).
  void WakeIfReportCameForward(std::optional<int64_t> report_before_ms);

  // The process thread, woken when Process is due sooner.
  ProcessThreadWaker waker_;

  // Process thread only.
  int64_t last_process_time_;
  int64_t last_bitrate_process_time_;
  int64_t last_rtt_process_time_;
  int64_t last_rr_timeout_log_ms_;
  int rr_timeout_count_ = 0;
  const bool sends_bitrate_statistics_;

  std::atomic<int> key_frame_req_method_{kKeyFrameRequestPli};
  PacketLossStats send_loss_stats_;
  PacketLossStats receive_loss_stats_;

  std::atomic<void*> opaque_pointer_{nullptr};

  mutable rtc::CriticalSection critical_section_rtt_;
  int64_t rtt_ms_ RTC_GUARDED_BY(critical_section_rtt_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RTCP_MODULE_H_
