#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/fec_protection_params.h"
#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_flags.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_observers.h"
#include "webrtc/modules/rtp_rtcp/include/stream_data_counters.h"
#include "webrtc/modules/rtp_rtcp/include/transport_feedback_observer.h"
#include "webrtc/modules/rtp_rtcp/source/playout_delay_oracle.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_history.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/rtc_base/rate_statistics.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class AudioChainStats;
class Clock;
class OrvaneAudioRed;
class RateLimiter;
class RTPFragmentationHeader;
class RTPSenderAudio;
struct RTPVideoHeader;
class Transport;

// The send half of an RTP/RTCP module: the stream's identity, payload types
// and header extensions, the packet history, and the two passes of every
// packet: SendToNetwork (stored and queued in the pacer, or sent at once)
// and TimeToSendPacket when the pacer releases it. Answers NACKs with
// resends (through the pacer or directly, over RTX when asked) and fills
// the pacer's padding budget with redundant payloads or padding.
//
// Locks: send_critsect_ (identity, payloads, sequence numbers),
// statistics_crit_ (counters, rates, delays; the observers are called under
// it) and pending_audio_resends_lock_, which is taken before the other two
// and never while holding them. ProcessBitrate takes send_critsect_ before
// statistics_crit_.
class RTPSender {
 public:
  struct Config {
    bool audio = false;
    Clock* clock = nullptr;                       // Required.
    Transport* outgoing_transport = nullptr;
    PacedSender* paced_sender = nullptr;          // Null: every packet leaves at once.
    TransportSequenceNumberAllocator* transport_sequence_number_allocator = nullptr;
    TransportFeedbackObserver* transport_feedback_observer = nullptr;
    LossBasedEstimator* loss_based_estimator = nullptr;
    RateLimiter* retransmission_rate_limiter = nullptr;
    SendSideFlags flags;
    // Audio only: the RED sender (null: H5 mode only) and the delay
    // statistics (may be null).
    OrvaneAudioRed* audio_red = nullptr;
    AudioChainStats* audio_chain_stats = nullptr;
    // Video only: makes the video sender (null: video frames are refused).
    RTPSenderVideoFactory* video_sender_factory = nullptr;
    BitrateStatisticsObserver* bitrate_observer = nullptr;
    FrameCountObserver* frame_count_observer = nullptr;
    SendSideDelayObserver* send_side_delay_observer = nullptr;
    SendPacketObserver* send_packet_observer = nullptr;
    OverheadObserver* overhead_observer = nullptr;
    RtpPacketEventLog* event_log = nullptr;
  };

  static constexpr size_t kMaxPendingAudioResends = 30;
  static constexpr uint16_t kMaxPaddingLength = 224;
  static constexpr uint8_t kPaddingPayloadTypeFor3RedNack = 63;
  // Retransmit over RTX; send redundant payloads over RTX.
  static constexpr int kRtxRetransmitted = 1;
  static constexpr int kRtxRedundantPayloads = 2;

  explicit RTPSender(const Config& config);
  ~RTPSender();
  RTPSender(const RTPSender&) = delete;
  RTPSender& operator=(const RTPSender&) = delete;

  // Identity.
  void SetSSRC(uint32_t ssrc);
  uint32_t SSRC() const;
  void SetSequenceNumber(uint16_t sequence_number);
  uint16_t SequenceNumber() const;
  void SetTimestampOffset(uint32_t timestamp);
  uint32_t TimestampOffset() const;
  void SetCsrcs(const std::vector<uint32_t>& csrcs);
  void SetRtxStatus(int mode);
  int RtxStatus() const;
  void SetRtxSsrc(uint32_t ssrc);
  uint32_t RtxSsrc() const;
  void SetRtxPayloadType(int payload_type, int associated_payload_type);
  // Sequence number (forced), timestamps, capture time, media-sent flag.
  void SetRtpState(const RtpStateRecord& state);
  RtpStateRecord GetRtpState() const;
  // The RTX sequence number only.
  void SetRtxRtpState(const RtpStateRecord& state);
  RtpStateRecord GetRtxRtpState() const;
  void SetMaxRtpPacketSize(size_t size);
  size_t MaxRtpPacketSize() const;
  // 12 + 4 per CSRC + the registered send-time extensions.
  size_t RtpHeaderLength() const;

  // Payloads: 0, or -1 for a clash with an existing entry.
  int32_t RegisterPayload(const std::string& name, int8_t payload_type, uint32_t frequency,
                          size_t channels, uint32_t rate);
  int32_t DeRegisterSendPayload(int8_t payload_type);
  int8_t SendPayloadType() const;
  // Whether `payload_type` may be sent; makes it the current one.
  bool CheckPayloadType(int8_t payload_type);

  int32_t RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id);
  int32_t DeregisterRtpHeaderExtension(RTPExtensionType type);
  bool IsRtpHeaderExtensionRegistered(RTPExtensionType type) const;

  void SetSendingMediaStatus(bool enabled);
  bool SendingMedia() const;
  bool IsAudio() const { return audio_configured_; }
  // Null for audio, and for video until a video sender exists.
  RTPSenderVideo* video_sender() const { return video_.get(); }

  // Video only (FEC configuration, to the video sender); false for audio.
  void SetUlpfecConfig(int red_payload_type, int ulpfec_payload_type);
  void SetRsfecConfig(int red_payload_type, int rsfec_payload_type);
  bool SetFecParameters(const FecProtectionParams& delta_params, const FecProtectionParams& key_params);
  // -1 for audio or without a video sender.
  int SelectiveRetransmissions() const;
  int SetSelectiveRetransmissions(int settings);
  std::optional<uint32_t> FlexfecSsrc() const;

  // Audio: a frame of RTPSenderAudio::FrameType; video: 3 key, 4 delta.
  // The RTP timestamp is the offset + `capture_timestamp`. False for an
  // unregistered payload type.
  bool SendOutgoingData(int frame_type, int8_t payload_type, uint32_t capture_timestamp,
                        int64_t capture_time_ms, const uint8_t* payload, size_t size,
                        const RTPFragmentationHeader* fragmentation, const RTPVideoHeader* video_header,
                        uint32_t* transport_frame_id_out);
  // Audio only (-1 for video): see RTPSenderAudio.
  int32_t SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level);
  int32_t SetAudioLevel(uint8_t level_dbov);
  int32_t SetAudioRankingLevel(uint8_t level, float score);

  void SetStorePacketsStatus(bool enable, uint16_t number_to_store);
  bool StorePackets() const;
  bool NackResponseTimedOut();

  // A packet of this stream with the send-time extensions reserved.
  std::unique_ptr<rtp::PacketToSend> AllocatePacket() const;
  // False while media sending is off; else the next sequence number.
  bool AssignSequenceNumber(rtp::PacketToSend* packet);
  uint16_t AllocateSequenceNumber(uint16_t count);
  // The stream's H.264 packet counter (picture id extension), advanced by
  // `count`.
  uint16_t AllocateRealSequenceNumber(uint16_t count);
  // `storage` 1 allows retransmission; `priority` a PacedSender::Priority.
  bool SendToNetwork(std::unique_ptr<rtp::PacketToSend> packet, int storage, int priority);

  // Pacer callbacks. True also tells the pacer to drop a packet that is gone.
  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                        bool retransmission, const PacedPacketInfo& pacing_info);
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info);

  // Retransmission.
  void OnReceivedNACK(const std::vector<uint16_t>& sequence_numbers, int64_t avg_rtt);
  // Bytes handed over, or -1.
  int32_t ReSendPacket(std::unique_ptr<rtp::PacketToSend> packet, int64_t min_resend_time);
  std::unique_ptr<rtp::PacketToSend> BuildRtxPacket(const rtp::PacketToSend& packet);
  void OnReceivedRtcpReportBlocks(const ReportBlockList& report_blocks);

  // Statistics.
  // Process thread: the bitrate observer gets the total and retransmission
  // rates.
  void ProcessBitrate();
  void GetDataCounters(StreamDataCounters* rtp_stats, StreamDataCounters* rtx_stats) const;
  uint32_t BitrateSent() const;
  uint32_t NackOverheadRate() const;
  // Video only, 0 for audio.
  uint32_t VideoBitrateSent() const;
  uint32_t FecOverheadRate() const;
  void RegisterRtpStatisticsCallback(StreamDataCountersCallback* callback);
  StreamDataCountersCallback* GetRtpStatisticsCallback() const;

  // The playout-delay request of the stream (video frames update it).
  PlayoutDelayOracle* playout_delay_oracle() { return &playout_delay_oracle_; }

 private:
  bool PrepareAndSendPacket(std::unique_ptr<rtp::PacketToSend> packet, bool send_over_rtx,
                            bool is_retransmit, const PacedPacketInfo& pacing_info,
                            bool redundant);
  bool SendPacketToNetwork(const rtp::PacketToSend& packet, int packet_id,
                           const PacedPacketInfo& pacing_info);
  void UpdateDelayStatistics(int64_t capture_time_ms, int64_t now_ms);
  void NotifySendPacket(bool has_packet_id, uint16_t packet_id, const rtp::PacketToSend& packet);
  bool IsFecPacket(const rtp::PacketToSend& packet) const;
  bool UpdateTransportSequenceNumber(rtp::PacketToSend* packet, uint16_t* packet_id);
  void AddPacketToTransportFeedback(uint16_t packet_id, const rtp::PacketToSend& packet,
                                    const PacedPacketInfo& pacing_info);
  void ReportToLossBasedEstimator(uint16_t packet_id, const rtp::PacketToSend& packet,
                                  bool redundant);
  void UpdateSendTimeExtensions(rtp::PacketToSend* packet, int64_t now_ms) const;
  // A timing frame's packet records when it left for the network.
  static void SetPacerExitDelta(rtp::PacketToSend* packet, int64_t now_ms);
  void UpdateRtpStats(const rtp::PacketToSend& packet, bool is_rtx, bool is_retransmit);
  size_t TrySendRedundantPayloads(size_t bytes, const PacedPacketInfo& pacing_info);
  size_t SendPadData(size_t bytes, const PacedPacketInfo& pacing_info);
  void LogFailedResend(uint16_t sequence_number, int64_t rtt_ms);
  void AddPendingAudioResend(const rtp::PacketToSend& packet);

  struct Payload {
    std::string name;
    bool audio = true;
    uint32_t frequency = 0;
    size_t channels = 0;
    uint32_t rate = 0;
  };

  Clock* const clock_;
  const int64_t clock_delta_ms_;
  const bool audio_configured_;
  Transport* const transport_;
  PacedSender* const paced_sender_;
  TransportSequenceNumberAllocator* const transport_sequence_number_allocator_;
  TransportFeedbackObserver* const transport_feedback_observer_;
  LossBasedEstimator* const loss_based_estimator_;
  RateLimiter* const retransmission_rate_limiter_;
  const SendSideFlags flags_;
  const bool send_side_bwe_with_overhead_;
  AudioChainStats* const audio_chain_stats_;
  BitrateStatisticsObserver* const bitrate_observer_;
  FrameCountObserver* const frame_count_observer_;
  SendSideDelayObserver* const send_side_delay_observer_;
  SendPacketObserver* const send_packet_observer_;
  OverheadObserver* const overhead_observer_;
  RtpPacketEventLog* const event_log_;
  std::unique_ptr<RTPSenderAudio> audio_;
  std::unique_ptr<RTPSenderVideo> video_;  // Made last: it may call the sender.

  mutable rtc::CriticalSection send_critsect_;
  Random random_ RTC_GUARDED_BY(send_critsect_);
  bool sending_media_ RTC_GUARDED_BY(send_critsect_) = true;
  bool media_has_been_sent_ RTC_GUARDED_BY(send_critsect_) = false;
  bool last_packet_marker_bit_ RTC_GUARDED_BY(send_critsect_) = false;
  size_t max_packet_size_ RTC_GUARDED_BY(send_critsect_);
  int8_t payload_type_ RTC_GUARDED_BY(send_critsect_) = -1;
  std::map<int8_t, Payload> payload_type_map_ RTC_GUARDED_BY(send_critsect_);
  RtpHeaderExtensionMap rtp_header_extension_map_ RTC_GUARDED_BY(send_critsect_);
  uint32_t ssrc_ RTC_GUARDED_BY(send_critsect_) = 0;
  bool ssrc_set_ RTC_GUARDED_BY(send_critsect_) = false;
  uint32_t ssrc_rtx_ RTC_GUARDED_BY(send_critsect_) = 0;
  bool ssrc_rtx_set_ RTC_GUARDED_BY(send_critsect_) = false;
  int rtx_ RTC_GUARDED_BY(send_critsect_) = 0;
  std::map<int, int> rtx_payload_type_map_ RTC_GUARDED_BY(send_critsect_);
  uint16_t sequence_number_ RTC_GUARDED_BY(send_critsect_);
  uint16_t sequence_number_rtx_ RTC_GUARDED_BY(send_critsect_);
  uint16_t real_sequence_number_ RTC_GUARDED_BY(send_critsect_);
  int red_payload_type_ RTC_GUARDED_BY(send_critsect_) = -1;
  int ulpfec_payload_type_ RTC_GUARDED_BY(send_critsect_) = -1;
  int rsfec_payload_type_ RTC_GUARDED_BY(send_critsect_) = -1;
  size_t rtp_overhead_bytes_per_packet_ RTC_GUARDED_BY(send_critsect_) = 0;
  bool sequence_number_forced_ RTC_GUARDED_BY(send_critsect_) = false;
  uint32_t timestamp_offset_ RTC_GUARDED_BY(send_critsect_);
  uint32_t last_rtp_timestamp_ RTC_GUARDED_BY(send_critsect_) = 0;
  int64_t capture_time_ms_ RTC_GUARDED_BY(send_critsect_) = 0;
  int64_t last_timestamp_time_ms_ RTC_GUARDED_BY(send_critsect_) = 0;
  std::vector<uint32_t> csrcs_ RTC_GUARDED_BY(send_critsect_);
  bool audio_twcc_logged_ RTC_GUARDED_BY(send_critsect_) = false;
  uint16_t last_failed_resend_seq_ RTC_GUARDED_BY(send_critsect_) = 0;
  uint64_t failed_resend_count_ RTC_GUARDED_BY(send_critsect_) = 0;
  int64_t last_failed_resend_log_ms_ RTC_GUARDED_BY(send_critsect_);

  RtpPacketHistory packet_history_;
  RtpPacketHistory flexfec_packet_history_;
  PlayoutDelayOracle playout_delay_oracle_;

  mutable rtc::CriticalSection statistics_crit_;
  StreamDataCounters rtp_stats_ RTC_GUARDED_BY(statistics_crit_);
  StreamDataCounters rtx_stats_ RTC_GUARDED_BY(statistics_crit_);
  mutable RateStatistics total_bitrate_sent_ RTC_GUARDED_BY(statistics_crit_);
  mutable RateStatistics nack_bitrate_sent_ RTC_GUARDED_BY(statistics_crit_);
  FrameCounts frame_counts_ RTC_GUARDED_BY(statistics_crit_);
  std::map<int64_t, int64_t> send_delays_ RTC_GUARDED_BY(statistics_crit_);  // Send time -> delay.
  StreamDataCountersCallback* rtp_stats_callback_ RTC_GUARDED_BY(statistics_crit_) = nullptr;

  rtc::CriticalSection pending_audio_resends_lock_;
  std::deque<std::unique_ptr<rtp::PacketToSend>> pending_audio_resends_
      RTC_GUARDED_BY(pending_audio_resends_lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_H_
