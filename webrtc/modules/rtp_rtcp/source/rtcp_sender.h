#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_SENDER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_SENDER_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_mode.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type_counter.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/dlrr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/report_block.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_nack_stats.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_item.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/voip_metric.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {

class Clock;
class RtpReceiveStatistics;
class StreamStatistician;
class RtpPacketEventLog;
class Transport;
namespace rtcp {
class RtcpPacket;
class TransportFeedback;
}  // namespace rtcp

// The send half of one RTP/RTCP module's RTCP: decides when a regular report
// is due, keeps the pending packet types as flags, builds one compound packet
// per send and hands it to the transport in datagrams of at most the maximum
// packet size. The transport is called with no lock held, so it may call
// back into the module.
//
// Lock order: critical_section_rtcp_sender_, then the RTCP receiver's lock
// (the TMMBR bounding set is read under this sender's lock).
class RTCPSender {
 public:
  // What the sender needs of its module beyond the feedback state: the
  // TMMBR bounding set its RTCP receiver holds.
  class ModuleRtcp {
   public:
    virtual std::vector<rtcp::TmmbItem> BoundingSet(bool* tmmbr_owner) = 0;

   protected:
    virtual ~ModuleRtcp() = default;
  };

  // The module's state for one send.
  struct FeedbackState {
    uint8_t send_payload_type = 0;  // 255: no media of our own.
    uint32_t packets_sent = 0;
    uint64_t media_bytes_sent = 0;
    uint32_t send_bitrate = 0;  // bps.
    // Local NTP arrival time of the last SR received (0 when none) and its compact NTP.
    uint32_t last_rr_ntp_secs = 0;
    uint32_t last_rr_ntp_frac = 0;
    uint32_t remote_sr = 0;
    bool has_last_xr_rr = false;
    rtcp::ReceiveTimeInfo last_xr_rr;
    ModuleRtcp* module = nullptr;
  };

  static constexpr uint8_t kNoSendPayloadType = 255;
  static constexpr size_t kMaxMixedCnames = 30;
  static constexpr size_t kMaxPacketSize = 1500;

  // `receive_statistics`, `packet_type_counter_observer` and `event_log`
  // may be null; `clock`, `outgoing_transport` and `event_log` outlive the
  // sender. The event log gets every RTCP packet the transport took.
  RTCPSender(bool audio, Clock* clock, RtpReceiveStatistics* receive_statistics,
             RtcpPacketTypeCounterObserver* packet_type_counter_observer, Transport* outgoing_transport,
             RtpPacketEventLog* event_log = nullptr);
  ~RTCPSender();
  RTCPSender(const RTCPSender&) = delete;
  RTCPSender& operator=(const RTCPSender&) = delete;

  RtcpMode Status() const;
  // Turning RTCP on schedules the first report 2500 ms (audio) or 500 ms (video) ahead.
  void SetRTCPStatus(RtcpMode method);

  bool Sending() const;
  // When the next periodic report is due (clock ms); none while RTCP is off.
  std::optional<int64_t> NextReportTimeMs() const;
  // A compound sender that is sending but has had no frame yet: its report
  // requests end without a packet.
  bool AwaitsFirstFrame() const;
  // Stopping sends a BYE; its result, else 0.
  int32_t SetSendingStatus(const FeedbackState& feedback_state, bool sending);

  bool REMB() const;
  void SetREMBStatus(bool enable);
  // Sends the estimate with every compound packet from now on while REMB is on.
  void SetREMBData(uint32_t bitrate, const std::vector<uint32_t>& ssrcs);

  bool TMMBR() const;
  void SetTMMBRStatus(bool enable);
  // The bounding set to announce with the next compound packet.
  void SetTmmbn(std::vector<rtcp::TmmbItem> bounding_set);
  void SetTargetBitrate(unsigned int target_bitrate);
  void SetMaxRtpPacketSize(size_t max_packet_size);

  void SetTimestampOffset(uint32_t timestamp_offset);
  // The last media sent; a negative capture time means now.
  void SetLastRtpTime(uint32_t rtp_timestamp, int64_t capture_time_ms, int8_t payload_type);
  void SetRtpClockRate(int8_t payload_type, int rtp_clock_rate_hz);

  uint32_t SSRC() const;
  void SetSSRC(uint32_t ssrc);
  void SetRemoteSSRC(uint32_t ssrc);

  // -1 for a null name or one of 256 characters or more (an SDES item holds 255).
  int32_t SetCNAME(const char* cName);
  // -1 as SetCNAME, or when 30 are present.
  int32_t AddMixedCNAME(uint32_t SSRC, const char* c_name);
  int32_t RemoveMixedCNAME(uint32_t SSRC);
  void SetCsrcs(const std::vector<uint32_t>& csrcs);

  // -1 unless `length` is a multiple of 4; the APP packet goes with the next send only.
  int32_t SetApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data, uint16_t length);
  int32_t SetRTCPVoIPMetrics(const RTCPVoIPMetric* VoIPMetric);
  void SendRtcpXrReceiverReferenceTime(bool enable);
  bool RtcpXrReceiverReferenceTime() const;
  void SetVideoBitrateAllocation(const VideoBitrateAllocation& bitrate);

  // Whether a regular report is due; a video sender looks 100 ms ahead
  // before a key frame.
  bool TimeToSendRTCPReport(bool send_keyframe_before_rtp = false) const;

  // 0 when sent (or nothing was due), -1 otherwise.
  int32_t SendRTCP(const FeedbackState& feedback_state, RtcpPacketType packet_type, int32_t nack_size = 0,
                   const uint16_t* nack_list = nullptr, uint64_t picture_id = 0);
  int32_t SendCompoundRTCP(const FeedbackState& feedback_state, const std::set<RtcpPacketType>& packet_types,
                           int32_t nack_size = 0, const uint16_t* nack_list = nullptr, uint64_t picture_id = 0);
  // True when every datagram of `packet` was taken by the transport.
  bool SendFeedbackPacket(const rtcp::TransportFeedback& packet);

 private:
  class RtcpContext;
  // A pending packet type; one per type, the first insertion wins.
  struct ReportFlag {
    ReportFlag(uint32_t type, bool is_volatile) : type(type), is_volatile(is_volatile) {}
    bool operator<(const ReportFlag& flag) const { return type < flag.type; }
    const uint32_t type;
    const bool is_volatile;
  };
  using BuilderFunc = std::unique_ptr<rtcp::RtcpPacket> (RTCPSender::*)(const RtcpContext&);

  bool AwaitsFirstFrameLocked() const RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  void PrepareReport(const FeedbackState& feedback_state) RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  bool AddReportBlock(const FeedbackState& feedback_state, uint32_t ssrc, StreamStatistician* statistician)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);

  std::unique_ptr<rtcp::RtcpPacket> BuildSR(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildRR(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildSDES(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildPLI(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildFIR(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildRPSI(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildREMB(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildBYE(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildAPP(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildTMMBR(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildTMMBN(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildNACK(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  std::unique_ptr<rtcp::RtcpPacket> BuildExtendedReports(const RtcpContext& context)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);

  void SetFlag(uint32_t type, bool is_volatile) RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  void SetFlags(const std::set<RtcpPacketType>& types, bool is_volatile)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  bool IsFlagPresent(uint32_t type) const RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  // Removes a volatile flag (any flag when `forced`); whether it was present.
  bool ConsumeFlag(uint32_t type, bool forced = false) RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);
  bool AllVolatileFlagsConsumed() const RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtcp_sender_);

  const bool audio_;
  Clock* const clock_;
  Random random_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  RtcpMode method_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  Transport* const transport_;
  RtpPacketEventLog* const event_log_;

  rtc::CriticalSection critical_section_rtcp_sender_;
  bool sending_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  bool remb_enabled_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  int64_t next_time_to_send_rtcp_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  uint32_t timestamp_offset_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  uint32_t last_rtp_timestamp_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  int64_t last_frame_capture_time_ms_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  uint32_t ssrc_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  uint32_t remote_ssrc_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  std::string cname_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  RtpReceiveStatistics* const receive_statistics_;
  std::map<uint32_t, rtcp::ReportBlock> report_blocks_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  std::map<uint32_t, std::string> csrc_cnames_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  std::vector<uint32_t> csrcs_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  uint8_t sequence_number_fir_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  uint32_t remb_bitrate_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  std::vector<uint32_t> remb_ssrcs_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  std::vector<rtcp::TmmbItem> tmmbn_to_send_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  uint32_t tmmbr_send_bps_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  uint32_t packet_oh_send_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  size_t max_packet_size_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  uint8_t app_sub_type_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  uint32_t app_name_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  std::vector<uint8_t> app_data_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  bool xr_send_receiver_reference_time_enabled_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  std::optional<RTCPVoIPMetric> xr_voip_metric_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  RtcpPacketTypeCounterObserver* const packet_type_counter_observer_;
  RtcpPacketTypeCounter packet_type_counter_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  RtcpNackStats nack_stats_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  std::optional<VideoBitrateAllocation> video_bitrate_allocation_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  std::map<int8_t, int> rtp_clock_rates_khz_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  int8_t last_payload_type_ RTC_GUARDED_BY(critical_section_rtcp_sender_);

  std::set<ReportFlag> report_flags_ RTC_GUARDED_BY(critical_section_rtcp_sender_);
  std::map<uint32_t, BuilderFunc> builders_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_SENDER_H_
