/*
 * Takes in compound RTCP packets for one RTP module and turns them into stored state and
 * callbacks. IncomingPacket walks the blocks under rtcp_receiver_lock_, where a handler for each
 * type updates the members and gathers results in a PacketInformation on the stack; with the lock
 * released, those results go to the observers and the owning module. The getters and the timeout
 * checks, called at other times, read the same members under the same lock. feedbacks_lock_ guards
 * only the statistics callback and may be taken while the receiver lock is held, so it must not be
 * taken in the reverse order.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"

#include <string.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "webrtc/modules/rtp_rtcp/include/last_round_trip_time.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/bye.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rapid_resync_request.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rpsi.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbn.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/time_util.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_help.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// The period of the warning about skipped blocks.
constexpr int64_t kMaxWarningLogIntervalMs = 10000;
// A FIR repeated within this time is the same request.
constexpr int64_t kRtcpMinFrameLengthMs = 17;

}  // namespace

constexpr size_t RTCPReceiver::kMaxRemoteSsrcs;
constexpr int64_t RTCPReceiver::kTmmbrTimeoutIntervalMs;
constexpr size_t RTCPReceiver::kCnameSize;

// What one compound packet told us, handed to the callbacks after parsing.
struct RTCPReceiver::PacketInformation {
  uint32_t packet_type_flags = 0;  // RtcpPacketType bits.
  // Set by sender and receiver reports only; a packet without either leaves it 0, which is then
  // what the PLI and FIR log lines show.
  uint32_t remote_ssrc = 0;
  std::vector<uint16_t> nack_sequence_numbers;
  ReportBlockList report_blocks;
  // Each accepted report block overwrites this, so the last one decides. 0 means no usable round
  // trip: blocks giving 40 ms and then 0 leave 0.
  int64_t rtt_ms = 0;
  uint32_t receiver_estimated_max_bitrate_bps = 0;
  std::unique_ptr<rtcp::TransportFeedback> transport_feedback;
  // Empty when no target bitrate block came, which differs from a block that came with no usable
  // layer.
  std::optional<VideoBitrateAllocation> target_bitrate_allocation;
};

// The TMMBR state of one remote.
struct RTCPReceiver::TmmbrInformation {
  struct TimedTmmbrItem {
    rtcp::TmmbItem tmmbr_item;
    int64_t last_updated_ms;
  };
  // Refreshed by sender reports, receiver reports and TMMBR from this remote. 0 means it has timed
  // out, and is the state in which the entry may be erased.
  int64_t last_time_received_ms = 0;
  // Set by BYE; the erasing itself is left to UpdateTmmbrTimers.
  bool ready_for_delete = false;
  std::vector<rtcp::TmmbItem> tmmbn;
  // By requesting SSRC.
  std::map<uint32_t, TimedTmmbrItem> tmmbr;
};

struct RTCPReceiver::ReportBlockWithRtt {
  RTCPReportBlock report_block;
  // The round-trip fields hold nothing meaningful while num_rtts is 0. The average is not stored
  // but worked out from the sum and the count when asked for.
  int64_t last_rtt_ms = 0;
  int64_t min_rtt_ms = 0;
  int64_t max_rtt_ms = 0;
  int64_t sum_rtt_ms = 0;
  size_t num_rtts = 0;
};

// Each observer may be null and is tested before use. The clock must be valid at once, since it is
// read here: starting the warning time at now keeps the first line about skipped blocks at least
// 10 seconds away.
RTCPReceiver::RTCPReceiver(Clock* clock, bool receiver_only,
                           RtcpPacketTypeCounterObserver* packet_type_counter_observer,
                           RtcpBandwidthObserver* rtcp_bandwidth_observer,
                           RtcpIntraFrameObserver* rtcp_intra_frame_observer,
                           TransportFeedbackObserver* transport_feedback_observer,
                           VideoBitrateAllocationObserver* bitrate_allocation_observer,
                           ModuleRtpRtcp* owner)
    : clock_(clock),
      receiver_only_(receiver_only),
      rtp_rtcp_(owner),
      rtcp_bandwidth_observer_(rtcp_bandwidth_observer),
      rtcp_intra_frame_observer_(rtcp_intra_frame_observer),
      transport_feedback_observer_(transport_feedback_observer),
      bitrate_allocation_observer_(bitrate_allocation_observer),
      packet_type_counter_observer_(packet_type_counter_observer),
      main_ssrc_(0),
      remote_ssrc_(0),
      xr_rrtr_status_(false),
      xr_rr_rtt_ms_(0),
      oldest_tmmbr_info_ms_(0),
      last_received_rr_ms_(0),
      last_increased_sequence_number_ms_(0),
      stats_callback_(nullptr),
      num_skipped_packets_(0),
      last_skipped_packets_warning_ms_(clock->TimeInMilliseconds()) {
  // Unlike the observers, the owner is called without a null test.
  RTC_DCHECK(owner);
}

// Defaulted here and not in the class, because destroying the tables needs the nested structs
// above to be complete types.
RTCPReceiver::~RTCPReceiver() = default;

// False only when the packet is empty or its very first header does not parse. A bad block further
// on still gives true, and what came before it is delivered. The callbacks run after
// ParseCompoundPacket has let go of the lock, and the data they are handed by reference lives only
// until this returns.
bool RTCPReceiver::IncomingPacket(const uint8_t* packet, size_t packet_size) {
  if (packet_size == 0) {
    RTC_LOG(LS_WARNING) << "Incoming empty RTCP packet";
    return false;
  }
  PacketInformation packet_information;
  if (!ParseCompoundPacket(packet, packet + packet_size, &packet_information))
    return false;
  TriggerCallbacksFromRtcpPacket(packet_information);
  return true;
}

int64_t RTCPReceiver::LastReceivedReceiverReport() const {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  return last_received_rr_ms_;
}

void RTCPReceiver::SetSsrcs(uint32_t main_ssrc, const std::set<uint32_t>& registered_ssrcs) {
  // Both values change under one lock, so a packet being parsed sees either the old pair or the
  // new one, not a mix.
  rtc::CritScope lock(&rtcp_receiver_lock_);
  main_ssrc_ = main_ssrc;
  registered_ssrcs_ = registered_ssrcs;
}

void RTCPReceiver::SetRemoteSSRC(uint32_t ssrc) {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  // Sender information belongs to one remote. Clearing it along with the arrival time makes NTP
  // and SenderInfoReceived report nothing until the new remote's first sender report, instead of
  // answering with the old remote's clock.
  remote_sender_info_ = RTCPSenderInfo();
  last_received_sr_ntp_ = NtpTime();
  remote_ssrc_ = ssrc;
}

uint32_t RTCPReceiver::RemoteSSRC() const {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  return remote_ssrc_;
}

// Gives -1 and leaves the buffer untouched when the name is not known. A name too long for the
// buffer is cut to kCnameSize - 1 characters.
int32_t RTCPReceiver::CNAME(uint32_t remote_ssrc, char cname[kCnameSize]) const {
  RTC_DCHECK(cname);
  rtc::CritScope lock(&rtcp_receiver_lock_);
  auto it = received_cnames_.find(remote_ssrc);
  if (it == received_cnames_.end())
    return -1;
  // std::string::copy writes no terminator, so one place is kept back and the terminator is added
  // at the length really copied.
  size_t length = it->second.copy(cname, kCnameSize - 1);
  cname[length] = '\0';
  return 0;
}

// Pairs the remote's clock reading from its last sender report with our own clock at its arrival,
// which lets a caller relate the two clocks. Null outputs are skipped, and on false none of them
// is written.
bool RTCPReceiver::NTP(uint32_t* received_ntp_secs, uint32_t* received_ntp_frac,
                       uint32_t* rtcp_arrival_time_secs, uint32_t* rtcp_arrival_time_frac,
                       uint32_t* rtcp_timestamp) const {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  // A zero arrival time is the mark for no sender report yet, both at the start and after
  // SetRemoteSSRC.
  if (static_cast<uint64_t>(last_received_sr_ntp_) == 0)
    return false;
  if (received_ntp_secs)
    *received_ntp_secs = remote_sender_info_.NTPseconds;
  if (received_ntp_frac)
    *received_ntp_frac = remote_sender_info_.NTPfraction;
  if (rtcp_arrival_time_secs)
    *rtcp_arrival_time_secs = last_received_sr_ntp_.seconds();
  if (rtcp_arrival_time_frac)
    *rtcp_arrival_time_frac = last_received_sr_ntp_.fractions();
  if (rtcp_timestamp)
    *rtcp_timestamp = remote_sender_info_.RTPtimeStamp;
  return true;
}

int32_t RTCPReceiver::SenderInfoReceived(RTCPSenderInfo* sender_info) const {
  RTC_DCHECK(sender_info);
  rtc::CritScope lock(&rtcp_receiver_lock_);
  if (static_cast<uint64_t>(last_received_sr_ntp_) == 0)
    return -1;
  *sender_info = remote_sender_info_;
  return 0;
}

bool RTCPReceiver::LastReceivedXrReferenceTimeInfo(rtcp::ReceiveTimeInfo* info) const {
  RTC_DCHECK(info);
  rtc::CritScope lock(&rtcp_receiver_lock_);
  if (static_cast<uint64_t>(last_received_xr_ntp_) == 0)
    return false;
  info->ssrc = remote_time_info_.ssrc;
  info->last_rr = remote_time_info_.last_rr;
  // Compact NTP counts 1/65536 s in 32 bits, so half a second is 32768. The delay runs up to this
  // call, not up to some stored moment, so the result should be sent soon. The unsigned difference
  // stays right when the compact clock wraps between the two times.
  info->delay_since_last_rr = CompactNtp(clock_->CurrentNtpTime()) - CompactNtp(last_received_xr_ntp_);
  return true;
}

size_t RTCPReceiver::implausible_rtts() const {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  return implausible_rtts_;
}

int32_t RTCPReceiver::RTT(uint32_t remote_ssrc, int64_t* last_rtt_ms, int64_t* avg_rtt_ms,
                          int64_t* min_rtt_ms, int64_t* max_rtt_ms) const {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  // The outer key is the stream reported on, the inner key the remote that reported. Only reports
  // about the main SSRC are looked at, so round trips measured on other registered SSRCs are not
  // found here.
  auto it = received_report_blocks_.find(main_ssrc_);
  if (it == received_report_blocks_.end())
    return -1;
  auto it_info = it->second.find(remote_ssrc);
  if (it_info == it->second.end())
    return -1;
  const ReportBlockWithRtt& report_block = it_info->second;
  // Reports alone are not enough: until one has given a usable round trip there is no average, and
  // this also keeps the division below from dividing by zero.
  if (report_block.num_rtts == 0)
    return -1;
  if (last_rtt_ms)
    *last_rtt_ms = report_block.last_rtt_ms;
  // Whole milliseconds, rounded down: samples of 40 and 45 give 85 / 2 = 42. The cast keeps the
  // division signed.
  if (avg_rtt_ms)
    *avg_rtt_ms = report_block.sum_rtt_ms / static_cast<int64_t>(report_block.num_rtts);
  if (min_rtt_ms)
    *min_rtt_ms = report_block.min_rtt_ms;
  if (max_rtt_ms)
    *max_rtt_ms = report_block.max_rtt_ms;
  return 0;
}

void RTCPReceiver::SetRtcpXrRrtrStatus(bool enable) {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  xr_rrtr_status_ = enable;
}

// Hands out each measurement once. 0 stands for none, so a second call gives false until another
// DLRR block has been timed.
bool RTCPReceiver::GetAndResetXrRrRtt(int64_t* rtt_ms) {
  RTC_DCHECK(rtt_ms);
  rtc::CritScope lock(&rtcp_receiver_lock_);
  if (xr_rr_rtt_ms_ == 0)
    return false;
  *rtt_ms = xr_rr_rtt_ms_;
  xr_rr_rtt_ms_ = 0;
  return true;
}

// Appends to the vector without clearing it, so a caller that reuses one gets old and new blocks
// together. The order follows the tables: by reported stream, then by reporter.
int32_t RTCPReceiver::StatisticsReceived(std::vector<RTCPReportBlock>* receive_blocks) const {
  RTC_DCHECK(receive_blocks);
  rtc::CritScope lock(&rtcp_receiver_lock_);
  for (const auto& reports_per_receiver : received_report_blocks_) {
    for (const auto& report : reports_per_receiver.second)
      receive_blocks->push_back(report.second.report_block);
  }
  return 0;
}

// True when more than three report intervals have passed since the last receiver report: with 1000
// ms, at 3001 ms but not at 3000. Before the first report there is nothing to time out. Sender
// reports do not count, even when they carry report blocks. After firing,
// LastReceivedReceiverReport gives 0 as well.
bool RTCPReceiver::RtcpRrTimeout(int64_t rtcp_interval_ms) {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  if (last_received_rr_ms_ == 0)
    return false;
  int64_t time_out_ms = 3 * rtcp_interval_ms;
  if (clock_->TimeInMilliseconds() > last_received_rr_ms_ + time_out_ms) {
    // Fires once; the next RR re-arms it.
    last_received_rr_ms_ = 0;
    return true;
  }
  return false;
}

// Works like RtcpRrTimeout but on a time that moves only when a report block raises the highest
// sequence number. It therefore catches a remote that still reports while our media no longer
// reaches it. It too fires once, until the number rises again.
bool RTCPReceiver::RtcpRrSequenceNumberTimeout(int64_t rtcp_interval_ms) {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  if (last_increased_sequence_number_ms_ == 0)
    return false;
  int64_t time_out_ms = 3 * rtcp_interval_ms;
  if (clock_->TimeInMilliseconds() > last_increased_sequence_number_ms_ + time_out_ms) {
    last_increased_sequence_number_ms_ = 0;
    return true;
  }
  return false;
}

bool RTCPReceiver::UpdateTmmbrTimers() {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  int64_t now_ms = clock_->TimeInMilliseconds();
  int64_t timeout_ms = now_ms - kTmmbrTimeoutIntervalMs;
  // oldest_tmmbr_info_ms_ is from the last full scan. Entries refreshed since then only get
  // younger, so it may be too old but not too young: at worst it causes a needless scan. The
  // starting 0, and the -1 left when nothing was active, both let the scan run.
  if (oldest_tmmbr_info_ms_ >= timeout_ms)
    return false;

  bool update_bounding_set = false;
  // -1 means no live entry seen yet; the loop replaces it with the smallest time it finds.
  oldest_tmmbr_info_ms_ = -1;
  for (auto it = tmmbr_infos_.begin(); it != tmmbr_infos_.end();) {
    TmmbrInformation* tmmbr_info = &it->second;
    if (tmmbr_info->last_time_received_ms > 0) {
      if (tmmbr_info->last_time_received_ms < timeout_ms) {
        // Silent for the whole time-out: its requests end, once.
        tmmbr_info->tmmbr.clear();
        // 0 keeps later scans from reporting the same time-out again and opens the way to the
        // erase branch below.
        tmmbr_info->last_time_received_ms = 0;
        update_bounding_set = true;
      } else if (oldest_tmmbr_info_ms_ == -1 || tmmbr_info->last_time_received_ms < oldest_tmmbr_info_ms_) {
        oldest_tmmbr_info_ms_ = tmmbr_info->last_time_received_ms;
      }
      // An entry silenced in this pass stays in the table; if its remote has said BYE, a later
      // scan finds the 0 and erases it.
      ++it;
    } else if (tmmbr_info->ready_for_delete) {
      it = tmmbr_infos_.erase(it);
    } else {
      ++it;
    }
  }
  return update_bounding_set;
}

// Returns a copy of the set last announced by the current remote in a TMMBN, which HandleTmmbn
// stored. tmmbr_owner must not be null: it is written on both paths.
std::vector<rtcp::TmmbItem> RTCPReceiver::BoundingSet(bool* tmmbr_owner) {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  TmmbrInformation* tmmbr_info = GetTmmbrInformation(remote_ssrc_);
  if (!tmmbr_info) {
    *tmmbr_owner = false;
    return std::vector<rtcp::TmmbItem>();
  }
  *tmmbr_owner = TMMBRHelp::IsOwner(tmmbr_info->tmmbn, main_ssrc_);
  return tmmbr_info->tmmbn;
}

// Collects the live requests and erases expired ones on the way, so this is not a plain read. The
// limit here is per request: a remote that goes on sending reports keeps its entry alive in
// UpdateTmmbrTimers, yet a request it does not repeat still expires.
std::vector<rtcp::TmmbItem> RTCPReceiver::TmmbrReceived() {
  rtc::CritScope lock(&rtcp_receiver_lock_);
  std::vector<rtcp::TmmbItem> candidates;
  int64_t now_ms = clock_->TimeInMilliseconds();
  int64_t timeout_ms = now_ms - kTmmbrTimeoutIntervalMs;
  for (auto& kv : tmmbr_infos_) {
    for (auto it = kv.second.tmmbr.begin(); it != kv.second.tmmbr.end();) {
      if (it->second.last_updated_ms < timeout_ms) {
        it = kv.second.tmmbr.erase(it);
      } else {
        candidates.push_back(it->second.tmmbr_item);
        ++it;
      }
    }
  }
  return candidates;
}

void RTCPReceiver::RegisterRtcpStatisticsCallback(RtcpStatisticsCallback* callback) {
  // The callback is invoked with this same lock held. Once a call from another thread returns, the
  // previous callback is no longer running and will not be called again, so its owner may then
  // destroy it.
  rtc::CritScope cs(&feedbacks_lock_);
  stats_callback_ = callback;
}

RtcpStatisticsCallback* RTCPReceiver::GetRtcpStatisticsCallback() {
  rtc::CritScope cs(&feedbacks_lock_);
  return stats_callback_;
}

// Handles the blocks in order under one hold of the lock, so getters do not see half a compound
// packet. A handler that cannot parse its block counts it as skipped and the walk goes on, since
// the header already tells where the next block starts.
bool RTCPReceiver::ParseCompoundPacket(const uint8_t* packet_begin, const uint8_t* packet_end,
                                       PacketInformation* packet_information) {
  rtc::CritScope lock(&rtcp_receiver_lock_);

  rtcp::CommonHeader rtcp_block;
  for (const uint8_t* next_block = packet_begin; next_block != packet_end;
       next_block = rtcp_block.NextPacket()) {
    // The loop ends on exact equality with packet_end, so a parsed block must not reach past the
    // remaining bytes.
    ptrdiff_t remaining_blocks_size = packet_end - next_block;
    RTC_DCHECK_GT(remaining_blocks_size, 0);
    if (!rtcp_block.Parse(next_block, remaining_blocks_size)) {
      if (next_block == packet_begin) {
        // Failed to parse the first header: nothing was handled.
        uint64_t passed_over = 0;
        if (invalid_packets_.Due(&passed_over))
          RTC_LOG(LS_WARNING) << "Incoming invalid RTCP packet (" << passed_over
                              << " more since the last line)";
        return false;
      }
      // The start of the next block comes from the header that has just failed, so there is no
      // place to resume. Earlier blocks keep their effect: a receiver report followed by three
      // stray bytes is still delivered, with one skip counted.
      ++num_skipped_packets_;
      break;
    }

    if (packet_type_counter_.first_packet_time_ms == -1)
      packet_type_counter_.first_packet_time_ms = clock_->TimeInMilliseconds();

    // The two feedback packet types are shared by several messages, so they need a second choice
    // on the format field. TMMBR and NACK, for example, arrive with the same type and differ only
    // there.
    switch (rtcp_block.type()) {
      case rtcp::SenderReport::kPacketType:
        HandleSenderReport(rtcp_block, packet_information);
        break;
      case rtcp::ReceiverReport::kPacketType:
        HandleReceiverReport(rtcp_block, packet_information);
        break;
      case rtcp::Sdes::kPacketType:
        HandleSdes(rtcp_block, packet_information);
        break;
      case rtcp::ExtendedReports::kPacketType:
        HandleXr(rtcp_block, packet_information);
        break;
      case rtcp::Bye::kPacketType:
        HandleBye(rtcp_block);
        break;
      case rtcp::CommonFeedback::kTransportLayerType:
        switch (rtcp_block.fmt()) {
          case rtcp::Nack::kFeedbackMessageType:
            HandleNack(rtcp_block, packet_information);
            break;
          case rtcp::Tmmbr::kFeedbackMessageType:
            HandleTmmbr(rtcp_block, packet_information);
            break;
          case rtcp::Tmmbn::kFeedbackMessageType:
            HandleTmmbn(rtcp_block, packet_information);
            break;
          case rtcp::RapidResyncRequest::kFeedbackMessageType:
            HandleSrReq(rtcp_block, packet_information);
            break;
          case rtcp::TransportFeedback::kFeedbackMessageType:
            HandleTransportFeedback(rtcp_block, packet_information);
            break;
          default:
            ++num_skipped_packets_;
            break;
        }
        break;
      case rtcp::CommonFeedback::kPayloadSpecificType:
        switch (rtcp_block.fmt()) {
          case rtcp::Pli::kFeedbackMessageType:
            HandlePli(rtcp_block, packet_information);
            break;
          case rtcp::Rpsi::kFeedbackMessageType:
            HandleRpsi(rtcp_block, packet_information);
            break;
          case rtcp::Fir::kFeedbackMessageType:
            HandleFir(rtcp_block, packet_information);
            break;
          case rtcp::Remb::kFeedbackMessageType:
            HandleRemb(rtcp_block, packet_information);
            break;
          default:
            ++num_skipped_packets_;
            break;
        }
        break;
      default:
        ++num_skipped_packets_;
        break;
    }
  }

  // Called once for each compound packet, changed counters or not, and with the receiver lock
  // still held; slow work in this observer delays the getters.
  if (packet_type_counter_observer_)
    packet_type_counter_observer_->RtcpPacketTypesCounterUpdated(main_ssrc_, packet_type_counter_);

  int64_t now_ms = clock_->TimeInMilliseconds();
  if (now_ms - last_skipped_packets_warning_ms_ >= kMaxWarningLogIntervalMs && num_skipped_packets_ > 0) {
    last_skipped_packets_warning_ms_ = now_ms;
    RTC_LOG(LS_WARNING) << num_skipped_packets_
                        << " RTCP blocks were skipped due to being malformed or of "
                           "unrecognized/unsupported type, during the past "
                        << (kMaxWarningLogIntervalMs / 1000) << " second period.";
  }
  return true;
}

// Caps a table keyed by SSRC, since the SSRCs come from the network and could otherwise grow it
// without end. An SSRC already present passes even when the table is full, so known remotes go on
// being updated while a new one is refused and counted as skipped. Callers must ask before they
// insert.
template <typename Table>
bool RTCPReceiver::HasRoomFor(const Table& table, uint32_t ssrc) {
  if (table.size() < kMaxRemoteSsrcs || table.count(ssrc) > 0)
    return true;
  ++num_skipped_packets_;
  return false;
}

RTCPReceiver::TmmbrInformation* RTCPReceiver::FindOrCreateTmmbrInfo(uint32_t remote_ssrc) {
  if (!HasRoomFor(tmmbr_infos_, remote_ssrc))
    return nullptr;
  // emplace leaves an existing entry as it is, so its requests and times survive repeated calls.
  auto inserted = tmmbr_infos_.emplace(remote_ssrc, TmmbrInformation());
  // A new entry is stamped at once, because a time of 0 would read as already timed out. An
  // existing entry is not refreshed here; the TMMBR handler does that itself.
  if (inserted.second)
    inserted.first->second.last_time_received_ms = clock_->TimeInMilliseconds();
  return &inserted.first->second;
}

// Looks up without creating, so that ordinary reports from remotes that never used TMMBR take up
// no room in the table.
RTCPReceiver::TmmbrInformation* RTCPReceiver::GetTmmbrInformation(uint32_t remote_ssrc) {
  auto it = tmmbr_infos_.find(remote_ssrc);
  if (it == tmmbr_infos_.end())
    return nullptr;
  return &it->second;
}

void RTCPReceiver::HandleSenderReport(const rtcp::CommonHeader& rtcp_block,
                                      PacketInformation* packet_information) {
  rtcp::SenderReport sender_report;
  if (!sender_report.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  const uint32_t remote_ssrc = sender_report.sender_ssrc();
  packet_information->remote_ssrc = remote_ssrc;
  // A report is a sign of life: it keeps the remote's TMMBR entry from timing out, though not the
  // single requests in it.
  if (TmmbrInformation* tmmbr_info = GetTmmbrInformation(remote_ssrc))
    tmmbr_info->last_time_received_ms = clock_->TimeInMilliseconds();

  // Only the SR of the stream we receive gives sender information; any other
  // is taken as a receiver report.
  if (remote_ssrc_ == remote_ssrc) {
    packet_information->packet_type_flags |= kRtcpSr;
    remote_sender_info_.NTPseconds = sender_report.ntp().seconds();
    remote_sender_info_.NTPfraction = sender_report.ntp().fractions();
    remote_sender_info_.RTPtimeStamp = sender_report.rtp_timestamp();
    remote_sender_info_.sendPacketCount = sender_report.sender_packet_count();
    remote_sender_info_.sendOctetCount = sender_report.sender_octet_count();
    // The arrival time by our own clock; being nonzero, it also tells the getters that
    // remote_sender_info_ is filled in.
    last_received_sr_ntp_ = clock_->CurrentNtpTime();
  } else {
    packet_information->packet_type_flags |= kRtcpRr;
  }
  for (const rtcp::ReportBlock& report_block : sender_report.report_blocks())
    HandleReportBlock(report_block, packet_information, remote_ssrc);
}

void RTCPReceiver::HandleReceiverReport(const rtcp::CommonHeader& rtcp_block,
                                        PacketInformation* packet_information) {
  rtcp::ReceiverReport receiver_report;
  if (!receiver_report.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  // Stamped before the report blocks are looked at, so an empty receiver report, or one about
  // streams that are not ours, also re-arms RtcpRrTimeout.
  last_received_rr_ms_ = clock_->TimeInMilliseconds();
  const uint32_t remote_ssrc = receiver_report.sender_ssrc();
  packet_information->remote_ssrc = remote_ssrc;
  if (TmmbrInformation* tmmbr_info = GetTmmbrInformation(remote_ssrc))
    tmmbr_info->last_time_received_ms = clock_->TimeInMilliseconds();
  packet_information->packet_type_flags |= kRtcpRr;
  for (const rtcp::ReportBlock& report_block : receiver_report.report_blocks())
    HandleReportBlock(report_block, packet_information, remote_ssrc);
}

void RTCPReceiver::HandleReportBlock(const rtcp::ReportBlock& report_block,
                                     PacketInformation* packet_information, uint32_t remote_ssrc) {
  // Blocks about streams we do not send are not ours.
  if (registered_ssrcs_.count(report_block.source_ssrc()) == 0)
    return;
  // This may create the outer entry. The check above has limited its keys to registered SSRCs, so
  // only the inner table, keyed by the remote, needs the size limit.
  ReportBlockMap& reporters = received_report_blocks_[report_block.source_ssrc()];
  if (!HasRoomFor(reporters, remote_ssrc))
    return;

  ReportBlockWithRtt* report_block_info = &reporters[remote_ssrc];
  RTCPReportBlock* stored = &report_block_info->report_block;
  stored->sender_ssrc = remote_ssrc;
  stored->source_ssrc = report_block.source_ssrc();
  stored->fraction_lost = report_block.fraction_lost();
  stored->packets_lost = static_cast<int32_t>(report_block.cumulative_lost());
  // Compared before the new value is stored below; after that assignment the two would be equal
  // and the rise would be missed.
  if (report_block.extended_high_seq_num() > stored->extended_highest_sequence_number) {
    // A remote that keeps reporting the same number has stopped receiving.
    last_increased_sequence_number_ms_ = clock_->TimeInMilliseconds();
  }
  stored->extended_highest_sequence_number = report_block.extended_high_seq_num();
  stored->jitter = report_block.jitter();
  stored->delay_since_last_sender_report = report_block.delay_since_last_sr();
  stored->last_sender_report_timestamp = report_block.last_sr();

  int64_t rtt_ms = 0;
  // 0 here means that the remote had no sender report from us to refer to yet.
  uint32_t send_time_ntp = report_block.last_sr();
  // A receiver-only module sends no SR, so its reports carry no time to echo.
  if (!receiver_only_ && send_time_ntp != 0) {
    uint32_t delay_ntp = report_block.delay_since_last_sr();
    uint32_t receive_time_ntp = CompactNtp(clock_->CurrentNtpTime());
    // Time now, less the time the remote held the report, less our sending time. Sent at 10.0 s,
    // held for 0.4 s and echoed back at 10.5 s: 0x000A8000 - 0x00006666 - 0x000A0000 = 0x199A =
    // 6554 units of 1/65536 s, about 100 ms. Unsigned arithmetic carries this across a wrap of the
    // compact clock.
    uint32_t rtt_ntp = receive_time_ntp - delay_ntp - send_time_ntp;
    rtt_ms = CompactNtpRttToMs(rtt_ntp);
  }
  // An echo of a report we sent more than a minute ago is no round trip of
  // a live call (a lying or broken peer): counted and not believed.
  if (rtt_ms > kMaxPlausibleRttMs) {
    ++implausible_rtts_;
    uint64_t passed_over = 0;
    if (implausible_rtt_lines_.Due(&passed_over))
      RTC_LOG(LS_WARNING) << "Report block of SSRC " << remote_ssrc << " gives an RTT of " << rtt_ms
                          << " ms, not used (" << passed_over << " more since the last line)";
    // From here on it looks like a report without a round trip: the statistics stay as they were
    // and the observers get 0. The loss and jitter stored above are still used.
    rtt_ms = 0;
  } else if (rtt_ms > 0) {
    if (rtt_ms > report_block_info->max_rtt_ms)
      report_block_info->max_rtt_ms = rtt_ms;
    // The minimum starts at 0, which no real sample could undercut, so the first sample has to be
    // taken as it is.
    if (report_block_info->num_rtts == 0 || rtt_ms < report_block_info->min_rtt_ms)
      report_block_info->min_rtt_ms = rtt_ms;
    report_block_info->last_rtt_ms = rtt_ms;
    report_block_info->sum_rtt_ms += rtt_ms;
    ++report_block_info->num_rtts;
  }
  packet_information->rtt_ms = rtt_ms;
  // A copy, taken after the fields above were updated, so callbacks can read it without the lock.
  packet_information->report_blocks.push_back(*stored);
}

void RTCPReceiver::HandleSdes(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::Sdes sdes;
  if (!sdes.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  for (const rtcp::Sdes::Chunk& chunk : sdes.chunks()) {
    // Only this chunk is passed over; a later one may name an SSRC that already has a place.
    if (!HasRoomFor(received_cnames_, chunk.ssrc))
      continue;
    received_cnames_[chunk.ssrc] = chunk.cname;
    // This nests feedbacks_lock_ inside the receiver lock, which fixes the order for the whole
    // class. The name pointer passed to the callback belongs to the local sdes and is good only
    // during the call.
    rtc::CritScope lock(&feedbacks_lock_);
    if (stats_callback_)
      stats_callback_->CNameChanged(chunk.cname.c_str(), chunk.ssrc);
  }
  packet_information->packet_type_flags |= kRtcpSdes;
}

void RTCPReceiver::HandleNack(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::Nack nack;
  if (!nack.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  // A well-formed request for another stream is no error, so it is left out without being counted
  // as skipped.
  if (receiver_only_ || main_ssrc_ != nack.media_ssrc())
    return;
  // Appended, so the numbers of several NACK blocks in one compound packet reach the module in a
  // single call.
  packet_information->nack_sequence_numbers.insert(packet_information->nack_sequence_numbers.end(),
                                                   nack.packet_ids().begin(), nack.packet_ids().end());
  for (uint16_t packet_id : nack.packet_ids())
    nack_stats_.ReportRequest(packet_id);
  if (!nack.packet_ids().empty()) {
    packet_information->packet_type_flags |= kRtcpNack;
    ++packet_type_counter_.nack_packets;
    // Running totals copied from nack_stats_, not added up, while nack_packets above goes up by
    // one for each block that names a packet.
    packet_type_counter_.nack_requests = nack_stats_.requests();
    packet_type_counter_.unique_nack_requests = nack_stats_.unique_requests();
  }
}

void RTCPReceiver::HandleBye(const rtcp::CommonHeader& rtcp_block) {
  rtcp::Bye bye;
  if (!bye.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  // The leaving remote's reports, requests and name go with it.
  for (auto& reports_per_receiver : received_report_blocks_)
    reports_per_receiver.second.erase(bye.sender_ssrc());
  // Marked, not erased: its requests stay in force until they time out, and UpdateTmmbrTimers
  // removes the entry after that.
  if (TmmbrInformation* tmmbr_info = GetTmmbrInformation(bye.sender_ssrc()))
    tmmbr_info->ready_for_delete = true;
  // Without this, a remote that comes back with the same FIR sequence number would be taken for
  // repeating its old request.
  last_fir_.erase(bye.sender_ssrc());
  received_cnames_.erase(bye.sender_ssrc());
  // This value is not kept per remote, so a BYE from any of them drops a measurement not yet
  // collected.
  xr_rr_rtt_ms_ = 0;
}

void RTCPReceiver::HandleXr(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::ExtendedReports xr;
  if (!xr.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  // Keeps the remote's reference time and our arrival time, from which
  // LastReceivedXrReferenceTimeInfo makes the answer. There is one slot: a later reference time,
  // from whichever remote, replaces it.
  if (xr.rrtr()) {
    remote_time_info_.ssrc = xr.sender_ssrc();
    remote_time_info_.last_rr = CompactNtp(xr.rrtr()->ntp());
    last_received_xr_ntp_ = clock_->CurrentNtpTime();
  }
  for (const rtcp::ReceiveTimeInfo& time_info : xr.dlrr().sub_blocks())
    HandleXrDlrrReportBlock(time_info);
  if (xr.target_bitrate()) {
    VideoBitrateAllocation bitrate_allocation;
    for (const auto& item : xr.target_bitrate()->GetTargetBitrates()) {
      if (item.spatial_layer >= VideoBitrateAllocation::kMaxSpatialLayers ||
          item.temporal_layer >= VideoBitrateAllocation::kMaxTemporalStreams) {
        RTC_LOG(LS_WARNING) << "Invalid layer in XR target bitrate pack: spatial index "
                            << static_cast<int>(item.spatial_layer) << ", temporal index "
                            << static_cast<int>(item.temporal_layer) << ", dropping.";
        // Only the item with the bad layer is dropped, and checking here keeps an index from the
        // network out of the allocation table; the other layers still count.
        continue;
      }
      // 24 bits of kbps may exceed 32 bits of bps: the largest rate then.
      uint64_t bitrate_bps = uint64_t{item.target_bitrate_kbps} * 1000;
      // 4,294,968 kbps is the first rate that no longer fits: 4,294,968,000 bps is above
      // 4,294,967,295 and becomes that limit. The product is formed in 64 bits so that it cannot
      // wrap before the comparison.
      bitrate_allocation.SetBitrate(item.spatial_layer, item.temporal_layer,
                                    static_cast<uint32_t>(std::min<uint64_t>(
                                        bitrate_bps, std::numeric_limits<uint32_t>::max())));
    }
    // Set even if every item was dropped, so the observer is then called with an allocation to
    // which no layer was added.
    packet_information->target_bitrate_allocation.emplace(bitrate_allocation);
  }
}

void RTCPReceiver::HandleXrDlrrReportBlock(const rtcp::ReceiveTimeInfo& rti) {
  if (registered_ssrcs_.count(rti.ssrc) == 0)
    return;
  // Only our own reference times are echoed back in a DLRR we can time.
  if (!xr_rrtr_status_)
    return;
  uint32_t send_time_ntp = rti.last_rr;
  // 0 means that the remote has seen no reference time from us.
  if (send_time_ntp == 0)
    return;
  uint32_t delay_ntp = rti.delay_since_last_rr;
  uint32_t now_ntp = CompactNtp(clock_->CurrentNtpTime());
  // The same sum as for a report block, but timed from our extended-report reference time, so it
  // also works for a module that sends no sender reports.
  uint32_t rtt_ntp = now_ntp - delay_ntp - send_time_ntp;
  xr_rr_rtt_ms_ = CompactNtpRttToMs(rtt_ntp);
}

void RTCPReceiver::HandlePli(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::Pli pli;
  if (!pli.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  if (main_ssrc_ == pli.media_ssrc()) {
    // Counts each PLI, while the flag is a single bit: two in one compound packet count as two but
    // lead to one key frame request.
    ++packet_type_counter_.pli_packets;
    packet_information->packet_type_flags |= kRtcpPli;
  }
}

void RTCPReceiver::HandleRpsi(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::Rpsi rpsi;
  if (!rpsi.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  RTC_LOG(LS_VERBOSE) << "RTCPReceiver::HandleRpsi(), rpsi.media_ssrc=" << rpsi.media_ssrc()
                      << ", main_ssrc_=" << main_ssrc_;
  if (main_ssrc_ == rpsi.media_ssrc()) {
    // Recognised and logged; the encoder learns its reference state otherwise.
    packet_information->packet_type_flags |= kRtcpRpsi;
    RTC_LOG(LS_VERBOSE) << "Received rpsi feedback.";
  }
}

void RTCPReceiver::HandleTmmbr(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::Tmmbr tmmbr;
  if (!tmmbr.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  uint32_t sender_ssrc = tmmbr.sender_ssrc();
  // A media SSRC of 0 files the request under the sender's own SSRC; otherwise the named SSRC is
  // the key. One sender can thus hold several requests, each replaced only by a newer one under
  // the same key.
  uint32_t requesting_ssrc = tmmbr.media_ssrc() != 0 ? tmmbr.media_ssrc() : sender_ssrc;
  for (const rtcp::TmmbItem& request : tmmbr.requests()) {
    if (main_ssrc_ != request.ssrc() || request.bitrate_bps() == 0)
      continue;
    // Created only once a request is known to be for us and to carry a rate, so requests for other
    // streams use up no room.
    TmmbrInformation* tmmbr_info = FindOrCreateTmmbrInfo(sender_ssrc);
    if (!tmmbr_info || !HasRoomFor(tmmbr_info->tmmbr, requesting_ssrc))
      return;
    int64_t now_ms = clock_->TimeInMilliseconds();
    tmmbr_info->last_time_received_ms = now_ms;
    auto* entry = &tmmbr_info->tmmbr[requesting_ssrc];
    entry->tmmbr_item = rtcp::TmmbItem(requesting_ssrc, request.bitrate_bps(), request.packet_overhead());
    // This time ends the single request in TmmbrReceived; the one set above ends the whole entry
    // in UpdateTmmbrTimers.
    entry->last_updated_ms = now_ms;
    packet_information->packet_type_flags |= kRtcpTmmbr;
    // Further items in this block would land on the same key, so only the first fitting one is
    // used.
    break;
  }
}

void RTCPReceiver::HandleTmmbn(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::Tmmbn tmmbn;
  if (!tmmbn.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  TmmbrInformation* tmmbr_info = FindOrCreateTmmbrInfo(tmmbn.sender_ssrc());
  if (!tmmbr_info)
    return;
  packet_information->packet_type_flags |= kRtcpTmmbn;
  // The announced set replaces the previous one as a whole, so an empty TMMBN clears it.
  tmmbr_info->tmmbn = tmmbn.items();
}

void RTCPReceiver::HandleSrReq(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::RapidResyncRequest sr_req;
  if (!sr_req.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  packet_information->packet_type_flags |= kRtcpSrReq;
}

void RTCPReceiver::HandleFir(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::Fir fir;
  if (!fir.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  for (const rtcp::Fir::Request& fir_request : fir.requests()) {
    if (main_ssrc_ != fir_request.ssrc)
      continue;
    // Counted before duplicates are sorted out, so this is the number of FIR requests that arrived
    // for us, not of key frames asked for.
    ++packet_type_counter_.fir_packets;
    int64_t now_ms = clock_->TimeInMilliseconds();
    auto it = last_fir_.find(fir.sender_ssrc());
    if (it == last_fir_.end()) {
      if (!HasRoomFor(last_fir_, fir.sender_ssrc()))
        continue;
      last_fir_.emplace(fir.sender_ssrc(), LastFirStatus{now_ms, fir_request.seq_nr});
    } else {
      // A repeated number, or one within a frame's time, is the same request.
      if (fir_request.seq_nr == it->second.sequence_number)
        continue;
      if (now_ms - it->second.request_ms < kRtcpMinFrameLengthMs)
        continue;
      // Only an accepted request moves the time, so a stream of requests cannot keep itself shut
      // out. Number 5 at 0 ms is accepted, 6 at 10 ms is dropped, and 7 at 20 ms is accepted
      // because 20 - 0 is not below 17.
      it->second = LastFirStatus{now_ms, fir_request.seq_nr};
    }
    packet_information->packet_type_flags |= kRtcpFir;
  }
}

void RTCPReceiver::HandleRemb(const rtcp::CommonHeader& rtcp_block, PacketInformation* packet_information) {
  rtcp::Remb remb;
  if (!remb.Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  packet_information->packet_type_flags |= kRtcpRemb;
  // An estimate beyond 32 bits is passed as the largest one, not wrapped.
  packet_information->receiver_estimated_max_bitrate_bps = static_cast<uint32_t>(
      std::min<uint64_t>(remb.bitrate_bps(), std::numeric_limits<uint32_t>::max()));
}

void RTCPReceiver::HandleTransportFeedback(const rtcp::CommonHeader& rtcp_block,
                                           PacketInformation* packet_information) {
  std::unique_ptr<rtcp::TransportFeedback> transport_feedback(new rtcp::TransportFeedback());
  if (!transport_feedback->Parse(rtcp_block)) {
    ++num_skipped_packets_;
    return;
  }
  // The flag is set only after a successful parse and together with the pointer, so the callback
  // code may dereference the pointer once it has seen the flag. If a packet holds several feedback
  // blocks, the last one is kept.
  packet_information->packet_type_flags |= kRtcpTransportFeedback;
  packet_information->transport_feedback = std::move(transport_feedback);
}

void RTCPReceiver::NotifyTmmbrUpdated() {
  // Must be called without relying on a held lock: TmmbrReceived takes the receiver lock for
  // itself, drops what has expired and returns copies, so the rest runs on local data.
  std::vector<rtcp::TmmbItem> bounding = TMMBRHelp::FindBoundingSet(TmmbrReceived());
  if (!bounding.empty() && rtcp_bandwidth_observer_) {
    uint64_t bitrate_bps = TMMBRHelp::CalcMinBitrateBps(bounding);
    // A limit above 32 bits is not reported at all, unlike REMB, where the largest value is passed
    // on.
    if (bitrate_bps <= std::numeric_limits<uint32_t>::max())
      rtcp_bandwidth_observer_->OnReceivedEstimatedBitrate(static_cast<uint32_t>(bitrate_bps));
  }
  // Done even for an empty set, so that the module stops announcing old limits. It comes last
  // because the move empties the local set.
  rtp_rtcp_->SetTmmbn(std::move(bounding));
}

// Turns the gathered flags into calls, with no receiver lock held around the observers. Since the
// flags are single bits, several blocks of one type in a packet lead to one call. A module that
// only receives skips the parts that concern sent media: report requests, NACK and per-block
// statistics.
void RTCPReceiver::TriggerCallbacksFromRtcpPacket(const PacketInformation& packet_information) {
  if (packet_information.packet_type_flags & kRtcpTmmbr)
    NotifyTmmbrUpdated();

  // Copied under the lock and used after it, so a SetSsrcs in between does not change the SSRCs
  // halfway through the callbacks.
  uint32_t local_ssrc;
  std::set<uint32_t> registered_ssrcs;
  {
    rtc::CritScope lock(&rtcp_receiver_lock_);
    local_ssrc = main_ssrc_;
    registered_ssrcs = registered_ssrcs_;
  }

  if (!receiver_only_ && (packet_information.packet_type_flags & kRtcpSrReq))
    rtp_rtcp_->OnRequestSendReport();

  if (!receiver_only_ && (packet_information.packet_type_flags & kRtcpNack) &&
      !packet_information.nack_sequence_numbers.empty()) {
    for (uint16_t sequence_number : packet_information.nack_sequence_numbers)
      RTC_LOG(LS_VERBOSE) << "#arq_request Incoming NACK detail  sn " << sequence_number;
    rtp_rtcp_->OnReceivedNack(packet_information.nack_sequence_numbers);
    // A retransmission that came too late to help: ask for a key frame.
    if (rtcp_intra_frame_observer_ && rtp_rtcp_->NackResponseTimedOut()) {
      rtcp_intra_frame_observer_->OnReceivedIntraFrameRequest(local_ssrc);
      RTC_LOG(LS_VERBOSE) << "#nack_res_time_out_force_key_frame handle " << this;
    }
  }

  if (rtcp_intra_frame_observer_ &&
      (packet_information.packet_type_flags & (kRtcpPli | kRtcpFir))) {
    // With both in one packet the log names the PLI; the observer gets one request either way.
    if (packet_information.packet_type_flags & kRtcpPli) {
      RTC_LOG(LS_VERBOSE) << "Incoming PLI from SSRC " << packet_information.remote_ssrc;
    } else {
      RTC_LOG(LS_VERBOSE) << "Incoming FIR from SSRC " << packet_information.remote_ssrc;
    }
    rtcp_intra_frame_observer_->OnReceivedIntraFrameRequest(local_ssrc);
  }

  if (rtcp_bandwidth_observer_) {
    if (packet_information.packet_type_flags & kRtcpRemb) {
      RTC_LOG(LS_VERBOSE) << "Incoming REMB: " << packet_information.receiver_estimated_max_bitrate_bps;
      rtcp_bandwidth_observer_->OnReceivedEstimatedBitrate(
          packet_information.receiver_estimated_max_bitrate_bps);
    }
    if (packet_information.packet_type_flags & (kRtcpSr | kRtcpRr)) {
      // The round trip is passed on even when it is 0, so the observer must read 0 as not
      // measured.
      int64_t now_ms = clock_->TimeInMilliseconds();
      rtcp_bandwidth_observer_->OnReceivedRtcpReceiverReport(packet_information.report_blocks,
                                                             packet_information.rtt_ms, now_ms);
    }
  }
  if (packet_information.packet_type_flags & (kRtcpSr | kRtcpRr))
    rtp_rtcp_->OnReceivedRtcpReportBlocks(packet_information.report_blocks);
  // 0 is not stored, so the last real measurement stays readable. Relaxed order is enough for a
  // single number that guards no other data.
  if (packet_information.rtt_ms > 0)
    LastRoundTripTimeMs.store(packet_information.rtt_ms, std::memory_order_relaxed);

  if (transport_feedback_observer_ && (packet_information.packet_type_flags & kRtcpTransportFeedback)) {
    // Feedback about a stream that is neither the main nor a registered one is dropped here, after
    // parsing, without counting as skipped.
    uint32_t media_source_ssrc = packet_information.transport_feedback->media_ssrc();
    if (media_source_ssrc == local_ssrc || registered_ssrcs.count(media_source_ssrc) > 0)
      transport_feedback_observer_->OnTransportFeedback(*packet_information.transport_feedback);
  }

  if (bitrate_allocation_observer_ && packet_information.target_bitrate_allocation)
    bitrate_allocation_observer_->OnBitrateAllocationUpdated(*packet_information.target_bitrate_allocation);

  if (!receiver_only_) {
    // Held across the whole loop, so the callback cannot be replaced between two blocks. The
    // receiver lock is not held here, which keeps to the order used in HandleSdes.
    rtc::CritScope cs(&feedbacks_lock_);
    if (stats_callback_) {
      for (const RTCPReportBlock& report_block : packet_information.report_blocks) {
        RtcpStatistics stats;
        stats.cumulative_lost = static_cast<uint32_t>(report_block.packets_lost);
        stats.extended_highest_sequence_number = report_block.extended_highest_sequence_number;
        stats.fraction_lost = report_block.fraction_lost;
        stats.jitter = report_block.jitter;
        stats_callback_->StatisticsUpdated(stats, report_block.source_ssrc);
      }
    }
  }
}

}  // namespace webrtc
