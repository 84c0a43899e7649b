#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_RECEIVER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_feedback_observers.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type_counter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_report_block.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_sender_info.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/dlrr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_nack_stats.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmb_item.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/log_summary.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {

class Clock;
namespace rtcp {
class CommonHeader;
class ReportBlock;
}  // namespace rtcp

// The receive half of one RTP/RTCP module's RTCP: parses each incoming
// compound packet, keeps what it learns per remote source, and then, with no
// lock held, hands requests, estimates and reports to the module and the
// observers. Peer-made state is bounded: beyond kMaxRemoteSsrcs remote SSRCs
// per table, further blocks are skipped and counted in the skipped-block
// warning.
//
// Lock order: an RTCP sender's lock, then rtcp_receiver_lock_, then
// feedbacks_lock_. The receiver never calls the sender.
class RTCPReceiver {
 public:
  // What the receiver needs of its RTP/RTCP module.
  class ModuleRtpRtcp {
   public:
    virtual void SetTmmbn(std::vector<rtcp::TmmbItem> bounding_set) = 0;
    virtual void OnRequestSendReport() = 0;
    // Whether a retransmission request came too late to be served; the
    // answer clears the condition.
    virtual bool NackResponseTimedOut() = 0;
    virtual void OnReceivedNack(const std::vector<uint16_t>& nack_sequence_numbers) = 0;
    virtual void OnReceivedRtcpReportBlocks(const ReportBlockList& report_blocks) = 0;

   protected:
    virtual ~ModuleRtpRtcp() = default;
  };

  static constexpr size_t kMaxRemoteSsrcs = 64;
  static constexpr int64_t kTmmbrTimeoutIntervalMs = 5 * 5000;
  static constexpr size_t kCnameSize = 256;
  // Report blocks giving a longer RTT are not believed (ICE's own estimates
  // stop there too).
  static constexpr int64_t kMaxPlausibleRttMs = 60000;

  // Every observer may be null; `owner` and `clock` outlive the receiver.
  RTCPReceiver(Clock* clock, bool receiver_only,
               RtcpPacketTypeCounterObserver* packet_type_counter_observer,
               RtcpBandwidthObserver* rtcp_bandwidth_observer,
               RtcpIntraFrameObserver* rtcp_intra_frame_observer,
               TransportFeedbackObserver* transport_feedback_observer,
               VideoBitrateAllocationObserver* bitrate_allocation_observer, ModuleRtpRtcp* owner);
  ~RTCPReceiver();
  RTCPReceiver(const RTCPReceiver&) = delete;
  RTCPReceiver& operator=(const RTCPReceiver&) = delete;

  // Parses one compound packet and runs the callbacks; false when it is
  // empty or its first block does not decode.
  bool IncomingPacket(const uint8_t* packet, size_t packet_size);

  int64_t LastReceivedReceiverReport() const;
  // The SSRC we report about and the SSRCs our module sends on.
  void SetSsrcs(uint32_t main_ssrc, const std::set<uint32_t>& registered_ssrcs);
  // Also forgets the sender information of the previous remote.
  void SetRemoteSSRC(uint32_t ssrc);
  uint32_t RemoteSSRC() const;

  // The CNAME of `remote_ssrc` as a NUL-terminated text; -1 when none came.
  int32_t CNAME(uint32_t remote_ssrc, char cname[kCnameSize]) const;
  // The last accepted SR's NTP time, its arrival time and RTP timestamp;
  // false before one came. Each pointer may be null.
  bool NTP(uint32_t* received_ntp_secs, uint32_t* received_ntp_frac, uint32_t* rtcp_arrival_time_secs,
           uint32_t* rtcp_arrival_time_frac, uint32_t* rtcp_timestamp) const;
  // 0 with the last accepted SR's sender information; -1 before one came.
  int32_t SenderInfoReceived(RTCPSenderInfo* sender_info) const;
  // The last receiver reference time with its delay until now; false before one came.
  bool LastReceivedXrReferenceTimeInfo(rtcp::ReceiveTimeInfo* info) const;

  // Report blocks whose RTT was longer than kMaxPlausibleRttMs.
  size_t implausible_rtts() const;
  // Round-trip times to `remote_ssrc` in ms; -1 without a sample. Each pointer may be null.
  int32_t RTT(uint32_t remote_ssrc, int64_t* last_rtt_ms, int64_t* avg_rtt_ms, int64_t* min_rtt_ms,
              int64_t* max_rtt_ms) const;
  void SetRtcpXrRrtrStatus(bool enable);
  // The round-trip time from the last DLRR, once; false without one.
  bool GetAndResetXrRrRtt(int64_t* rtt_ms);

  // 0, with every stored report block appended.
  int32_t StatisticsReceived(std::vector<RTCPReportBlock>* receive_blocks) const;

  // True once when no RR came for more than 3 intervals; re-armed by an RR.
  bool RtcpRrTimeout(int64_t rtcp_interval_ms);
  // True once when no report showed a higher sequence number for more than 3 intervals.
  bool RtcpRrSequenceNumberTimeout(int64_t rtcp_interval_ms);

  // The TMMBR requests still valid, after dropping the expired ones.
  std::vector<rtcp::TmmbItem> TmmbrReceived();
  // True when some remote's requests expired just now.
  bool UpdateTmmbrTimers();
  // Renews the bounding set from the requests still valid and hands it to
  // the module (and its minimum to the bandwidth observer); called without
  // the receiver's lock.
  void NotifyTmmbrUpdated();
  // The bounding set the remote announced, and whether we own it.
  std::vector<rtcp::TmmbItem> BoundingSet(bool* tmmbr_owner);

  void RegisterRtcpStatisticsCallback(RtcpStatisticsCallback* callback);
  RtcpStatisticsCallback* GetRtcpStatisticsCallback();

 private:
  struct PacketInformation;
  struct TmmbrInformation;
  struct ReportBlockWithRtt;
  struct LastFirStatus {
    int64_t request_ms;
    uint8_t sequence_number;
  };
  // Report blocks by the reporter's SSRC.
  using ReportBlockMap = std::map<uint32_t, ReportBlockWithRtt>;

  bool ParseCompoundPacket(const uint8_t* packet_begin, const uint8_t* packet_end,
                           PacketInformation* packet_information);
  void TriggerCallbacksFromRtcpPacket(const PacketInformation& packet_information);

  // Whether a table keyed by remote SSRC may take `ssrc`; counts a skipped
  // block when it is full.
  template <typename Table>
  bool HasRoomFor(const Table& table, uint32_t ssrc) RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  TmmbrInformation* FindOrCreateTmmbrInfo(uint32_t remote_ssrc)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  TmmbrInformation* GetTmmbrInformation(uint32_t remote_ssrc)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);

  void HandleSenderReport(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleReceiverReport(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleReportBlock(const rtcp::ReportBlock& report_block, PacketInformation* packet_information,
                         uint32_t remote_ssrc) RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleSdes(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleXr(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleXrDlrrReportBlock(const rtcp::ReceiveTimeInfo& rti) RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleBye(const rtcp::CommonHeader& rtcp_block) RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandlePli(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleRpsi(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleFir(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleNack(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleTmmbr(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleTmmbn(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleSrReq(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleRemb(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);
  void HandleTransportFeedback(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(rtcp_receiver_lock_);

  Clock* const clock_;
  const bool receiver_only_;
  ModuleRtpRtcp* const rtp_rtcp_;

  rtc::CriticalSection feedbacks_lock_;
  RtcpBandwidthObserver* const rtcp_bandwidth_observer_;
  RtcpIntraFrameObserver* const rtcp_intra_frame_observer_;
  TransportFeedbackObserver* const transport_feedback_observer_;
  VideoBitrateAllocationObserver* const bitrate_allocation_observer_;
  RtcpPacketTypeCounterObserver* const packet_type_counter_observer_;

  rtc::CriticalSection rtcp_receiver_lock_;
  uint32_t main_ssrc_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  uint32_t remote_ssrc_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  std::set<uint32_t> registered_ssrcs_ RTC_GUARDED_BY(rtcp_receiver_lock_);

  RTCPSenderInfo remote_sender_info_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  // The local NTP time when the last SR arrived; 0 before one came.
  NtpTime last_received_sr_ntp_ RTC_GUARDED_BY(rtcp_receiver_lock_);

  rtcp::ReceiveTimeInfo remote_time_info_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  NtpTime last_received_xr_ntp_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  bool xr_rrtr_status_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  int64_t xr_rr_rtt_ms_ RTC_GUARDED_BY(rtcp_receiver_lock_);

  int64_t oldest_tmmbr_info_ms_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  std::map<uint32_t, TmmbrInformation> tmmbr_infos_ RTC_GUARDED_BY(rtcp_receiver_lock_);

  // Report blocks by our source SSRC, then by reporter.
  std::map<uint32_t, ReportBlockMap> received_report_blocks_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  std::map<uint32_t, LastFirStatus> last_fir_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  std::map<uint32_t, std::string> received_cnames_ RTC_GUARDED_BY(rtcp_receiver_lock_);

  int64_t last_received_rr_ms_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  int64_t last_increased_sequence_number_ms_ RTC_GUARDED_BY(rtcp_receiver_lock_);

  RtcpStatisticsCallback* stats_callback_ RTC_GUARDED_BY(feedbacks_lock_);

  RtcpPacketTypeCounter packet_type_counter_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  RtcpNackStats nack_stats_ RTC_GUARDED_BY(rtcp_receiver_lock_);

  size_t num_skipped_packets_ RTC_GUARDED_BY(rtcp_receiver_lock_);
  // A peer can send invalid RTCP at packet rate: one line per interval.
  rtc::LogSummary invalid_packets_{10000};
  size_t implausible_rtts_ RTC_GUARDED_BY(rtcp_receiver_lock_) = 0;
  rtc::LogSummary implausible_rtt_lines_{10000};
  int64_t last_skipped_packets_warning_ms_ RTC_GUARDED_BY(rtcp_receiver_lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_RECEIVER_H_
