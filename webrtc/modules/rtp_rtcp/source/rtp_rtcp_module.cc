#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// 1500 less 40 for TCP over IPv4.
constexpr size_t kDefaultMaxRtpPacketSize = 1460;
constexpr int64_t kBitrateProcessIntervalMs = 10;
constexpr int64_t kRttProcessIntervalMs = 1000;
constexpr uint32_t kVideoClockRateHz = 90000;
constexpr int64_t kAudioRtcpIntervalMs = 5000;
constexpr int64_t kVideoRtcpIntervalMs = 1000;
constexpr int64_t kRrTimeoutLogIntervalMs = 60000;
constexpr int kVideoFrameKey = 3;

RTPSender::Config SenderConfig(const RtpRtcpModuleConfig& config) {
  RTPSender::Config sender;
  sender.audio = config.audio;
  sender.clock = config.clock;
  sender.outgoing_transport = config.outgoing_transport;
  sender.paced_sender = config.paced_sender;
  sender.transport_sequence_number_allocator = config.transport_sequence_number_allocator;
  sender.transport_feedback_observer = config.transport_feedback_callback;
  sender.loss_based_estimator = config.loss_based_estimator;
  sender.retransmission_rate_limiter = config.retransmission_rate_limiter;
  sender.flags = config.flags;
  sender.audio_red = config.audio_red;
  sender.audio_chain_stats = config.audio_chain_stats;
  sender.video_sender_factory = config.video_sender_factory;
  sender.bitrate_observer = config.send_bitrate_observer;
  sender.frame_count_observer = config.send_frame_count_observer;
  sender.send_side_delay_observer = config.send_side_delay_observer;
  sender.send_packet_observer = config.send_packet_observer;
  sender.overhead_observer = config.overhead_observer;
  sender.event_log = config.event_log;
  return sender;
}

}  // namespace

std::unique_ptr<RtpRtcpModule> RtpRtcpModule::Create(const RtpRtcpModuleConfig& config) {
  RtpRtcpModuleConfig with_clock = config;
  if (with_clock.clock == nullptr) with_clock.clock = Clock::GetRealTimeClock();
  return std::unique_ptr<RtpRtcpModule>(new RtpRtcpModule(with_clock));
}

RtpRtcpModule::RtpRtcpModule(const RtpRtcpModuleConfig& config)
    : clock_(config.clock),
      audio_(config.audio),
      rtp_sender_(config.receiver_only ? nullptr : new RTPSender(SenderConfig(config))),
      rtcp_sender_(config.audio, config.clock, config.receive_statistics,
                   config.rtcp_packet_type_counter_observer, config.outgoing_transport, config.event_log),
      rtcp_receiver_(config.clock, config.receiver_only, config.rtcp_packet_type_counter_observer,
                     config.bandwidth_callback, config.intra_frame_callback,
                     config.transport_feedback_callback, config.bitrate_allocation_observer, this),
      rtt_stats_(config.rtt_stats),
      remote_bitrate_(config.remote_bitrate_estimator),
      last_process_time_(config.clock->TimeInMilliseconds()),
      last_bitrate_process_time_(last_process_time_),
      last_rtt_process_time_(last_process_time_),
      last_rr_timeout_log_ms_(last_process_time_),
      sends_bitrate_statistics_(rtp_sender_ != nullptr && config.send_bitrate_observer != nullptr) {
  if (rtp_sender_) rtcp_sender_.SetTimestampOffset(rtp_sender_->TimestampOffset());
  SetMaxRtpPacketSize(kDefaultMaxRtpPacketSize);
}

RtpRtcpModule::~RtpRtcpModule() = default;

int64_t RtpRtcpModule::TimeUntilNextProcess() {
  // Passes fall on the clock's 10 ms grid, so that a process thread serving
  // several streams wakes once for all of them rather than once for each.
  // A video send stream before its first frame has bitrates of nothing and
  // reports it does not send: it comes in for the RTT only, and its first
  // frame wakes it. An audio call's idle video streams leave their call's
  // process thread to its controller. So does a module that neither sends
  // nor knows a remote source (a channel that only plays in the background):
  // its bitrate statistics stand still and its reports carry no block, so
  // its RTT pass also sends them, at most a second late; starting to send or
  // learning a remote SSRC (or bounding a bitrate) wakes it.
  const bool waits =
      (!audio_ && rtcp_sender_.AwaitsFirstFrame()) || HasNobodyToReportTo();
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (!waits && HasOnlyReportsDue()) {
    // An audio stream and a receive-only one have no bitrate statistics to
    // notify and no bitrate to bound: their passes are their reports and
    // their RTT, a second or more apart. Such a module comes in when the next
    // is due (on the grid, not before it), and anything that brings its
    // report forward wakes it.
    int64_t due = last_rtt_process_time_ + kRttProcessIntervalMs;
    if (const std::optional<int64_t> report_ms = rtcp_sender_.NextReportTimeMs())
      due = std::min(due, *report_ms);
    due = std::max(due, last_process_time_ + kProcessIntervalMs);
    return due + (kProcessIntervalMs - due % kProcessIntervalMs) % kProcessIntervalMs - now_ms;
  }
  const int64_t interval = waits ? kRttProcessIntervalMs : kProcessIntervalMs;
  const int64_t due = last_process_time_ + interval;
  return due - due % kProcessIntervalMs - now_ms;
}

bool RtpRtcpModule::HasOnlyReportsDue() const {
  return (audio_ || rtp_sender_ == nullptr) && !sends_bitrate_statistics_ && !rtcp_sender_.TMMBR();
}

void RtpRtcpModule::WakeIfReportCameForward(std::optional<int64_t> report_before_ms) {
  if (!HasOnlyReportsDue()) return;
  const std::optional<int64_t> report_ms = rtcp_sender_.NextReportTimeMs();
  if (report_ms && (!report_before_ms || *report_ms < *report_before_ms)) waker_.Wake();
}

bool RtpRtcpModule::HasNobodyToReportTo() const {
  return !rtcp_sender_.Sending() && rtcp_receiver_.RemoteSSRC() == 0 && !rtcp_sender_.TMMBR();
}

void RtpRtcpModule::AttachProcessThread(ProcessThread* process_thread, Module* process_module) {
  waker_.Attach(process_thread, process_module);
}

void RtpRtcpModule::Process() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  last_process_time_ = now_ms;
  if (rtp_sender_ && now_ms >= last_bitrate_process_time_ + kBitrateProcessIntervalMs) {
    rtp_sender_->ProcessBitrate();
    last_bitrate_process_time_ = now_ms;
  }
  const bool process_rtt = now_ms >= last_rtt_process_time_ + kRttProcessIntervalMs;
  if (rtcp_sender_.Sending()) {
    if (process_rtt && rtcp_receiver_.LastReceivedReceiverReport() > last_rtt_process_time_) {
      std::vector<RTCPReportBlock> blocks;
      rtcp_receiver_.StatisticsReceived(&blocks);
      int64_t max_rtt = 0;
      for (const RTCPReportBlock& block : blocks) {
        int64_t rtt = 0;
        rtcp_receiver_.RTT(block.sender_ssrc, &rtt, nullptr, nullptr, nullptr);
        max_rtt = std::max(max_rtt, rtt);
      }
      if (max_rtt != 0 && rtt_stats_ != nullptr) rtt_stats_->OnRttUpdate(max_rtt);
    }
    CheckReceiverReportTimeouts();
    UpdateTmmbrTarget();
  } else if (process_rtt && rtt_stats_ != nullptr) {
    int64_t rtt_ms = 0;
    if (rtcp_receiver_.GetAndResetXrRrRtt(&rtt_ms)) rtt_stats_->OnRttUpdate(rtt_ms);
  }
  ProcessRtt(now_ms, process_rtt);
  if (rtcp_sender_.TimeToSendRTCPReport()) rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpReport);
  // Requests that expired leave a new bounding set to announce.
  if (rtcp_sender_.TMMBR() && rtcp_receiver_.UpdateTmmbrTimers()) rtcp_receiver_.NotifyTmmbrUpdated();
}

void RtpRtcpModule::CheckReceiverReportTimeouts() {
  const int64_t interval_ms = audio_ ? kAudioRtcpIntervalMs : kVideoRtcpIntervalMs;
  if (rtcp_receiver_.RtcpRrTimeout(interval_ms)) {
    // Logged once a minute at most, with the time-outs in between.
    const int64_t now_ms = clock_->TimeInMilliseconds();
    if (now_ms - last_rr_timeout_log_ms_ >= kRrTimeoutLogIntervalMs) {
      RTC_LOG(LS_WARNING) << "Process" << ": " << "Timeout: No RTCP RR received."
                          << "NO RTCP CNT" << rr_timeout_count_;
      last_rr_timeout_log_ms_ = now_ms;
      rr_timeout_count_ = 0;
    } else {
      ++rr_timeout_count_;
    }
  } else if (rtcp_receiver_.RtcpRrSequenceNumberTimeout(interval_ms)) {
    RTC_LOG(LS_WARNING) << "Process" << ": "
                        << "Timeout: No increase in RTCP RR extended highest sequence number."
                        << " rtcp_interval " << interval_ms;
  }
}

void RtpRtcpModule::UpdateTmmbrTarget() {
  if (remote_bitrate_ == nullptr || !rtcp_sender_.TMMBR()) return;
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate_bps = 0;
  if (!remote_bitrate_->LatestEstimate(&ssrcs, &bitrate_bps)) return;
  if (!ssrcs.empty()) bitrate_bps /= static_cast<uint32_t>(ssrcs.size());
  rtcp_sender_.SetTargetBitrate(bitrate_bps);
}

void RtpRtcpModule::ProcessRtt(int64_t now_ms, bool process_rtt) {
  if (!process_rtt) return;
  last_rtt_process_time_ = now_ms;
  if (rtt_stats_ == nullptr) return;
  const int64_t rtt_ms = rtt_stats_->LastProcessedRtt();
  if (rtt_ms < 0) return;
  rtc::CritScope lock(&critical_section_rtt_);
  rtt_ms_ = rtt_ms;
}

int32_t RtpRtcpModule::IncomingRtcpPacket(const uint8_t* data, size_t length) {
  return rtcp_receiver_.IncomingPacket(data, length) ? 0 : -1;
}

void RtpRtcpModule::SetRemoteSSRC(uint32_t ssrc) {
  const bool first_source = HasNobodyToReportTo() && ssrc != 0;
  rtcp_sender_.SetRemoteSSRC(ssrc);
  rtcp_receiver_.SetRemoteSSRC(ssrc);
  if (first_source) waker_.Wake();
}

int32_t RtpRtcpModule::SetMaxTransferUnit(size_t size) {
  SetMaxRtpPacketSize(size);
  return 0;
}

void RtpRtcpModule::SetMaxRtpPacketSize(size_t size) {
  rtcp_sender_.SetMaxRtpPacketSize(size);
  if (rtp_sender_) rtp_sender_->SetMaxRtpPacketSize(size);
}

size_t RtpRtcpModule::MaxRtpPacketSize() const {
  return rtp_sender_ ? rtp_sender_->MaxRtpPacketSize() : 0;
}

int32_t RtpRtcpModule::RegisterSendPayload(const std::string& name, int8_t payload_type,
                                           uint32_t frequency, size_t channels, int rate) {
  if (!rtp_sender_) return -1;
  return rtp_sender_->RegisterPayload(name, payload_type, frequency, channels,
                                      rate < 0 ? 0 : static_cast<uint32_t>(rate));
}

int32_t RtpRtcpModule::RegisterSendPayload(const std::string& name, int8_t payload_type) {
  return rtp_sender_ ? rtp_sender_->RegisterPayload(name, payload_type, kVideoClockRateHz, 0, 0) : -1;
}

void RtpRtcpModule::RegisterVideoSendPayload(int payload_type, const char* payload_name) {
  if (!rtp_sender_) return;
  RTC_CHECK_EQ(0, rtp_sender_->RegisterPayload(payload_name, static_cast<int8_t>(payload_type),
                                               kVideoClockRateHz, 0, 0));
}

int32_t RtpRtcpModule::DeRegisterSendPayload(int8_t payload_type) {
  return rtp_sender_ ? rtp_sender_->DeRegisterSendPayload(payload_type) : -1;
}

void RtpRtcpModule::SetRtpClockRate(int8_t payload_type, int frequency_hz) {
  rtcp_sender_.SetRtpClockRate(payload_type, frequency_hz);
}

int32_t RtpRtcpModule::RegisterSendRtpHeaderExtension(RTPExtensionType type, uint8_t id) {
  return rtp_sender_ ? rtp_sender_->RegisterRtpHeaderExtension(type, id) : -1;
}

int32_t RtpRtcpModule::DeregisterSendRtpHeaderExtension(RTPExtensionType type) {
  return rtp_sender_ ? rtp_sender_->DeregisterRtpHeaderExtension(type) : -1;
}

bool RtpRtcpModule::HasBweExtensions() const {
  return rtp_sender_ && (rtp_sender_->IsRtpHeaderExtensionRegistered(kRtpExtensionTransportSequenceNumber) ||
                         rtp_sender_->IsRtpHeaderExtensionRegistered(kRtpExtensionAbsoluteSendTime) ||
                         rtp_sender_->IsRtpHeaderExtensionRegistered(kRtpExtensionTransmissionTimeOffset));
}

uint32_t RtpRtcpModule::StartTimestamp() const { return rtp_sender_ ? rtp_sender_->TimestampOffset() : 0; }

uint16_t RtpRtcpModule::SequenceNumber() const { return rtp_sender_ ? rtp_sender_->SequenceNumber() : 0; }

void RtpRtcpModule::SetRtpState(const RtpStateRecord& state) {
  if (!rtp_sender_) return;
  rtp_sender_->SetRtpState(state);
  rtcp_sender_.SetTimestampOffset(state.start_timestamp);
}

void RtpRtcpModule::SetRtxState(const RtpStateRecord& state) {
  if (rtp_sender_) rtp_sender_->SetRtxRtpState(state);
}

RtpStateRecord RtpRtcpModule::GetRtpState() const {
  return rtp_sender_ ? rtp_sender_->GetRtpState() : RtpStateRecord();
}

RtpStateRecord RtpRtcpModule::GetRtxState() const {
  return rtp_sender_ ? rtp_sender_->GetRtxRtpState() : RtpStateRecord();
}

void RtpRtcpModule::SetCsrcs(const std::vector<uint32_t>& csrcs) {
  rtcp_sender_.SetCsrcs(csrcs);
  if (rtp_sender_) rtp_sender_->SetCsrcs(csrcs);
}

int RtpRtcpModule::RtxSendStatus() const { return rtp_sender_ ? rtp_sender_->RtxStatus() : 0; }

std::optional<uint32_t> RtpRtcpModule::FlexfecSsrc() const {
  return rtp_sender_ ? rtp_sender_->FlexfecSsrc() : std::nullopt;
}

uint32_t RtpRtcpModule::SSRC() const { return rtcp_sender_.SSRC(); }

void RtpRtcpModule::SetSSRC(uint32_t ssrc) {
  if (rtp_sender_) rtp_sender_->SetSSRC(ssrc);
  const std::optional<int64_t> report_before_ms = rtcp_sender_.NextReportTimeMs();
  rtcp_sender_.SetSSRC(ssrc);
  WakeIfReportCameForward(report_before_ms);
  SetRtcpReceiverSsrcs(ssrc);
}

void RtpRtcpModule::SetStartTimestamp(uint32_t timestamp) {
  rtcp_sender_.SetTimestampOffset(timestamp);
  if (rtp_sender_) rtp_sender_->SetTimestampOffset(timestamp);
}

void RtpRtcpModule::SetSequenceNumber(uint16_t sequence_number) {
  if (rtp_sender_) rtp_sender_->SetSequenceNumber(sequence_number);
}

void RtpRtcpModule::SetRtxSendStatus(int mode) {
  if (!rtp_sender_) return;
  rtp_sender_->SetRtxStatus(mode);
  SetRtcpReceiverSsrcs(rtp_sender_->SSRC());
}

void RtpRtcpModule::SetRtxSsrc(uint32_t ssrc) {
  if (rtp_sender_) rtp_sender_->SetRtxSsrc(ssrc);
}

void RtpRtcpModule::SetRtxSendPayloadType(int payload_type, int associated_payload_type) {
  if (rtp_sender_) rtp_sender_->SetRtxPayloadType(payload_type, associated_payload_type);
}

void RtpRtcpModule::SetRtcpReceiverSsrcs(uint32_t main_ssrc) {
  std::set<uint32_t> ssrcs = {main_ssrc};
  if (rtp_sender_ && rtp_sender_->RtxStatus() != 0) ssrcs.insert(rtp_sender_->RtxSsrc());
  rtcp_receiver_.SetSsrcs(main_ssrc, ssrcs);
}

int32_t RtpRtcpModule::SetSendingStatus(bool sending) {
  if (rtcp_sender_.Sending() == sending) return 0;
  const bool waited = HasNobodyToReportTo();
  if (rtcp_sender_.SetSendingStatus(GetFeedbackState(), sending) != 0) {
    RTC_LOG(LS_WARNING) << "Failed to send RTCP BYE";
  }
  if (sending && rtp_sender_) SetRtcpReceiverSsrcs(rtp_sender_->SSRC());
  if (sending && waited) waker_.Wake();
  return 0;
}

bool RtpRtcpModule::Sending() const { return rtcp_sender_.Sending(); }

void RtpRtcpModule::SetSendingMediaStatus(bool sending) {
  if (rtp_sender_) rtp_sender_->SetSendingMediaStatus(sending);
}

bool RtpRtcpModule::SendingMedia() const { return rtp_sender_ && rtp_sender_->SendingMedia(); }

void RtpRtcpModule::BitrateSent(uint32_t* total_rate, uint32_t* video_rate, uint32_t* fec_rate,
                                uint32_t* nack_rate) const {
  if (total_rate != nullptr) *total_rate = rtp_sender_ ? rtp_sender_->BitrateSent() : 0;
  if (video_rate != nullptr) *video_rate = rtp_sender_ ? rtp_sender_->VideoBitrateSent() : 0;
  if (fec_rate != nullptr) *fec_rate = rtp_sender_ ? rtp_sender_->FecOverheadRate() : 0;
  if (nack_rate != nullptr) *nack_rate = rtp_sender_ ? rtp_sender_->NackOverheadRate() : 0;
}

bool RtpRtcpModule::SendOutgoingData(int frame_type, int8_t payload_type, uint32_t timestamp,
                                     int64_t capture_time_ms, const uint8_t* payload, size_t size,
                                     const RTPFragmentationHeader* fragmentation,
                                     const RTPVideoHeader* video_header, uint32_t* transport_frame_id_out) {
  if (!rtp_sender_) return false;
  const bool first_frame = !audio_ && rtcp_sender_.AwaitsFirstFrame();
  rtcp_sender_.SetLastRtpTime(timestamp, capture_time_ms, payload_type);
  if (rtcp_sender_.TimeToSendRTCPReport(frame_type == kVideoFrameKey)) {
    rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpReport);
  }
  const bool sent = rtp_sender_->SendOutgoingData(frame_type, payload_type, timestamp, capture_time_ms,
                                                  payload, size, fragmentation, video_header,
                                                  transport_frame_id_out);
  // Back on the 10 ms passes from now, not from the next RTT pass.
  if (first_frame) waker_.Wake();
  return sent;
}

bool RtpRtcpModule::TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number,
                                     int64_t capture_time_ms, bool retransmission,
                                     const PacedPacketInfo& pacing_info) {
  if (!rtp_sender_) return true;
  return rtp_sender_->TimeToSendPacket(ssrc, sequence_number, capture_time_ms, retransmission,
                                       pacing_info);
}

size_t RtpRtcpModule::TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) {
  return rtp_sender_ ? rtp_sender_->TimeToSendPadding(bytes, pacing_info) : 0;
}

void RtpRtcpModule::RegisterSendChannelRtpStatisticsCallback(StreamDataCountersCallback* callback) {
  if (rtp_sender_) rtp_sender_->RegisterRtpStatisticsCallback(callback);
}

StreamDataCountersCallback* RtpRtcpModule::GetSendChannelRtpStatisticsCallback() const {
  return rtp_sender_ ? rtp_sender_->GetRtpStatisticsCallback() : nullptr;
}

RtcpMode RtpRtcpModule::RTCP() const { return rtcp_sender_.Status(); }

void RtpRtcpModule::SetRTCPStatus(RtcpMode mode) {
  const std::optional<int64_t> report_before_ms = rtcp_sender_.NextReportTimeMs();
  rtcp_sender_.SetRTCPStatus(mode);
  WakeIfReportCameForward(report_before_ms);
}

int32_t RtpRtcpModule::SetCNAME(const char* cname) {
  return cname == nullptr ? -1 : rtcp_sender_.SetCNAME(cname);
}

int32_t RtpRtcpModule::RemoteCNAME(uint32_t remote_ssrc, char cname[RTCPReceiver::kCnameSize]) const {
  return rtcp_receiver_.CNAME(remote_ssrc, cname);
}

int32_t RtpRtcpModule::AddMixedCNAME(uint32_t ssrc, const char* cname) {
  return rtcp_sender_.AddMixedCNAME(ssrc, cname);
}

int32_t RtpRtcpModule::RemoveMixedCNAME(uint32_t ssrc) { return rtcp_sender_.RemoveMixedCNAME(ssrc); }

int32_t RtpRtcpModule::RemoteNTP(uint32_t* received_ntp_secs, uint32_t* received_ntp_frac,
                                 uint32_t* rtcp_arrival_time_secs, uint32_t* rtcp_arrival_time_frac,
                                 uint32_t* rtcp_timestamp) const {
  return rtcp_receiver_.NTP(received_ntp_secs, received_ntp_frac, rtcp_arrival_time_secs,
                            rtcp_arrival_time_frac, rtcp_timestamp)
             ? 0
             : -1;
}

int32_t RtpRtcpModule::RTT(uint32_t remote_ssrc, int64_t* rtt, int64_t* avg_rtt,
                           int64_t* min_rtt, int64_t* max_rtt) const {
  // Without a report block from `remote_ssrc` the receiver leaves it as is.
  if (rtt != nullptr) *rtt = 0;
  const int32_t result = rtcp_receiver_.RTT(remote_ssrc, rtt, avg_rtt, min_rtt, max_rtt);
  if (rtt != nullptr && *rtt == 0) {
    rtc::CritScope lock(&critical_section_rtt_);
    *rtt = rtt_ms_;
  }
  return result;
}

int32_t RtpRtcpModule::SendRTCP(RtcpPacketType packet_type) {
  return rtcp_sender_.SendRTCP(GetFeedbackState(), packet_type);
}

int32_t RtpRtcpModule::SendCompoundRTCP(const std::set<RtcpPacketType>& packet_types) {
  return rtcp_sender_.SendCompoundRTCP(GetFeedbackState(), packet_types);
}

int32_t RtpRtcpModule::SendRTCPReferencePictureSelection(uint64_t picture_id) {
  return rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpRpsi, 0, nullptr, picture_id);
}

void* RtpRtcpModule::GetOpaquePointer() const { return opaque_pointer_.load(); }

void RtpRtcpModule::SetOpaquePointer(void* pointer) { opaque_pointer_ = pointer; }

int32_t RtpRtcpModule::DataCountersRTP(size_t* bytes_sent, uint32_t* packets_sent) const {
  return DataCountersRTPDetailed(bytes_sent, nullptr, nullptr, packets_sent);
}

int32_t RtpRtcpModule::DataCountersRTPDetailed(size_t* bytes_sent, size_t* bytes_without_padding,
                                               size_t* padding_bytes, uint32_t* packets_sent) const {
  StreamDataCounters rtp, rtx;
  GetSendStreamDataCounters(&rtp, &rtx);
  const RtpPacketCounter& media = rtp.transmitted;
  const RtpPacketCounter& repair = rtx.transmitted;
  const size_t without_padding =
      media.header_bytes + media.payload_bytes + repair.header_bytes + repair.payload_bytes;
  const size_t padding = media.padding_bytes + repair.padding_bytes;
  if (bytes_sent != nullptr) *bytes_sent = without_padding + padding;
  if (bytes_without_padding != nullptr) *bytes_without_padding = without_padding;
  if (padding_bytes != nullptr) *padding_bytes = padding;
  if (packets_sent != nullptr) *packets_sent = media.packets + repair.packets;
  return 0;
}

int32_t RtpRtcpModule::RemoteRTCPStat(RTCPSenderInfo* sender_info) const {
  return rtcp_receiver_.SenderInfoReceived(sender_info);
}

int32_t RtpRtcpModule::RemoteRTCPStat(std::vector<RTCPReportBlock>* report_blocks) const {
  return rtcp_receiver_.StatisticsReceived(report_blocks);
}

int32_t RtpRtcpModule::SetRTCPApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data,
                                                      uint16_t length) {
  return rtcp_sender_.SetApplicationSpecificData(sub_type, name, data, length);
}

int32_t RtpRtcpModule::SetRTCPVoIPMetrics(const RTCPVoIPMetric* metric) {
  return rtcp_sender_.SetRTCPVoIPMetrics(metric);
}

void RtpRtcpModule::SetRtcpXrRrtrStatus(bool enable) {
  rtcp_receiver_.SetRtcpXrRrtrStatus(enable);
  rtcp_sender_.SendRtcpXrReceiverReferenceTime(enable);
}

bool RtpRtcpModule::RtcpXrRrtrStatus() const { return rtcp_sender_.RtcpXrReceiverReferenceTime(); }

bool RtpRtcpModule::REMB() const { return rtcp_sender_.REMB(); }

void RtpRtcpModule::SetREMBStatus(bool enable) { rtcp_sender_.SetREMBStatus(enable); }

void RtpRtcpModule::SetREMBData(uint32_t bitrate_bps, const std::vector<uint32_t>& ssrcs) {
  const std::optional<int64_t> report_before_ms = rtcp_sender_.NextReportTimeMs();
  rtcp_sender_.SetREMBData(bitrate_bps, ssrcs);
  WakeIfReportCameForward(report_before_ms);
}

bool RtpRtcpModule::TMMBR() const { return rtcp_sender_.TMMBR(); }

void RtpRtcpModule::SetTMMBRStatus(bool enable) {
  const bool waited = HasNobodyToReportTo() || HasOnlyReportsDue();
  rtcp_sender_.SetTMMBRStatus(enable);
  if (enable && waited) waker_.Wake();
}

int RtpRtcpModule::SelectiveRetransmissions() const {
  return rtp_sender_ ? rtp_sender_->SelectiveRetransmissions() : -1;
}

int RtpRtcpModule::SetSelectiveRetransmissions(uint8_t settings) {
  return rtp_sender_ ? rtp_sender_->SetSelectiveRetransmissions(settings) : -1;
}

void RtpRtcpModule::RegisterRtcpStatisticsCallback(RtcpStatisticsCallback* callback) {
  rtcp_receiver_.RegisterRtcpStatisticsCallback(callback);
}

RtcpStatisticsCallback* RtpRtcpModule::GetRtcpStatisticsCallback() {
  return rtcp_receiver_.GetRtcpStatisticsCallback();
}

bool RtpRtcpModule::SendFeedbackPacket(const rtcp::TransportFeedback& packet) {
  return rtcp_sender_.SendFeedbackPacket(packet);
}

void RtpRtcpModule::SetVideoBitrateAllocation(const VideoBitrateAllocation& allocation) {
  rtcp_sender_.SetVideoBitrateAllocation(allocation);
}

int32_t RtpRtcpModule::SendNACK(const uint16_t* nack_list, uint16_t size) {
  if (size == 0) return -1;  // Nothing to ask for.
  for (uint16_t i = 0; i < size; ++i) receive_loss_stats_.AddLostPacket(nack_list[i]);
  const uint16_t count = std::min<uint16_t>(size, kMaxNackListSize);
  RTC_LOG(LS_VERBOSE) << "audio_SendNACK start_sn " << nack_list[0] << " end_sn "
                      << nack_list[count - 1] << " size " << count;
  return rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpNack, count, nack_list);
}

void RtpRtcpModule::SendNack(const std::vector<uint16_t>& sequence_numbers) {
  rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpNack, static_cast<int32_t>(sequence_numbers.size()),
                        sequence_numbers.data());
}

void RtpRtcpModule::SetStorePacketsStatus(bool enable, uint16_t number_to_store) {
  if (rtp_sender_) rtp_sender_->SetStorePacketsStatus(enable, number_to_store);
}

bool RtpRtcpModule::StorePackets() const { return rtp_sender_ && rtp_sender_->StorePackets(); }

void RtpRtcpModule::GetRtcpPacketLossStats(bool outgoing, uint32_t ssrc,
                                           RtcpPacketLossStats* stats) const {
  const PacketLossStats* source = nullptr;
  if (outgoing && rtp_sender_ && rtp_sender_->SSRC() == ssrc) source = &send_loss_stats_;
  if (!outgoing && rtcp_receiver_.RemoteSSRC() == ssrc) source = &receive_loss_stats_;
  if (source == nullptr) return;
  stats->single_packet_loss_count = source->GetSingleLossCount();
  stats->multiple_packet_loss_event_count = source->GetMultipleLossEventCount();
  stats->multiple_packet_loss_packet_count = source->GetMultipleLossPacketCount();
}

void RtpRtcpModule::GetSendStreamDataCounters(StreamDataCounters* rtp,
                                              StreamDataCounters* rtx) const {
  if (rtp_sender_) rtp_sender_->GetDataCounters(rtp, rtx);
}

int32_t RtpRtcpModule::SetAudioPacketSize(int /*packet_size_samples*/) { return audio_ ? 0 : -1; }

int32_t RtpRtcpModule::SendTelephoneEventOutband(uint8_t key, uint16_t time_ms, uint8_t level) {
  return rtp_sender_ ? rtp_sender_->SendTelephoneEvent(key, time_ms, level) : -1;
}

int32_t RtpRtcpModule::SetAudioLevel(uint8_t level_dbov) {
  return rtp_sender_ ? rtp_sender_->SetAudioLevel(level_dbov) : -1;
}

int32_t RtpRtcpModule::SetAudioRankingLevel(uint8_t level, float score) {
  return rtp_sender_ ? rtp_sender_->SetAudioRankingLevel(level, score) : -1;
}

void RtpRtcpModule::SetUlpfecConfig(int red_payload_type, int ulpfec_payload_type) {
  if (rtp_sender_) rtp_sender_->SetUlpfecConfig(red_payload_type, ulpfec_payload_type);
}

void RtpRtcpModule::SetRsfecConfig(int red_payload_type, int rsfec_payload_type) {
  if (rtp_sender_) rtp_sender_->SetRsfecConfig(red_payload_type, rsfec_payload_type);
}

bool RtpRtcpModule::SetFecParameters(const FecProtectionParams& delta_params,
                                     const FecProtectionParams& key_params) {
  return rtp_sender_ && rtp_sender_->SetFecParameters(delta_params, key_params);
}

int32_t RtpRtcpModule::SetKeyFrameRequestMethod(int method) {
  key_frame_req_method_ = method;
  return 0;
}

int32_t RtpRtcpModule::RequestKeyFrame() {
  switch (key_frame_req_method_.load()) {
    case kKeyFrameRequestPli: return SendRTCP(kRtcpPli);
    case kKeyFrameRequestFir: return SendRTCP(kRtcpFir);
    default: return -1;
  }
}

void RtpRtcpModule::SetTmmbn(std::vector<rtcp::TmmbItem> bounding_set) {
  rtcp_sender_.SetTmmbn(std::move(bounding_set));
}

void RtpRtcpModule::OnRequestSendReport() { SendRTCP(kRtcpSr); }

bool RtpRtcpModule::NackResponseTimedOut() {
  return rtp_sender_ && rtp_sender_->NackResponseTimedOut();
}

void RtpRtcpModule::OnReceivedNack(const std::vector<uint16_t>& nack_sequence_numbers) {
  if (!rtp_sender_) return;
  for (uint16_t number : nack_sequence_numbers) send_loss_stats_.AddLostPacket(number);
  if (!rtp_sender_->StorePackets() || nack_sequence_numbers.empty()) return;
  int64_t rtt = 0;
  {
    rtc::CritScope lock(&critical_section_rtt_);
    rtt = rtt_ms_;
  }
  if (rtt == 0) rtcp_receiver_.RTT(rtcp_receiver_.RemoteSSRC(), nullptr, &rtt, nullptr, nullptr);
  rtp_sender_->OnReceivedNACK(nack_sequence_numbers, rtt);
}

void RtpRtcpModule::OnReceivedRtcpReportBlocks(const ReportBlockList& report_blocks) {
  if (rtp_sender_) rtp_sender_->OnReceivedRtcpReportBlocks(report_blocks);
}

std::vector<rtcp::TmmbItem> RtpRtcpModule::BoundingSet(bool* tmmbr_owner) {
  return rtcp_receiver_.BoundingSet(tmmbr_owner);
}

RTCPSender::FeedbackState RtpRtcpModule::GetFeedbackState() {
  RTCPSender::FeedbackState state;
  state.module = this;
  if (rtp_sender_) {
    const int8_t payload_type = rtp_sender_->SendPayloadType();
    state.send_payload_type =
        payload_type < 0 ? RTCPSender::kNoSendPayloadType : static_cast<uint8_t>(payload_type);
    StreamDataCounters rtp, rtx;
    rtp_sender_->GetDataCounters(&rtp, &rtx);
    state.packets_sent = rtp.transmitted.packets + rtx.transmitted.packets;
    state.media_bytes_sent = rtp.transmitted.payload_bytes + rtx.transmitted.payload_bytes;
    state.send_bitrate = rtp_sender_->BitrateSent();
  }
  uint32_t received_ntp_secs = 0;
  uint32_t received_ntp_frac = 0;
  state.remote_sr = 0;
  if (rtcp_receiver_.NTP(&received_ntp_secs, &received_ntp_frac, &state.last_rr_ntp_secs,
                         &state.last_rr_ntp_frac, nullptr)) {
    state.remote_sr = ((received_ntp_secs & 0x0000FFFF) << 16) + ((received_ntp_frac & 0xFFFF0000) >> 16);
  }
  state.has_last_xr_rr = rtcp_receiver_.LastReceivedXrReferenceTimeInfo(&state.last_xr_rr);
  return state;
}

}  // namespace webrtc
