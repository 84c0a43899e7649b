#include "webrtc/call/flexfec_receive_stream_impl.h"

#include <sstream>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

namespace {

constexpr char kUseless[] = "This FlexfecReceiveStream will therefore be useless.";

std::unique_ptr<FlexfecReceiver> MaybeCreateFlexfecReceiver(
    const FlexfecReceiveConfig& config, RecoveredPacketReceiver* recovered_packet_receiver) {
  if (config.payload_type < 0) {
    RTC_LOG(LS_WARNING) << "Invalid FlexFEC payload type given. " << kUseless;
    return nullptr;
  }
  if (config.remote_ssrc == 0) {
    RTC_LOG(LS_WARNING) << "Invalid FlexFEC SSRC given. " << kUseless;
    return nullptr;
  }
  if (config.protected_media_ssrcs.empty()) {
    RTC_LOG(LS_WARNING) << "No protected media SSRC supplied. " << kUseless;
    return nullptr;
  }
  if (config.protected_media_ssrcs.size() > 1) {
    RTC_LOG(LS_WARNING)
        << "The supplied FlexfecConfig contained multiple protected media streams, but our "
           "implementation currently only supports protecting a single media stream. To avoid "
           "confusion, disabling FlexFEC completely.";
    return nullptr;
  }
  return std::unique_ptr<FlexfecReceiver>(new FlexfecReceiver(
      config.remote_ssrc, config.protected_media_ssrcs[0], recovered_packet_receiver));
}

RtpRtcpModuleConfig ModuleConfig(RtpReceiveStatistics* statistics, Transport* rtcp_transport,
                                 RtcpRttStats* rtt_stats) {
  RtpRtcpModuleConfig config;
  config.audio = false;
  config.receiver_only = true;
  config.clock = Clock::GetRealTimeClock();
  config.receive_statistics = statistics;
  config.outgoing_transport = rtcp_transport;
  config.rtt_stats = rtt_stats;
  return config;
}

}  // namespace

std::string FlexfecReceiveConfig::ToString() const {
  std::ostringstream ss;
  ss << "{payload_type: " << payload_type << ", remote_ssrc: " << remote_ssrc
     << ", local_ssrc: " << local_ssrc << ", protected_media_ssrcs: [";
  for (size_t i = 0; i < protected_media_ssrcs.size(); ++i)
    ss << (i > 0 ? ", " : "") << protected_media_ssrcs[i];
  ss << "], transport_cc: " << (transport_cc ? "on" : "off") << ", rtp_header_extensions: [";
  for (size_t i = 0; i < rtp_header_extensions.size(); ++i)
    ss << (i > 0 ? ", " : "") << rtp_header_extensions[i].ToString();
  ss << "]}";
  return ss.str();
}

bool FlexfecReceiveConfig::IsUsable() const {
  return payload_type >= 0 && remote_ssrc != 0 && protected_media_ssrcs.size() == 1;
}

FlexfecReceiveStreamImpl::FlexfecReceiveStreamImpl(
    RtpReceiverController* receiver_controller, const FlexfecReceiveConfig& config,
    RecoveredPacketReceiver* recovered_packet_receiver, RtcpRttStats* rtt_stats,
    ProcessThread* process_thread)
    : config_(config),
      receiver_(MaybeCreateFlexfecReceiver(config_, recovered_packet_receiver)),
      rtp_receive_statistics_(RtpReceiveStatistics::Create(Clock::GetRealTimeClock())),
      rtp_rtcp_(RtpRtcpModule::Create(ModuleConfig(rtp_receive_statistics_.get(),
                                                   config_.rtcp_send_transport, rtt_stats))),
      module_process_(rtp_rtcp_.get()),
      process_thread_(process_thread) {
  RTC_LOG(LS_INFO) << "FlexfecReceiveStreamImpl: " << config_.ToString();
  rtp_rtcp_->SetRTCPStatus(config_.rtcp_mode);
  rtp_rtcp_->SetSSRC(config_.local_ssrc);
  process_thread_->RegisterModule(&module_process_, RTC_FROM_HERE);
  rtp_stream_receiver_ = receiver_controller->CreateReceiver(config_.remote_ssrc, this);
  for (uint32_t ssrc : config_.protected_media_ssrcs) receiver_controller->AddSink(ssrc, this);
}

FlexfecReceiveStreamImpl::~FlexfecReceiveStreamImpl() {
  RTC_LOG(LS_INFO) << "~FlexfecReceiveStreamImpl: " << config_.ToString();
  Stop();
  process_thread_->DeRegisterModule(&module_process_);
  rtp_stream_receiver_.reset();
}

void FlexfecReceiveStreamImpl::OnRtpPacket(const rtp::ReceivedPacket& packet) {
  {
    rtc::CritScope lock(&crit_);
    if (!started_) return;
  }
  if (!receiver_) return;
  receiver_->OnRtpPacket(packet);
  if (packet.Ssrc() == config_.remote_ssrc) {
    RtpHeaderInfo header;
    packet.GetHeader(&header);
    rtp_receive_statistics_->IncomingPacket(header, packet.Size(), false);
  }
}

void FlexfecReceiveStreamImpl::Start() {
  rtc::CritScope lock(&crit_);
  started_ = true;
}

void FlexfecReceiveStreamImpl::Stop() {
  rtc::CritScope lock(&crit_);
  started_ = false;
}

}  // namespace webrtc
