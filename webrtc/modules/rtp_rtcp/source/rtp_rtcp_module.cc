#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// 1500 less 40 for TCP over IPv4.
constexpr size_t kDefaultMaxRtpPacketSize = 1460;
constexpr int64_t kRttProcessIntervalMs = 1000;
constexpr int64_t kAudioRtcpIntervalMs = 5000;
constexpr int64_t kVideoRtcpIntervalMs = 1000;
constexpr int64_t kRrTimeoutLogIntervalMs = 60000;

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
                   config.rtcp_packet_type_counter_observer, config.outgoing_transport),
      rtcp_receiver_(config.clock, config.receiver_only, config.rtcp_packet_type_counter_observer,
                     config.bandwidth_callback, config.intra_frame_callback,
                     config.transport_feedback_callback, config.bitrate_allocation_observer, this),
      rtt_stats_(config.rtt_stats),
      last_process_time_(config.clock->TimeInMilliseconds()),
      last_rtt_process_time_(last_process_time_),
      last_rr_timeout_log_ms_(last_process_time_) {
  if (rtp_sender_) rtcp_sender_.SetTimestampOffset(rtp_sender_->TimestampOffset());
  SetMaxRtpPacketSize(kDefaultMaxRtpPacketSize);
}

RtpRtcpModule::~RtpRtcpModule() = default;

int64_t RtpRtcpModule::TimeUntilNextProcess() {
  return last_process_time_ + kProcessIntervalMs - clock_->TimeInMilliseconds();
}

void RtpRtcpModule::Process() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  last_process_time_ = now_ms;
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
  } else if (process_rtt && rtt_stats_ != nullptr) {
    int64_t rtt_ms = 0;
    if (rtcp_receiver_.GetAndResetXrRrRtt(&rtt_ms)) rtt_stats_->OnRttUpdate(rtt_ms);
  }
  ProcessRtt(now_ms, process_rtt);
  if (rtcp_sender_.TimeToSendRTCPReport()) rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpReport);
  // The receiver sends the new bounding set itself when its timers drop one.
  if (rtcp_sender_.TMMBR()) rtcp_receiver_.UpdateTmmbrTimers();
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
  rtcp_sender_.SetRemoteSSRC(ssrc);
  rtcp_receiver_.SetRemoteSSRC(ssrc);
}

void RtpRtcpModule::SetMaxRtpPacketSize(size_t size) {
  rtcp_sender_.SetMaxRtpPacketSize(size);
  if (rtp_sender_) rtp_sender_->SetMaxRtpPacketSize(size);
}

int32_t RtpRtcpModule::RegisterSendPayload(const std::string& name, int8_t payload_type,
                                           uint32_t frequency, size_t channels, int rate) {
  if (!rtp_sender_) return -1;
  return rtp_sender_->RegisterPayload(name, payload_type, frequency, channels,
                                      rate < 0 ? 0 : static_cast<uint32_t>(rate));
}

void RtpRtcpModule::SetRtpClockRate(int8_t payload_type, int frequency_hz) {
  rtcp_sender_.SetRtpClockRate(payload_type, frequency_hz);
}

int32_t RtpRtcpModule::RegisterSendRtpHeaderExtension(RTPExtensionType type, uint8_t id) {
  return rtp_sender_ ? rtp_sender_->RegisterRtpHeaderExtension(type, id) : -1;
}

uint32_t RtpRtcpModule::SSRC() const { return rtcp_sender_.SSRC(); }

void RtpRtcpModule::SetSSRC(uint32_t ssrc) {
  if (rtp_sender_) rtp_sender_->SetSSRC(ssrc);
  rtcp_sender_.SetSSRC(ssrc);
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
  if (rtcp_sender_.SetSendingStatus(GetFeedbackState(), sending) != 0) {
    RTC_LOG(LS_WARNING) << "Failed to send RTCP BYE";
  }
  if (sending && rtp_sender_) SetRtcpReceiverSsrcs(rtp_sender_->SSRC());
  return 0;
}

bool RtpRtcpModule::Sending() const { return rtcp_sender_.Sending(); }

void RtpRtcpModule::SetSendingMediaStatus(bool sending) {
  if (rtp_sender_) rtp_sender_->SetSendingMediaStatus(sending);
}

bool RtpRtcpModule::SendingMedia() const { return rtp_sender_ && rtp_sender_->SendingMedia(); }

bool RtpRtcpModule::SendOutgoingData(int frame_type, int8_t payload_type, uint32_t timestamp,
                                     int64_t capture_time_ms, const uint8_t* payload, size_t size,
                                     uint32_t* transport_frame_id_out) {
  if (!rtp_sender_) return false;
  rtcp_sender_.SetLastRtpTime(timestamp, capture_time_ms, payload_type);
  if (rtcp_sender_.TimeToSendRTCPReport(false)) {
    rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpReport);
  }
  return rtp_sender_->SendOutgoingData(frame_type, payload_type, timestamp, capture_time_ms,
                                       payload, size, transport_frame_id_out);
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

void RtpRtcpModule::SetRTCPStatus(RtcpMode mode) { rtcp_sender_.SetRTCPStatus(mode); }

int32_t RtpRtcpModule::SetCNAME(const char* cname) {
  return cname == nullptr ? -1 : rtcp_sender_.SetCNAME(cname);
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
