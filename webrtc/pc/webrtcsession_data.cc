// The data transport that data channels use: the RTP data channel, or an
// SCTP transport when the session was given a factory for one. The SCTP
// transport lives on the network thread; its events are posted to the
// signalling thread through an invoker that discards what is still queued
// when the transport goes.

#include "webrtc/pc/webrtcsession.h"

#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/rtpdatachannel.h"
#include "webrtc/pc/sctputils.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int kComponentRtp = 1;

// The SCTP port of the first data content's SCTP codec; -1 without one.
int GetSctpPort(const cricket::SessionDescription* desc) {
  const cricket::DataContentDescription* data =
      cricket::GetFirstDataContentDescription(desc);
  if (!data)
    return -1;
  const cricket::DataCodec sctp(cricket::kGoogleSctpDataCodecPlType,
                                cricket::kGoogleSctpDataCodecName);
  for (const cricket::DataCodec& codec : data->codecs()) {
    int port = -1;
    if (codec.Matches(sctp) && codec.GetParam(cricket::kCodecParamPort, &port))
      return port;
  }
  return -1;
}

}  // namespace

bool WebRtcSession::SendData(const cricket::SendDataParams& params,
                             const rtc::CopyOnWriteBuffer& payload,
                             cricket::SendDataResult* result) {
  if (rtp_data_channel_)
    return rtp_data_channel_->SendData(params, payload, result);
  if (sctp_transport_) {
    return network_thread_->Invoke<bool>(
        RTC_FROM_HERE_WITH_FUNCTION("SendData"), [&] {
          return sctp_transport_->SendData(params, payload, result);
        });
  }
  RTC_LOG(LS_ERROR) << "SendData called when rtp_data_channel_ "
                    << "and sctp_transport_ are NULL.";
  return false;
}

bool WebRtcSession::ConnectDataChannel(DataChannel* webrtc_data_channel) {
  if (rtp_data_channel_) {
    rtp_data_channel_->SignalReadyToSendData.connect(
        webrtc_data_channel, &DataChannel::OnChannelReady);
    rtp_data_channel_->SignalDataReceived.connect(webrtc_data_channel,
                                                  &DataChannel::OnDataReceived);
    return true;
  }
  if (sctp_transport_) {
    SignalSctpReadyToSendData.connect(webrtc_data_channel,
                                      &DataChannel::OnChannelReady);
    SignalSctpDataReceived.connect(webrtc_data_channel,
                                   &DataChannel::OnDataReceived);
    SignalSctpStreamClosedRemotely.connect(
        webrtc_data_channel, &DataChannel::OnStreamClosedRemotely);
    return true;
  }
  // No transport yet: the data channel learns it from the false.
  return false;
}

void WebRtcSession::DisconnectDataChannel(DataChannel* webrtc_data_channel) {
  if (rtp_data_channel_) {
    rtp_data_channel_->SignalReadyToSendData.disconnect(webrtc_data_channel);
    rtp_data_channel_->SignalDataReceived.disconnect(webrtc_data_channel);
    return;
  }
  if (sctp_transport_) {
    SignalSctpReadyToSendData.disconnect(webrtc_data_channel);
    SignalSctpDataReceived.disconnect(webrtc_data_channel);
    SignalSctpStreamClosedRemotely.disconnect(webrtc_data_channel);
    return;
  }
  RTC_LOG(LS_ERROR) << "DisconnectDataChannel called when rtp_data_channel_ "
                       "and sctp_transport_ are NULL.";
}

void WebRtcSession::AddSctpDataStream(int sid) {
  if (!sctp_transport_) {
    RTC_LOG(LS_ERROR) << "AddSctpDataStream called when sctp_transport_ is "
                         "NULL.";
    return;
  }
  network_thread_->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("AddSctpDataStream"),
      [this, sid] { sctp_transport_->OpenStream(sid); });
}

void WebRtcSession::RemoveSctpDataStream(int sid) {
  if (!sctp_transport_) {
    RTC_LOG(LS_ERROR) << "RemoveSctpDataStream called when sctp_transport_ is "
                      << "NULL.";
    return;
  }
  network_thread_->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("RemoveSctpDataStream"),
      [this, sid] { sctp_transport_->ResetStream(sid); });
}

bool WebRtcSession::ReadyToSendData() const {
  return (rtp_data_channel_ && rtp_data_channel_->ready_to_send_data()) ||
         sctp_ready_to_send_data_;
}

bool WebRtcSession::CreateSctpTransport_n(const std::string& content_name,
                                          const std::string& transport_name) {
  RTC_DCHECK(network_thread_->IsCurrent());
  cricket::DtlsTransportInternal* dtls =
      transport_controller_->CreateDtlsTransport(transport_name,
                                                 kComponentRtp);
  sctp_transport_ = sctp_factory_->CreateSctpTransport(dtls);
  sctp_invoker_ = std::make_unique<rtc::AsyncInvoker>();
  sctp_transport_->SignalReadyToSendData.connect(
      this, &WebRtcSession::OnSctpTransportReadyToSendData_n);
  sctp_transport_->SignalDataReceived.connect(
      this, &WebRtcSession::OnSctpTransportDataReceived_n);
  sctp_transport_->SignalStreamClosedRemotely.connect(
      this, &WebRtcSession::OnSctpStreamClosedRemotely_n);
  sctp_transport_name_ = transport_name;
  sctp_content_name_ = content_name;
  return true;
}

void WebRtcSession::ChangeSctpTransport_n(const std::string& transport_name) {
  RTC_DCHECK(network_thread_->IsCurrent());
  const std::string old_name = *sctp_transport_name_;
  sctp_transport_name_ = transport_name;
  sctp_transport_->SetTransportChannel(
      transport_controller_->CreateDtlsTransport(transport_name,
                                                 kComponentRtp));
  transport_controller_->DestroyDtlsTransport(old_name, kComponentRtp);
}

void WebRtcSession::DestroySctpTransport_n() {
  RTC_DCHECK(network_thread_->IsCurrent());
  const std::string transport_name = *sctp_transport_name_;
  sctp_transport_.reset();
  // Gives back the user CreateSctpTransport_n took, or the DTLS transport
  // would outlive the association with its count never reaching zero.
  transport_controller_->DestroyDtlsTransport(transport_name, kComponentRtp);
  sctp_content_name_.reset();
  sctp_transport_name_.reset();
  sctp_invoker_.reset();
  sctp_ready_to_send_data_ = false;
}

bool WebRtcSession::PushdownSctpParameters_n(cricket::ContentSource /*source*/) {
  RTC_DCHECK(network_thread_->IsCurrent());
  return sctp_transport_->Start(
      GetSctpPort(local_description()->description()),
      GetSctpPort(remote_description()->description()));
}

void WebRtcSession::OnSctpTransportReadyToSendData_n() {
  sctp_invoker_->AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("OnSctpTransportReadyToSendData_n"),
      signaling_thread_, [this] {
        sctp_ready_to_send_data_ = true;
        SignalSctpReadyToSendData(true);
      });
}

void WebRtcSession::OnSctpTransportDataReceived_n(
    const cricket::ReceiveDataParams& params,
    const rtc::CopyOnWriteBuffer& payload) {
  sctp_invoker_->AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("OnSctpTransportDataReceived_n"),
      signaling_thread_, [this, params, payload] {
        OnSctpTransportDataReceived_s(params, payload);
      });
}

void WebRtcSession::OnSctpTransportDataReceived_s(
    const cricket::ReceiveDataParams& params,
    const rtc::CopyOnWriteBuffer& payload) {
  if (params.type != cricket::DMT_CONTROL || !IsOpenMessage(payload)) {
    SignalSctpDataReceived(params, payload);
    return;
  }
  InternalDataChannelInit config;
  config.reliable = false;
  config.ordered = true;
  config.maxRetransmitTime = -1;
  config.maxRetransmits = -1;
  config.id = static_cast<int>(params.ssrc);
  config.open_handshake_role = InternalDataChannelInit::ROLE_OPENER;
  std::string label;
  if (!ParseDataChannelOpenMessage(payload, &label, &config)) {
    RTC_LOG(LS_WARNING) << "Failed to parse the OPEN message for sid "
                        << params.ssrc;
    return;
  }
  config.open_handshake_role = InternalDataChannelInit::ROLE_ACKER;
  SignalDataChannelOpenMessage(label, config);
}

void WebRtcSession::OnSctpStreamClosedRemotely_n(int sid) {
  sctp_invoker_->AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("OnSctpStreamClosedRemotely_n"),
      signaling_thread_, [this, sid] { SignalSctpStreamClosedRemotely(sid); });
}

}  // namespace webrtc
