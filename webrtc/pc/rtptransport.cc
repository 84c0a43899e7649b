#include "webrtc/pc/rtptransport.h"
#include "webrtc/pc/tracescope.h"

#include <string>

#include <errno.h>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// RFC 5761: with RTCP muxed, a payload-type field in 64..95 marks RTCP.
bool LooksLikeRtcp(const char* data, size_t length) {
  return length >= 2 && (static_cast<uint8_t>(data[1]) & 0x60) == 0x40;
}

}  // namespace

void RtpTransport::SetRtcpMuxEnabled(bool enable) {
  rtcp_mux_enabled_ = enable;
  MaybeSignalReadyToSend();
}

void RtpTransport::SetRtpPacketTransport(
    rtc::PacketTransportInternal* transport) {
  SetPacketTransport(false, transport);
}

void RtpTransport::SetRtcpPacketTransport(
    rtc::PacketTransportInternal* transport) {
  SetPacketTransport(true, transport);
}

void RtpTransport::SetPacketTransport(bool rtcp,
                                      rtc::PacketTransportInternal* transport) {
  rtc::PacketTransportInternal*& current =
      rtcp ? rtcp_packet_transport_ : rtp_packet_transport_;
  if (current == transport)
    return;
  if (current != nullptr) {
    current->SignalReadyToSend.disconnect(this);
    current->SignalReadPacket.disconnect(this);
  }
  if (transport != nullptr) {
    transport->SignalReadyToSend.connect(this, &RtpTransport::OnReadyToSend);
    transport->SignalReadPacket.connect(this, &RtpTransport::OnReadPacket);
  }
  current = transport;
  SetReadyToSend(rtcp, transport != nullptr && transport->writable());
}

RTCError RtpTransport::SetParameters(const RtpTransportParameters& parameters) {
  if (parameters_.rtcp.mux && !parameters.rtcp.mux) {
    RTC_LOG(LS_ERROR) << "Disabling RTCP muxing is not allowed." << " ("
                      << RTCErrorType::INVALID_STATE << ")";
    return RTCError(RTCErrorType::INVALID_STATE,
                    "Disabling RTCP muxing is not allowed.");
  }
  const std::string cname = parameters_.rtcp.cname;
  parameters_ = parameters;
  if (parameters_.rtcp.cname.empty())
    parameters_.rtcp.cname = cname;
  return RTCError();
}

bool RtpTransport::IsWritable(bool rtcp) const {
  rtc::PacketTransportInternal* transport =
      rtcp && !rtcp_mux_enabled_ ? rtcp_packet_transport_
                                 : rtp_packet_transport_;
  return transport != nullptr && transport->writable();
}

bool RtpTransport::SendPacket(bool rtcp, const rtc::CopyOnWriteBuffer* packet,
                              const rtc::PacketOptions& options, int flags) {
  rtc::PacketTransportInternal* transport =
      rtcp && !rtcp_mux_enabled_ ? rtcp_packet_transport_
                                 : rtp_packet_transport_;
  if (transport == nullptr)
    return false;
  const int sent = transport->SendPacket(reinterpret_cast<const char*>(packet->cdata()),
                                         packet->size(),
                                         options, flags);
  if (sent == static_cast<int>(packet->size()))
    return true;
  if (transport->GetError() == ENOTCONN) {
    RTC_LOG(LS_WARNING) << "Got ENOTCONN from transport.";
    SetReadyToSend(transport == rtcp_packet_transport_, false);
  }
  return false;
}

void RtpTransport::OnReadyToSend(rtc::PacketTransportInternal* transport) {
  SetReadyToSend(transport == rtcp_packet_transport_, true);
}

void RtpTransport::OnReadPacket(rtc::PacketTransportInternal* transport,
                                const char* data, size_t length,
                                const rtc::PacketTime& packet_time,
                                int /*flags*/) {
  PC_TRACE_SCOPE("RtpTransport::OnReadPacket");
  const bool rtcp =
      transport == rtcp_packet_transport_ || LooksLikeRtcp(data, length);
  if (!cricket::IsValidRtpRtcpPacketSize(rtcp, length)) {
    uint64_t passed_over = 0;
    if (wrong_size_drops_.Due(&passed_over)) {
      RTC_LOG(LS_ERROR) << "Dropping incoming " << cricket::RtpRtcpName(rtcp)
                        << " packet: wrong size=" << length
                        << (passed_over ? " (" + std::to_string(passed_over) + " more since the last line)"
                                        : std::string());
    }
    return;
  }
  if (!rtcp &&
      !bundle_filter_.DemuxPacket(reinterpret_cast<const uint8_t*>(data),
                                  length)) {
    return;
  }
  rtc::CopyOnWriteBuffer packet(data, length);
  SignalPacketReceived(rtcp, &packet, packet_time);
}

void RtpTransport::SetReadyToSend(bool rtcp, bool ready) {
  (rtcp ? rtcp_ready_to_send_ : rtp_ready_to_send_) = ready;
  MaybeSignalReadyToSend();
}

void RtpTransport::MaybeSignalReadyToSend() {
  const bool ready =
      rtp_ready_to_send_ && (rtcp_ready_to_send_ || rtcp_mux_enabled_);
  if (ready == ready_to_send_)
    return;
  ready_to_send_ = ready;
  SignalReadyToSend(ready);
}

}  // namespace webrtc
