/*
 * Collects what is to be sent over RTCP as flags and stored values, and turns them into compound
 * packets. The setters record state under one lock; a send call adds its requested types as
 * one-time flags, lets PrepareReport add the report and its companions, then runs the builder
 * registered for each flag. Persistent flags stay for later packets, volatile ones are spent by
 * one. The finished packets are handed to the transport after the lock is released.
 * TimeToSendRTCPReport tells the caller when a report is due, and PrepareReport sets the next
 * time. Transport feedback takes its own path, past the flags.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_observers.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/app.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/bye.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/compound_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"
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

// The actual gaps are drawn at random between half and one and a half of the interval, so audio
// reports are 2500 to 7500 ms apart.
constexpr int64_t kRtcpIntervalAudioMs = 5000;
constexpr int64_t kRtcpIntervalVideoMs = 5000;
// Upper bound for the video interval, applied after the bitrate formula. With 5000 ms as the
// starting value, video that sends nothing ends up at this bound.
constexpr int64_t kRtcpMaxIntervalVideoMs = 1000;
// The report goes out this much earlier after an SSRC change or before a key frame.
constexpr int64_t kReportAdvanceMs = 100;
// Gives 1472 bytes: 20 for the IPv4 header and 8 for UDP are taken off.
constexpr size_t kDefaultMaxPacketSize = 1500 - 28;  // IP and UDP headers.
constexpr size_t kMaxCnameLength = 255;

// Hands one finished datagram to the transport; a datagram the transport
// took goes to the event log too. True when the transport took it.
bool SendAndLog(Transport* transport, RtpPacketEventLog* event_log, const uint8_t* data, size_t length) {
  if (!transport->SendRtcp(data, length))
    return false;
  // The event log is optional, and it records a datagram only after the transport accepted it.
  if (event_log)
    event_log->LogOutgoingRtcpPacket(data, length);
  return true;
}

// A compound packet that owns its members and hands each finished datagram
// to the transport, counting the bytes the transport took.
class PacketContainer : public rtcp::CompoundPacket, public rtcp::PacketReadyCallback {
 public:
  PacketContainer(Transport* transport, RtpPacketEventLog* event_log)
      : transport_(transport), event_log_(event_log), bytes_sent_(0) {}
  PacketContainer(const PacketContainer&) = delete;
  PacketContainer& operator=(const PacketContainer&) = delete;

  // Append keeps just a raw pointer, so the packet is also stored here and lives until SendPackets
  // has serialised it.
  void AppendOwned(std::unique_ptr<rtcp::RtcpPacket> packet) {
    Append(packet.get());
    owned_packets_.push_back(std::move(packet));
  }

  // Runs once for each finished datagram, which can be more than once when the members do not fit
  // into one. A refused datagram adds nothing to the count.
  void OnPacketReady(uint8_t* data, size_t length) override {
    if (SendAndLog(transport_, event_log_, data, length))
      bytes_sent_ += length;
  }

  // The bytes the transport took.
  size_t SendPackets(size_t max_payload_length) {
    // The buffer has a fixed size, so max_payload_length must not exceed kMaxPacketSize.
    // SetMaxRtpPacketSize keeps the stored limit within it.
    uint8_t buffer[RTCPSender::kMaxPacketSize];
    BuildExternalBuffer(buffer, max_payload_length, this);
    return bytes_sent_;
  }

 private:
  Transport* const transport_;
  RtpPacketEventLog* const event_log_;
  size_t bytes_sent_;
  std::vector<std::unique_ptr<rtcp::RtcpPacket>> owned_packets_;
};

// Sends single packets, remembering whether the transport refused one.
class FeedbackSender : public rtcp::PacketReadyCallback {
 public:
  FeedbackSender(Transport* transport, RtpPacketEventLog* event_log)
      : transport_(transport), event_log_(event_log) {}
  // One refusal is remembered even when later datagrams are accepted, so a partly sent packet
  // counts as failed.
  void OnPacketReady(uint8_t* data, size_t length) override {
    if (!SendAndLog(transport_, event_log_, data, length))
      send_failure_ = true;
  }
  bool send_failure() const { return send_failure_; }

 private:
  Transport* const transport_;
  RtpPacketEventLog* const event_log_;
  bool send_failure_ = false;
};

uint64_t RandomSeed(const Clock* clock) {
  // The generator needs a non-zero seed; a clock may start at 0.
  return std::max<int64_t>(1, clock->TimeInMicroseconds());
}

}  // namespace

constexpr uint8_t RTCPSender::kNoSendPayloadType;
constexpr size_t RTCPSender::kMaxMixedCnames;
constexpr size_t RTCPSender::kMaxPacketSize;

// One compound packet's inputs.
class RTCPSender::RtcpContext {
 public:
  RtcpContext(const FeedbackState& feedback_state, int32_t nack_size, const uint16_t* nack_list,
              uint64_t picture_id, NtpTime now, int64_t now_ms)
      : feedback_state_(feedback_state),
        nack_size_(nack_size),
        nack_list_(nack_list),
        picture_id_(picture_id),
        now_(now),
        now_ms_(now_ms) {}

  // A reference and, for the NACK list, a borrowed pointer: the caller's objects must outlive the
  // context, which holds because it lives inside one SendCompoundRTCP call.
  const FeedbackState& feedback_state_;
  const int32_t nack_size_;
  const uint16_t* nack_list_;
  const uint64_t picture_id_;
  const NtpTime now_;
  const int64_t now_ms_;
};

// The sender starts switched off and without media. The capture time of -1 marks that no frame was
// sent yet, and it holds sender reports back until SetLastRtpTime is called.
RTCPSender::RTCPSender(bool audio, Clock* clock, RtpReceiveStatistics* receive_statistics,
                       RtcpPacketTypeCounterObserver* packet_type_counter_observer,
                       Transport* outgoing_transport, RtpPacketEventLog* event_log)
    : audio_(audio),
      clock_(clock),
      random_(RandomSeed(clock)),
      method_(RtcpMode::kOff),
      transport_(outgoing_transport),
      event_log_(event_log),
      sending_(false),
      remb_enabled_(false),
      next_time_to_send_rtcp_(0),
      timestamp_offset_(0),
      last_rtp_timestamp_(0),
      last_frame_capture_time_ms_(-1),
      ssrc_(0),
      remote_ssrc_(0),
      receive_statistics_(receive_statistics),
      sequence_number_fir_(0),
      remb_bitrate_(0),
      tmmbr_send_bps_(0),
      packet_oh_send_(0),
      max_packet_size_(kDefaultMaxPacketSize),
      app_sub_type_(0),
      app_name_(0),
      xr_send_receiver_reference_time_enabled_(false),
      packet_type_counter_observer_(packet_type_counter_observer),
      last_payload_type_(-1) {
  // The transport is required and is used without further checks. The event log, receive
  // statistics and counter observer may be null and are tested before use.
  RTC_DCHECK(transport_);
  // Maps each flag type to its builder. kRtcpReport has no entry on purpose: it is a request that
  // PrepareReport turns into a sender or receiver report.
  builders_[kRtcpSr] = &RTCPSender::BuildSR;
  builders_[kRtcpRr] = &RTCPSender::BuildRR;
  builders_[kRtcpSdes] = &RTCPSender::BuildSDES;
  builders_[kRtcpPli] = &RTCPSender::BuildPLI;
  builders_[kRtcpFir] = &RTCPSender::BuildFIR;
  builders_[kRtcpRpsi] = &RTCPSender::BuildRPSI;
  builders_[kRtcpRemb] = &RTCPSender::BuildREMB;
  builders_[kRtcpBye] = &RTCPSender::BuildBYE;
  builders_[kRtcpApp] = &RTCPSender::BuildAPP;
  builders_[kRtcpTmmbr] = &RTCPSender::BuildTMMBR;
  builders_[kRtcpTmmbn] = &RTCPSender::BuildTMMBN;
  builders_[kRtcpNack] = &RTCPSender::BuildNACK;
  builders_[kRtcpAnyExtendedReports] = &RTCPSender::BuildExtendedReports;
}

RTCPSender::~RTCPSender() = default;

RtcpMode RTCPSender::Status() const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  return method_;
}

void RTCPSender::SetRTCPStatus(RtcpMode new_method) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  // Only the step from off to on sets the schedule: 2500 ms ahead for audio, 500 ms for video.
  // Changing between the compound and reduced-size modes keeps the time already set.
  if (method_ == RtcpMode::kOff && new_method != RtcpMode::kOff) {
    // The first report comes after half an interval.
    next_time_to_send_rtcp_ =
        clock_->TimeInMilliseconds() + (audio_ ? kRtcpIntervalAudioMs : kRtcpMaxIntervalVideoMs) / 2;
  }
  method_ = new_method;
}

bool RTCPSender::Sending() const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  return sending_;
}

// Returns nothing while RTCP is off, since the stored time then means nothing.
std::optional<int64_t> RTCPSender::NextReportTimeMs() const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  if (method_ == RtcpMode::kOff) return std::nullopt;
  return next_time_to_send_rtcp_;
}

bool RTCPSender::AwaitsFirstFrame() const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  return AwaitsFirstFrameLocked();
}

// The caller must hold the lock. While this is true, a sender in compound mode can send nothing at
// all, because each of its packets would need a sender report.
bool RTCPSender::AwaitsFirstFrameLocked() const {
  return method_ == RtcpMode::kCompound && sending_ && last_frame_capture_time_ms_ < 0;
}

int32_t RTCPSender::SetSendingStatus(const FeedbackState& feedback_state, bool sending) {
  bool send_rtcp_bye = false;
  {
    rtc::CritScope lock(&critical_section_rtcp_sender_);
    // A BYE is due only on the change from sending to not sending, so repeated calls with false
    // send no second one.
    if (method_ != RtcpMode::kOff && !sending && sending_)
      send_rtcp_bye = true;
    sending_ = sending;
  }
  // Runs after the lock scope, so that the transport is not called under the lock. As sending_ is
  // already false, in compound mode the BYE travels with a receiver report.
  if (send_rtcp_bye)
    return SendRTCP(feedback_state, kRtcpBye);
  return 0;
}

bool RTCPSender::REMB() const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  return remb_enabled_;
}

void RTCPSender::SetREMBStatus(bool enable) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  remb_enabled_ = enable;
  // The REMB flag is persistent, so it takes a forced removal. Enabling sets no flag by itself;
  // the next SetREMBData does.
  if (!enable)
    ConsumeFlag(kRtcpRemb, true);
}

void RTCPSender::SetREMBData(uint32_t bitrate, const std::vector<uint32_t>& ssrcs) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  remb_bitrate_ = bitrate;
  remb_ssrcs_ = ssrcs;
  // Set as persistent, so each later compound packet repeats the estimate until REMB is disabled.
  if (remb_enabled_)
    SetFlag(kRtcpRemb, false);
  // A new estimate goes out at the next check.
  next_time_to_send_rtcp_ = clock_->TimeInMilliseconds();
}

// The pending flag itself is the on/off state; there is no separate member that could disagree
// with it.
bool RTCPSender::TMMBR() const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  return IsFlagPresent(kRtcpTmmbr);
}

void RTCPSender::SetTMMBRStatus(bool enable) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  if (enable) {
    SetFlag(kRtcpTmmbr, false);
  } else {
    ConsumeFlag(kRtcpTmmbr, true);
  }
}

// The flag is volatile, so each bounding set is announced once. A newer set replaces one that has
// not gone out yet.
void RTCPSender::SetTmmbn(std::vector<rtcp::TmmbItem> bounding_set) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  tmmbn_to_send_ = std::move(bounding_set);
  SetFlag(kRtcpTmmbn, true);
}

void RTCPSender::SetTargetBitrate(unsigned int target_bitrate) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  tmmbr_send_bps_ = target_bitrate;
}

void RTCPSender::SetMaxRtpPacketSize(size_t max_packet_size) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  // The compound packet is built in a buffer of kMaxPacketSize bytes.
  max_packet_size_ = std::min(max_packet_size, kMaxPacketSize);
}

void RTCPSender::SetTimestampOffset(uint32_t timestamp_offset) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  timestamp_offset_ = timestamp_offset;
}

void RTCPSender::SetLastRtpTime(uint32_t rtp_timestamp, int64_t capture_time_ms, int8_t payload_type) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  last_rtp_timestamp_ = rtp_timestamp;
  // A negative capture time means that it is unknown. Storing it as it is would look like no media
  // sent, so the current time takes its place.
  last_frame_capture_time_ms_ = capture_time_ms < 0 ? clock_->TimeInMilliseconds() : capture_time_ms;
  last_payload_type_ = payload_type;
}

void RTCPSender::SetRtpClockRate(int8_t payload_type, int rtp_clock_rate_hz) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  // Kept in kHz because BuildSR multiplies it by milliseconds: 48000 Hz is stored as 48. A rate
  // below 1000 Hz becomes 0, which BuildSR treats as not registered.
  rtp_clock_rates_khz_[payload_type] = rtp_clock_rate_hz / 1000;
}

uint32_t RTCPSender::SSRC() const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  return ssrc_;
}

void RTCPSender::SetSSRC(uint32_t ssrc) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  // The first SSRC, set while the old one is 0, leaves the schedule alone.
  if (ssrc_ != 0) {
    // A changed SSRC is announced soon.
    next_time_to_send_rtcp_ = clock_->TimeInMilliseconds() + kReportAdvanceMs;
  }
  ssrc_ = ssrc;
}

void RTCPSender::SetRemoteSSRC(uint32_t ssrc) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  remote_ssrc_ = ssrc;
}

// Counting stops after 256 characters, so a very long string is not read to its end: 255 are
// accepted, 256 refused. BuildSDES relies on this limit with a fatal check.
int32_t RTCPSender::SetCNAME(const char* c_name) {
  // Longer names would not fit the SDES item's length byte.
  if (!c_name || strnlen(c_name, kMaxCnameLength + 1) > kMaxCnameLength)
    return -1;
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  cname_ = c_name;
  return 0;
}

int32_t RTCPSender::AddMixedCNAME(uint32_t SSRC, const char* c_name) {
  if (!c_name || strnlen(c_name, kMaxCnameLength + 1) > kMaxCnameLength)
    return -1;
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  // Keeps the number of names within what one SDES packet takes; BuildSDES aborts if an entry
  // cannot be added.
  if (csrc_cnames_.size() >= kMaxMixedCnames)
    return -1;
  csrc_cnames_[SSRC] = c_name;
  return 0;
}

int32_t RTCPSender::RemoveMixedCNAME(uint32_t SSRC) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  return csrc_cnames_.erase(SSRC) == 1 ? 0 : -1;
}

void RTCPSender::SetCsrcs(const std::vector<uint32_t>& csrcs) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  csrcs_ = csrcs;
}

int32_t RTCPSender::SetApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data,
                                               uint16_t length) {
  // APP data is made of 32-bit words, so 8 bytes are accepted and 10 refused. The test comes
  // before any change, and a refusal leaves earlier data and flags as they were.
  if (length % 4 != 0) {
    RTC_LOG(LS_ERROR) << "Failed to SetApplicationSpecificData.";
    return -1;
  }
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  SetFlag(kRtcpApp, true);
  app_sub_type_ = sub_type;
  app_name_ = name;
  app_data_.assign(data, data + length);
  return 0;
}

int32_t RTCPSender::SetRTCPVoIPMetrics(const RTCPVoIPMetric* VoIPMetric) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  // Dereferenced without a check, so the pointer must not be null. The metric is copied, waits for
  // the next extended report and is dropped once built in.
  xr_voip_metric_.emplace(*VoIPMetric);
  SetFlag(kRtcpAnyExtendedReports, true);
  return 0;
}

void RTCPSender::SendRtcpXrReceiverReferenceTime(bool enable) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  xr_send_receiver_reference_time_enabled_ = enable;
}

bool RTCPSender::RtcpXrReceiverReferenceTime() const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  return xr_send_receiver_reference_time_enabled_;
}

// Only the latest allocation is kept. It goes out with the next packet, and BuildExtendedReports
// then clears it.
void RTCPSender::SetVideoBitrateAllocation(const VideoBitrateAllocation& bitrate) {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  video_bitrate_allocation_.emplace(bitrate);
  SetFlag(kRtcpAnyExtendedReports, true);
}

bool RTCPSender::TimeToSendRTCPReport(bool send_keyframe_before_rtp) const {
  rtc::CritScope lock(&critical_section_rtcp_sender_);
  if (method_ == RtcpMode::kOff)
    return false;
  int64_t now = clock_->TimeInMilliseconds();
  // Ahead of a video key frame the check looks 100 ms into the future, so a report that is almost
  // due goes out first. Audio ignores the hint.
  if (!audio_ && send_keyframe_before_rtp)
    now += kReportAdvanceMs;
  if (now >= next_time_to_send_rtcp_)
    return true;
  // The clock wrapped past the scheduled time.
  return now < 0x0000ffff && next_time_to_send_rtcp_ > 0xffff0000;
}

// Sends one packet type by way of SendCompoundRTCP, so flags already pending go along with it.
int32_t RTCPSender::SendRTCP(const FeedbackState& feedback_state, RtcpPacketType packet_type,
                             int32_t nack_size, const uint16_t* nack_list, uint64_t picture_id) {
  if (packet_type == kRtcpReport) {
    // A compound sender's report request before any media ends as the
    // compound path below ends it, without setting and taking a flag: the
    // process thread asks every 10 ms for a send stream that has not sent.
    rtc::CritScope lock(&critical_section_rtcp_sender_);
    if (AwaitsFirstFrameLocked()) {
      // Both flags are removed as the longer path would do. What then decides the result is
      // whether another one-time request is still waiting: 0 if none is, -1 if something could not
      // be sent.
      ConsumeFlag(kRtcpSr);
      ConsumeFlag(kRtcpReport);
      return AllVolatileFlagsConsumed() ? 0 : -1;
    }
  }
  return SendCompoundRTCP(feedback_state, std::set<RtcpPacketType>({packet_type}), nack_size, nack_list,
                          picture_id);
}

int32_t RTCPSender::SendCompoundRTCP(const FeedbackState& feedback_state,
                                     const std::set<RtcpPacketType>& packet_types, int32_t nack_size,
                                     const uint16_t* nack_list, uint64_t picture_id) {
  // Declared outside the locked block, because the packets built under the lock are sent after it
  // ends.
  PacketContainer container(transport_, event_log_);
  size_t max_packet_size;
  {
    rtc::CritScope lock(&critical_section_rtcp_sender_);
    if (method_ == RtcpMode::kOff) {
      RTC_LOG(LS_WARNING) << "Can't send rtcp if it is disabled.";
      return -1;
    }
    // Requested types are volatile: they are meant for this packet and are erased as the loop
    // below reaches them.
    SetFlags(packet_types, true);

    // Before any media a sender report has nothing to tell: a pure report
    // request is done, and a compound sender sends nothing without one.
    if (last_frame_capture_time_ms_ < 0) {
      // Both flags are consumed before the test, since a short-circuited expression could leave
      // one behind for a later packet.
      bool consumed_sr_flag = ConsumeFlag(kRtcpSr);
      bool consumed_report_flag = sending_ && ConsumeFlag(kRtcpReport);
      bool sender_report = consumed_report_flag || consumed_sr_flag;
      if (sender_report && AllVolatileFlagsConsumed())
        return 0;
      // A receiver, or a reduced-size sender with other requests, carries on without having sent
      // media.
      if (sending_ && method_ == RtcpMode::kCompound)
        return -1;
    }

    int64_t now_ms = clock_->TimeInMilliseconds();
    if (packet_type_counter_.first_packet_time_ms == -1)
      packet_type_counter_.first_packet_time_ms = now_ms;
    RtcpContext context(feedback_state, nack_size, nack_list, picture_id, clock_->CurrentNtpTime(), now_ms);

    // Must run before the loop: it adds the report, SDES and extended report flags that the loop
    // visits, and gathers the report blocks that BuildSR or BuildRR takes.
    PrepareReport(feedback_state);

    std::unique_ptr<rtcp::RtcpPacket> packet_bye;
    auto it = report_flags_.begin();
    while (it != report_flags_.end()) {
      // The type is copied first because a volatile flag is erased before its builder runs, and
      // the iterator moves on before its element goes.
      const uint32_t type = it->type;
      auto builder_it = builders_.find(type);
      if (it->is_volatile) {
        report_flags_.erase(it++);
      } else {
        ++it;
      }
      if (builder_it == builders_.end()) {
        // A report request left over beside an SR or RR, or a type this
        // sender does not build.
        if (type != kRtcpReport)
          RTC_LOG(LS_WARNING) << "No RTCP builder for packet type " << type;
        continue;
      }
      std::unique_ptr<rtcp::RtcpPacket> packet = (this->*(builder_it->second))(context);
      // A null packet means that a request cannot be met, and the whole compound packet is
      // abandoned. A builder that just has nothing to add returns an empty packet instead.
      if (!packet)
        return -1;
      // A BYE ends the compound packet.
      if (type == kRtcpBye) {
        // Held back until the loop ends, since flags visited after the BYE may still add packets.
        packet_bye = std::move(packet);
      } else {
        container.AppendOwned(std::move(packet));
      }
    }
    if (packet_bye)
      container.AppendOwned(std::move(packet_bye));

    // The observer is called with the lock held, after the builders have updated the counters.
    if (packet_type_counter_observer_)
      packet_type_counter_observer_->RtcpPacketTypesCounterUpdated(remote_ssrc_, packet_type_counter_);
    // Copied under the lock so that sending, which can be slow, needs no lock.
    max_packet_size = max_packet_size_;
  }

  size_t bytes_sent = container.SendPackets(max_packet_size);
  // Fails only if no byte was accepted. When a compound packet was split and some datagrams were
  // refused, the result is still 0.
  return bytes_sent == 0 ? -1 : 0;
}

// Sends the packet on its own, without taking pending flags or moving the report schedule. False
// means RTCP is off, the packet could not be built within the limit, or the transport refused a
// datagram.
bool RTCPSender::SendFeedbackPacket(const rtcp::TransportFeedback& packet) {
  size_t max_packet_size;
  {
    rtc::CritScope lock(&critical_section_rtcp_sender_);
    if (method_ == RtcpMode::kOff)
      return false;
    max_packet_size = max_packet_size_;
  }
  uint8_t buffer[kMaxPacketSize];
  FeedbackSender sender(transport_, event_log_);
  return packet.BuildExternalBuffer(buffer, max_packet_size, &sender) && !sender.send_failure();
}

// Called with the lock held. Decides whether this packet carries a report, adds what must travel
// with it, and draws the time of the next one.
void RTCPSender::PrepareReport(const FeedbackState& feedback_state) {
  bool generate_report;
  if (IsFlagPresent(kRtcpSr) || IsFlagPresent(kRtcpRr)) {
    generate_report = true;
  } else {
    // ConsumeFlag stands first so that the report request is removed in compound mode too.
    // Compound mode puts a report into every packet; reduced-size mode does so only on request.
    generate_report = (ConsumeFlag(kRtcpReport) && method_ == RtcpMode::kReducedSize) ||
                      method_ == RtcpMode::kCompound;
    if (generate_report)
      SetFlag(sending_ ? kRtcpSr : kRtcpRr, true);
  }

  // A sender report always gets an SDES, a receiver report only when a CNAME has been set.
  if (IsFlagPresent(kRtcpSr) || (IsFlagPresent(kRtcpRr) && !cname_.empty()))
    SetFlag(kRtcpSdes, true);

  // A reduced-size packet without a report, such as a lone NACK, stops here: the schedule stays as
  // it was and the receive statistics are not read.
  if (!generate_report)
    return;

  // Each condition matches a block that BuildExtendedReports writes: reference time, the reply to
  // a received one, or target bitrates.
  if ((!sending_ && xr_send_receiver_reference_time_enabled_) || feedback_state.has_last_xr_rr ||
      video_bitrate_allocation_) {
    SetFlag(kRtcpAnyExtendedReports, true);
  }

  int64_t interval_ms = audio_ ? kRtcpIntervalAudioMs : kRtcpIntervalVideoMs;
  if (!audio_) {
    // About 360 bytes of RTCP per 1 % of the send rate, never longer than a second.
    if (sending_ && feedback_state.send_bitrate >= 1000)
      interval_ms = 360000 / (feedback_state.send_bitrate / 1000);
    // At 1000000 bit/s the formula gives 360000 / 1000 = 360 ms, so the next report comes after
    // 180 to 540 ms. At 100000 bit/s it gives 3600 ms, cut to 1000. The test for at least 1000
    // bit/s above also keeps the divisor from being 0.
    interval_ms = std::min(interval_ms, kRtcpMaxIntervalVideoMs);
  }
  // The random spread keeps the reports of several participants from falling into step.
  next_time_to_send_rtcp_ = clock_->TimeInMilliseconds() +
                            random_.Rand(static_cast<uint32_t>(interval_ms / 2),
                                         static_cast<uint32_t>(interval_ms * 3 / 2));

  if (receive_statistics_) {
    for (const auto& statistician : receive_statistics_->GetActiveStatisticians())
      AddReportBlock(feedback_state, statistician.first, statistician.second);
  }
}

// Stores the block in report_blocks_ until a report is built. False means that this stream is left
// out, while the others are still reported.
bool RTCPSender::AddReportBlock(const FeedbackState& feedback_state, uint32_t ssrc,
                                StreamStatistician* statistician) {
  RtcpStatistics stats;
  if (!statistician->GetStatistics(&stats, true))
    return false;
  if (report_blocks_.size() >= rtcp::ReceiverReport::kMaxNumberOfReportBlocks) {
    RTC_LOG(LS_WARNING) << "Too many report blocks.";
    return false;
  }
  // The map is keyed by SSRC, so a stream seen again overwrites its own block instead of adding a
  // second one.
  rtcp::ReportBlock* block = &report_blocks_[ssrc];
  block->SetMediaSsrc(ssrc);
  block->SetFractionLost(stats.fraction_lost);
  // The entry was created above, so it has to be erased when the loss count does not fit;
  // otherwise a half-filled block would go out.
  if (!block->SetCumulativeLost(stats.cumulative_lost)) {
    report_blocks_.erase(ssrc);
    RTC_LOG(LS_WARNING) << "Cumulative lost is oversized.";
    return false;
  }
  block->SetExtHighestSeqNum(stats.extended_highest_sequence_number);
  block->SetJitter(stats.jitter);
  block->SetLastSr(feedback_state.remote_sr);

  // Both halves zero mean that no sender report has arrived, and the delay is not set.
  if (feedback_state.last_rr_ntp_secs != 0 || feedback_state.last_rr_ntp_frac != 0) {
    // The delay since that SR arrived, in compact NTP.
    uint32_t now = CompactNtp(clock_->CurrentNtpTime());
    // Joins the low 16 bits of the seconds with the high 16 bits of the fraction. Seconds
    // 0x00012345 and fraction 0x80000000 give 0x23458000; with now at 0x23470000 the delay is
    // 0x00018000, or 1.5 s. Unsigned subtraction stays right when the compact time wraps.
    uint32_t receive_time = (feedback_state.last_rr_ntp_secs & 0x0000ffff) << 16;
    receive_time |= (feedback_state.last_rr_ntp_frac & 0xffff0000) >> 16;
    block->SetDelayLastSr(now - receive_time);
  }
  return true;
}

// Uses up the gathered report blocks. SendCompoundRTCP keeps this from running before the first
// frame, as the extrapolation needs a capture time.
std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildSR(const RtcpContext& ctx) {
  // The RTP timestamp of now, extrapolated from the last media sent.
  uint32_t rtp_rate_khz = 90;
  if (audio_) {
    // The rate registered for the last payload type (static type 0 too),
    // else 16 kHz.
    rtp_rate_khz = 16;
    auto rate = rtp_clock_rates_khz_.find(last_payload_type_);
    if (rate != rtp_clock_rates_khz_.end() && rate->second > 0)
      rtp_rate_khz = static_cast<uint32_t>(rate->second);
  }
  // For video, 50 ms after the last frame the timestamp is 90 * 50 = 4500 ticks further on. The
  // sum wraps modulo 2^32 as RTP timestamps do, and a capture time slightly ahead of now wraps to
  // the matching step back.
  uint32_t rtp_timestamp = timestamp_offset_ + last_rtp_timestamp_ +
                           rtp_rate_khz * static_cast<uint32_t>(ctx.now_ms_ - last_frame_capture_time_ms_);

  auto report = std::make_unique<rtcp::SenderReport>();
  report->SetSenderSsrc(ssrc_);
  report->SetNtp(ctx.now_);
  report->SetRtpTimestamp(rtp_timestamp);
  report->SetPacketCount(ctx.feedback_state_.packets_sent);
  report->SetOctetCount(static_cast<uint32_t>(ctx.feedback_state_.media_bytes_sent));
  for (const auto& block : report_blocks_)
    report->AddReportBlock(block.second);
  // Cleared so that the next report starts empty and does not repeat old blocks.
  report_blocks_.clear();
  return std::move(report);
}

// Takes the same blocks as BuildSR, for an endpoint that is not sending.
std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildRR(const RtcpContext&) {
  auto report = std::make_unique<rtcp::ReceiverReport>();
  report->SetSenderSsrc(ssrc_);
  for (const auto& block : report_blocks_)
    report->AddReportBlock(block.second);
  report_blocks_.clear();
  return std::move(report);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildSDES(const RtcpContext&) {
  // SetCNAME and AddMixedCNAME keep names short enough, so these never fire.
  size_t length_cname = cname_.length();
  RTC_CHECK_LT(length_cname, 256u);
  auto sdes = std::make_unique<rtcp::Sdes>();
  sdes->AddCName(ssrc_, cname_);
  // Our own name goes first, then one for each mixed source.
  for (const auto& it : csrc_cnames_)
    RTC_CHECK(sdes->AddCName(it.first, it.second));
  return std::move(sdes);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildPLI(const RtcpContext&) {
  auto pli = std::make_unique<rtcp::Pli>();
  pli->SetSenderSsrc(ssrc_);
  pli->SetMediaSsrc(remote_ssrc_);
  ++packet_type_counter_.pli_packets;
  return std::move(pli);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildFIR(const RtcpContext&) {
  // Every FIR built gets a new number, because the remote side ignores a repeated number as a
  // retransmission of the same request.
  ++sequence_number_fir_;
  auto fir = std::make_unique<rtcp::Fir>();
  fir->SetSenderSsrc(ssrc_);
  fir->AddRequestTo(remote_ssrc_, sequence_number_fir_);
  ++packet_type_counter_.fir_packets;
  return std::move(fir);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildRPSI(const RtcpContext& ctx) {
  const uint8_t payload_type = ctx.feedback_state_.send_payload_type;
  // Without a payload type for the media being sent the indication would be meaningless, and null
  // ends the whole send.
  if (payload_type == kNoSendPayloadType)
    return nullptr;
  const uint64_t word = ctx.picture_id_;
  auto rpsi = std::make_unique<rtcp::Rpsi>();
  rpsi->SetSenderSsrc(ssrc_);
  rpsi->SetMediaSsrc(remote_ssrc_);
  rpsi->SetPayloadType(payload_type);
  rpsi->SetPictureId(word);
  RTC_LOG(LS_VERBOSE) << "ctx.feedback_state_.send_payload_type=" << static_cast<int>(payload_type);
  // The log splits the low 48 bits: for 5 << 16 | 1 the first bit and the 15 bits are 0, idrnr is
  // 5 and the last 16 bits are 1.
  RTC_LOG(LS_VERBOSE) << "BuildRPSI(), pid_id(rpsi_nat_str)= " << word << ". 1st bit=" << (word >> 47)
                      << ",15bits=" << ((word >> 32) & 0x7fff) << ", 16bits(idrnr)=" << ((word >> 16) & 0xffff)
                      << ", last16bits=" << (word & 0xffff);
  return std::move(rpsi);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildREMB(const RtcpContext&) {
  auto remb = std::make_unique<rtcp::Remb>();
  remb->SetSenderSsrc(ssrc_);
  remb->SetBitrateBps(remb_bitrate_);
  remb->SetSsrcs(remb_ssrcs_);
  return std::move(remb);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildBYE(const RtcpContext&) {
  auto bye = std::make_unique<rtcp::Bye>();
  bye->SetSenderSsrc(ssrc_);
  // The contributing sources leave together with this SSRC, so they are listed in the same BYE.
  bye->SetCsrcs(csrcs_);
  return std::move(bye);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildAPP(const RtcpContext&) {
  auto app = std::make_unique<rtcp::App>();
  app->SetSsrc(ssrc_);
  app->SetSubType(app_sub_type_);
  app->SetName(app_name_);
  app->SetData(app_data_.data(), app_data_.size());
  return std::move(app);
}

// Asks the remote to limit its send rate, unless limits already known make the request pointless.
// The flag is persistent when set by SetTMMBRStatus, so this runs again for each packet.
std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildTMMBR(const RtcpContext& ctx) {
  if (!ctx.feedback_state_.module)
    return nullptr;
  // The bounding set is read with this sender's lock held (sender before receiver).
  bool tmmbr_owner = false;
  std::vector<rtcp::TmmbItem> candidates = ctx.feedback_state_.module->BoundingSet(&tmmbr_owner);
  if (!candidates.empty()) {
    // The request stays pending while the remote already honours it, or
    // while it would not bound the remote; the rest of the compound packet
    // still goes, so reports and NACKs are not held back by it.
    for (const rtcp::TmmbItem& candidate : candidates) {
      // An empty compound packet adds no bytes but is not null, so the loop in SendCompoundRTCP
      // goes on.
      if (candidate.bitrate_bps() == tmmbr_send_bps_ && candidate.packet_overhead() == packet_oh_send_)
        return std::make_unique<rtcp::CompoundPacket>();
    }
    // If we own no entry yet, our request is added to the set on trial. When it does not survive
    // in the resulting bounding set, a tighter limit already covers it.
    if (!tmmbr_owner) {
      candidates.emplace_back(ssrc_, tmmbr_send_bps_, static_cast<uint16_t>(packet_oh_send_));
      std::vector<rtcp::TmmbItem> bounding = TMMBRHelp::FindBoundingSet(candidates);
      if (!TMMBRHelp::IsOwner(bounding, ssrc_))
        return std::make_unique<rtcp::CompoundPacket>();
    }
  }
  if (!tmmbr_send_bps_)
    return nullptr;

  auto tmmbr = std::make_unique<rtcp::Tmmbr>();
  tmmbr->SetSenderSsrc(ssrc_);
  // The item names the remote stream to be limited, while the packet's sender SSRC is ours.
  tmmbr->AddTmmbr(rtcp::TmmbItem(remote_ssrc_, tmmbr_send_bps_, static_cast<uint16_t>(packet_oh_send_)));
  return std::move(tmmbr);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildTMMBN(const RtcpContext&) {
  auto tmmbn = std::make_unique<rtcp::Tmmbn>();
  tmmbn->SetSenderSsrc(ssrc_);
  // Entries with a zero bitrate are left out. A notification without any entry is still sent,
  // which tells the remote that no limit is in force.
  for (const rtcp::TmmbItem& tmmbr : tmmbn_to_send_) {
    if (tmmbr.bitrate_bps() > 0)
      tmmbn->AddTmmbn(tmmbr);
  }
  return std::move(tmmbn);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildNACK(const RtcpContext& ctx) {
  auto nack = std::make_unique<rtcp::Nack>();
  nack->SetSenderSsrc(ssrc_);
  nack->SetMediaSsrc(remote_ssrc_);
  // A null list or a size of 0 or less gives a NACK without ids rather than a failure.
  if (ctx.nack_list_ && ctx.nack_size_ > 0)
    nack->SetPacketIds(ctx.nack_list_, static_cast<size_t>(ctx.nack_size_));
  // The statistics separate all requests from first-time ones, and their totals are copied to the
  // counters that the observer receives.
  for (uint16_t packet_id : nack->packet_ids())
    nack_stats_.ReportRequest(packet_id);
  packet_type_counter_.nack_requests = nack_stats_.requests();
  packet_type_counter_.unique_nack_requests = nack_stats_.unique_requests();
  ++packet_type_counter_.nack_packets;
  return std::move(nack);
}

std::unique_ptr<rtcp::RtcpPacket> RTCPSender::BuildExtendedReports(const RtcpContext& ctx) {
  auto xr = std::make_unique<rtcp::ExtendedReports>();
  xr->SetSenderSsrc(ssrc_);
  // Only an endpoint that is not sending needs this block: it sends no sender reports from which a
  // round trip time could be derived.
  if (!sending_ && xr_send_receiver_reference_time_enabled_) {
    rtcp::Rrtr rrtr;
    rrtr.SetNtp(ctx.now_);
    xr->SetRrtr(rrtr);
  }
  if (ctx.feedback_state_.has_last_xr_rr)
    xr->AddDlrrItem(ctx.feedback_state_.last_xr_rr);
  if (video_bitrate_allocation_) {
    rtcp::TargetBitrate target_bitrate;
    for (uint8_t spatial = 0; spatial < VideoBitrateAllocation::kMaxSpatialLayers; ++spatial) {
      for (uint8_t temporal = 0; temporal < VideoBitrateAllocation::kMaxTemporalStreams; ++temporal) {
        // Layers without bitrate are omitted. The others are sent in kbit/s, rounded down: 250500
        // bit/s becomes 250.
        uint32_t layer_bitrate_bps = video_bitrate_allocation_->GetBitrate(spatial, temporal);
        if (layer_bitrate_bps > 0)
          target_bitrate.AddTargetBitrate(spatial, temporal, layer_bitrate_bps / 1000);
      }
    }
    xr->SetTargetBitrate(target_bitrate);
    // Cleared once built in; otherwise PrepareReport would ask for an extended report with every
    // later report.
    video_bitrate_allocation_.reset();
  }
  if (xr_voip_metric_) {
    rtcp::VoipMetric voip;
    voip.SetMediaSsrc(remote_ssrc_);
    voip.SetVoipMetric(*xr_voip_metric_);
    xr_voip_metric_.reset();
    xr->SetVoipMetric(voip);
  }
  return std::move(xr);
}

void RTCPSender::SetFlag(uint32_t type, bool is_volatile) {
  // The XR blocks travel in one packet and share one flag.
  if (type & kRtcpAnyExtendedReports)
    type = kRtcpAnyExtendedReports;
  // Inserting does not replace a flag of the same type, so one that is persistent stays so when
  // the type is also requested for a single packet.
  report_flags_.insert(ReportFlag(type, is_volatile));
}

void RTCPSender::SetFlags(const std::set<RtcpPacketType>& types, bool is_volatile) {
  for (RtcpPacketType type : types)
    SetFlag(type, is_volatile);
}

bool RTCPSender::IsFlagPresent(uint32_t type) const {
  // The lookup goes by type alone; the false passed here finds volatile and persistent flags
  // alike.
  return report_flags_.find(ReportFlag(type, false)) != report_flags_.end();
}

// Returns whether the flag was there, not whether it was removed: a persistent flag survives
// unless forced is set, and the result is still true.
bool RTCPSender::ConsumeFlag(uint32_t type, bool forced) {
  auto it = report_flags_.find(ReportFlag(type, false));
  if (it == report_flags_.end())
    return false;
  if (it->is_volatile || forced)
    report_flags_.erase(it);
  return true;
}

// Persistent flags do not count, as they ask for nothing that must go out now.
bool RTCPSender::AllVolatileFlagsConsumed() const {
  for (const ReportFlag& flag : report_flags_) {
    if (flag.is_volatile)
      return false;
  }
  return true;
}

}  // namespace webrtc
