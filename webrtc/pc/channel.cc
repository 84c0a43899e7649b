// BaseChannel: construction, transports, writability, routes, options,
// enabling and the life cycle. The packet path is in channel_packets.cc,
// content negotiation in channel_content.cc.

#include "webrtc/pc/channel.h"
#include "webrtc/pc/tracescope.h"

#include <sys/socket.h>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/messagequeuemanager.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {

namespace {

bool DirectionAllowsReceiving(MediaDirection direction) {
  return direction == MD_RECVONLY || direction == MD_SENDRECV;
}

bool DirectionAllowsSending(MediaDirection direction) {
  return direction == MD_SENDONLY || direction == MD_SENDRECV;
}

}  // namespace

BaseChannel::BaseChannel(rtc::Thread* worker_thread,
                         rtc::Thread* network_thread,
                         rtc::Thread* signaling_thread,
                         std::unique_ptr<MediaChannel> media_channel,
                         const std::string& content_name,
                         bool rtcp_mux_required, bool srtp_required)
    : worker_thread_(worker_thread),
      network_thread_(network_thread),
      signaling_thread_(signaling_thread),
      content_name_(content_name),
      rtcp_mux_required_(rtcp_mux_required),
      rtp_transport_(rtcp_mux_required),
      srtp_required_(srtp_required),
      media_channel_(std::move(media_channel)),
      srtp_error_log_time_ms_(rtc::TimeMillis()),
      srtcp_error_log_time_ms_(srtp_error_log_time_ms_),
      received_packet_tracker_(
          std::make_shared<FirstPacketTracker>(network_thread)),
      sent_packet_tracker_(
          std::make_shared<FirstPacketTracker>(network_thread)) {
  RTC_DCHECK(worker_thread_->IsCurrent());
  // These two belong to the channel's own rtp_transport_, which stays the same when packet
  // transports are swapped, so they are connected once. Signals of the packet transports
  // themselves are connected in SetTransport_n.
  rtp_transport_.SignalReadyToSend.connect(
      this, &BaseChannel::OnTransportReadyToSend);
  rtp_transport_.SignalPacketReceived.connect(this,
                                              &BaseChannel::OnPacketReceived);
  RTC_LOG(LS_INFO) << "Created channel for " << content_name_;
}

BaseChannel::~BaseChannel() {
  PC_TRACE_SCOPE("BaseChannel::~BaseChannel");
  RTC_DCHECK(worker_thread_->IsCurrent());
  // Must come before the queues are cleared: leaving a DTLS transport posts a route change to the
  // worker thread, and the next line drops it along with any other update still holding this
  // channel.
  Deinit();
  worker_thread_->Clear(&invoker_);
  // Every queue, not only the worker's: a notice still queued for the
  // signalling thread must not reach a channel that is half gone.
  rtc::MessageQueueManager::Clear(this);
  // Before the transports can go, so the media channel never sends on a
  // dead one.
  media_channel_.reset();
  RTC_LOG(LS_INFO) << "Destroyed channel: " << content_name_;
}

// Binds the transports on the network thread while the worker waits, then lets the media channel
// send. The packet transports are given separately from the DTLS ones so that a channel can also
// run on plain packet transports, with null DTLS pointers.
bool BaseChannel::Init_w(DtlsTransportInternal* rtp_dtls_transport,
                         DtlsTransportInternal* rtcp_dtls_transport,
                         rtc::PacketTransportInternal* rtp_packet_transport,
                         rtc::PacketTransportInternal* rtcp_packet_transport) {
  RTC_DCHECK(worker_thread_->IsCurrent());
  network_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Init_w"), [&] {
    SetTransports_n(rtp_dtls_transport, rtcp_dtls_transport,
                    rtp_packet_transport, rtcp_packet_transport);
    // With mux required there is nothing to negotiate, so the filter is active from the start.
    if (rtcp_mux_required_)
      rtcp_mux_filter_.SetActive();
  });
  // Last, so that the media channel gets its way to send only when the transports are bound.
  media_channel_->SetInterface(this);
  return true;
}

void BaseChannel::Deinit() {
  RTC_DCHECK(worker_thread_->IsCurrent());
  // The reverse order of Init_w: the media channel loses its interface first, and only then are
  // the transports unbound.
  media_channel_->SetInterface(nullptr);
  network_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Deinit"),
                                [this] { DisconnectTransportChannels_n(); });
}

void BaseChannel::DisconnectTransportChannels_n() {
  // First, while the transports are still bound: RTCP packets left in the queue would otherwise be
  // dropped by the Clear calls at the end.
  FlushRtcpMessages_n();
  DisconnectFromTransport(false);
  DisconnectFromTransport(true);
  rtp_transport_.SetRtpPacketTransport(nullptr);
  rtp_transport_.SetRtcpPacketTransport(nullptr);
  // Pending RTP sends go here.
  network_thread_->Clear(&invoker_);
  // Messages addressed to the channel itself, as opposed to those posted through invoker_.
  network_thread_->Clear(this);
}

void BaseChannel::FlushRtcpMessages_n() {
  rtc::MessageList rtcp_messages;
  // Given a list, Clear moves the queued messages into it with their data instead of discarding
  // them. Send on the current thread runs the handler at once, so the packets go out in queue
  // order before this method returns.
  network_thread_->Clear(this, MSG_SEND_RTCP_PACKET, &rtcp_messages);
  for (const rtc::Message& message : rtcp_messages) {
    network_thread_->Send(RTC_FROM_HERE_WITH_FUNCTION("FlushRtcpMessages_n"),
                          this, MSG_SEND_RTCP_PACKET, message.data);
  }
}

void BaseChannel::SetTransports(DtlsTransportInternal* rtp_dtls_transport,
                                DtlsTransportInternal* rtcp_dtls_transport) {
  network_thread_->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("SetTransports"), [&] {
        // A DTLS transport is a packet transport too, so each one is passed in both roles.
        SetTransports_n(rtp_dtls_transport, rtcp_dtls_transport,
                        rtp_dtls_transport, rtcp_dtls_transport);
      });
}

void BaseChannel::SetTransports_n(
    DtlsTransportInternal* rtp_dtls_transport,
    DtlsTransportInternal* rtcp_dtls_transport,
    rtc::PacketTransportInternal* rtp_packet_transport,
    rtc::PacketTransportInternal* rtcp_packet_transport) {
  RTC_DCHECK(network_thread_->IsCurrent());
  std::string debug_name;
  if (rtp_dtls_transport) {
    transport_name_ = rtp_dtls_transport->transport_name();
    debug_name = transport_name_;
  } else if (rtp_packet_transport) {
    debug_name = rtp_packet_transport->debug_name();
  }
  // The RTP transport alone decides whether anything changes. With the same one bound, keys,
  // signals and writability are all left as they are.
  if (rtp_packet_transport == rtp_transport_.GetRtpPacketTransport())
    return;
  // Keys are taken again from the new transport once it is writable.
  if (ShouldSetupDtlsSrtp_n()) {
    // Cleared here without telling the worker, so that ChannelWritable_n does not return early
    // when the new transport is already writable, and the key setup runs again.
    writable_ = false;
    srtp_filter_.ResetParams();
  }
  if (rtcp_packet_transport) {
    RTC_LOG(LS_INFO) << "Setting RTCP Transport for " << content_name_
                     << " on " << debug_name << " transport "
                     << static_cast<const void*>(rtcp_packet_transport);
    SetTransport_n(true, rtcp_dtls_transport, rtcp_packet_transport);
  }
  RTC_LOG(LS_INFO) << "Setting RTP Transport for " << content_name_ << " on "
                   << debug_name << " transport "
                   << static_cast<const void*>(rtp_packet_transport);
  SetTransport_n(false, rtp_dtls_transport, rtp_packet_transport);
  // The new transport may have become writable before its signal was connected, so its state is
  // read here instead of waited for.
  UpdateWritableState_n();
  // Needed besides the call above, because ChannelWritable_n refreshes the flag only when the
  // channel turns writable. After a key reset on a transport that is not yet writable, this is
  // what updates it.
  UpdateNetworkReadyToSend_n();
}

void BaseChannel::SetTransport_n(
    bool rtcp, DtlsTransportInternal* new_dtls_transport,
    rtc::PacketTransportInternal* new_packet_transport) {
  rtc::PacketTransportInternal* old_packet_transport =
      rtcp ? rtp_transport_.GetRtcpPacketTransport()
           : rtp_transport_.GetRtpPacketTransport();
  if (!old_packet_transport && !new_packet_transport)
    return;
  // Before the swap, since it looks up the transport to leave in rtp_transport_, where the old one
  // must still be found.
  DisconnectFromTransport(rtcp);
  if (rtcp) {
    rtp_transport_.SetRtcpPacketTransport(new_packet_transport);
    rtcp_dtls_transport_ = new_dtls_transport;
  } else {
    rtp_transport_.SetRtpPacketTransport(new_packet_transport);
    rtp_dtls_transport_ = new_dtls_transport;
  }
  if (!new_packet_transport)
    return;
  if (rtcp) {
    // SetTransports_n keeps to this: it resets the filter when DTLS is active and binds RTCP
    // before RTP, so rtp_dtls_transport_ still names the old transport here.
    RTC_CHECK(!(ShouldSetupDtlsSrtp_n() && srtp_filter_.IsActive()))
        << "Setting RTCP for DTLS/SRTP after SrtpFilter is active "
           "should never happen.";
  }
  if (new_dtls_transport)
    ConnectToDtlsTransport(new_dtls_transport);
  else
    ConnectToPacketTransport(new_packet_transport);
  // Replays what SetOption_n recorded, in the order it was set. If one option was set to 1 and
  // later to 5, the new transport ends up with 5.
  for (const auto& option : rtcp ? rtcp_socket_options_ : socket_options_)
    new_packet_transport->SetOption(option.first, option.second);
}

void BaseChannel::DisconnectFromTransport(bool rtcp) {
  rtc::PacketTransportInternal* packet_transport =
      rtcp ? rtp_transport_.GetRtcpPacketTransport()
           : rtp_transport_.GetRtpPacketTransport();
  DtlsTransportInternal* dtls_transport =
      rtcp ? rtcp_dtls_transport_ : rtp_dtls_transport_;
  // Only a bound transport is left: a second Deinit must not touch DTLS
  // transports that the session may have destroyed after the first.
  if (!packet_transport)
    return;
  if (dtls_transport)
    DisconnectFromDtlsTransport(dtls_transport);
  else
    DisconnectFromPacketTransport(packet_transport);
}

// RTP and RTCP transports share these slots, so a handler cannot assume which of the two a signal
// came from. The route signal comes from the ICE transport underneath, which a plain packet
// transport does not offer.
void BaseChannel::ConnectToDtlsTransport(DtlsTransportInternal* transport) {
  transport->SignalWritableState.connect(this, &BaseChannel::OnWritableState);
  transport->SignalDtlsState.connect(this, &BaseChannel::OnDtlsState);
  transport->SignalSentPacket.connect(this, &BaseChannel::SignalSentPacket_n);
  transport->ice_transport()->SignalSelectedCandidatePairChanged.connect(
      this, &BaseChannel::OnSelectedCandidatePairChanged);
}

void BaseChannel::DisconnectFromDtlsTransport(
    DtlsTransportInternal* transport) {
  // The media channel hears that the route is gone.
  OnSelectedCandidatePairChanged(transport->ice_transport(), nullptr, -1,
                                 false);
  transport->SignalWritableState.disconnect(this);
  transport->SignalDtlsState.disconnect(this);
  transport->SignalSentPacket.disconnect(this);
  transport->ice_transport()->SignalSelectedCandidatePairChanged.disconnect(
      this);
}

void BaseChannel::ConnectToPacketTransport(
    rtc::PacketTransportInternal* transport) {
  transport->SignalWritableState.connect(this, &BaseChannel::OnWritableState);
  transport->SignalSentPacket.connect(this, &BaseChannel::SignalSentPacket_n);
}

void BaseChannel::DisconnectFromPacketTransport(
    rtc::PacketTransportInternal* transport) {
  transport->SignalWritableState.disconnect(this);
  transport->SignalSentPacket.disconnect(this);
}

void BaseChannel::OnWritableState(rtc::PacketTransportInternal*) {
  UpdateWritableState_n();
}

void BaseChannel::UpdateWritableState_n() {
  rtc::PacketTransportInternal* rtp = rtp_transport_.GetRtpPacketTransport();
  rtc::PacketTransportInternal* rtcp = rtp_transport_.GetRtcpPacketTransport();
  // Without a separate RTCP transport, RTP alone decides. With one, both must be writable: RTP
  // writable and RTCP not makes the channel not writable.
  if (rtp && rtp->writable() && (!rtcp || rtcp->writable()))
    ChannelWritable_n();
  else
    ChannelNotWritable_n();
}

void BaseChannel::ChannelWritable_n() {
  if (writable_)
    return;
  RTC_LOG(LS_INFO) << "Channel writable (" << content_name_ << ")"
                   << (was_ever_writable_ ? "" : " for the first time");
  if (selected_candidate_pair_) {
    RTC_LOG(LS_INFO)
        << "Using "
        << selected_candidate_pair_->local_candidate().ToString(true) << "->"
        << selected_candidate_pair_->remote_candidate().ToString(true);
  }
  // This flag and the DTLS-SRTP keys both feed UpdateNetworkReadyToSend_n, so they are settled
  // before it runs, and the worker is told last.
  was_ever_writable_ = true;
  MaybeSetupDtlsSrtp_n();
  writable_ = true;
  UpdateNetworkReadyToSend_n();
  UpdateMediaSendRecvState();
}

void BaseChannel::ChannelNotWritable_n() {
  if (!writable_)
    return;
  RTC_LOG(LS_INFO) << "Channel not writable (" << content_name_ << ")";
  // was_ever_writable_ and the network ready flag stay as they are, so a channel that was ready to
  // send media remains so through a passing loss of writability.
  writable_ = false;
  UpdateMediaSendRecvState();
}

void BaseChannel::UpdateMediaSendRecvState() {
  // Posted, not invoked: the worker blocks on the network thread in calls such as Init_w and
  // Deinit, so waiting for the worker here could deadlock.
  invoker_.AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("UpdateMediaSendRecvState"), worker_thread_,
      [this] { UpdateMediaSendRecvState_w(); });
}

void BaseChannel::OnDtlsState(DtlsTransportInternal*,
                              DtlsTransportState state) {
  // Keys belong to a finished handshake, so a transport in any state but connected makes the
  // filter drop them.
  if (ShouldSetupDtlsSrtp_n() && state != DTLS_TRANSPORT_CONNECTED)
    srtp_filter_.ResetParams();
  UpdateNetworkReadyToSend_n();
}

void BaseChannel::OnTransportReadyToSend(bool ready) {
  invoker_.AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("OnTransportReadyToSend"), worker_thread_,
      [this, ready] { media_channel_->OnReadyToSend(ready); });
}

void BaseChannel::OnSelectedCandidatePairChanged(
    IceTransportInternal* ice_transport, CandidatePairInterface* pair,
    int last_sent_packet_id, bool ready_to_send) {
  RTC_DCHECK(network_thread_->IsCurrent());
  // Disconnecting passes null, so that neither the log in ChannelWritable_n nor
  // UpdateTransportOverhead reads a pair of a transport already left.
  selected_candidate_pair_ = pair;
  const std::string transport_name = ice_transport->transport_name();
  rtc::NetworkRoute route;
  if (pair) {
    route.local_network_id = pair->local_candidate().network_id();
    route.remote_network_id = pair->remote_candidate().network_id();
    // Posts to the worker before the route change below does, so the media channel hears the new
    // overhead first.
    UpdateTransportOverhead();
    route.connected = ready_to_send;
    route.last_sent_packet_id = last_sent_packet_id;
  }
  // The name and route are captured by value, because the pair may be gone by the time the worker
  // runs this. With a null pair the route keeps its default values.
  invoker_.AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("OnSelectedCandidatePairChanged"),
      worker_thread_, [this, transport_name, route] {
        media_channel_->OnNetworkRouteChanged(transport_name, route);
      });
}

void BaseChannel::UpdateTransportOverhead() {
  if (!selected_candidate_pair_)
    return;
  const Candidate& local = selected_candidate_pair_->local_candidate();
  // IP header plus transport header: IPv4 over UDP gives 20 + 8 = 28 bytes, IPv6 over TCP 40 + 20
  // = 60. SRTP overhead is added only while the filter is active and can tell it.
  int overhead = local.address().family() == AF_INET ? 20 : 40;
  overhead += local.protocol() == "tcp" ? 20 : 8;
  int srtp_overhead = 0;
  if (srtp_filter_.IsActive() && srtp_filter_.GetSrtpOverhead(&srtp_overhead))
    overhead += srtp_overhead;
  invoker_.AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("UpdateTransportOverhead"), worker_thread_,
      [this, overhead] { media_channel_->OnTransportOverheadChanged(overhead); });
}

int BaseChannel::SetOption(SocketType type, rtc::Socket::Option option,
                           int value) {
  return network_thread_->Invoke<int>(
      RTC_FROM_HERE_WITH_FUNCTION("SetOption"),
      [&] { return SetOption_n(type, option, value); });
}

int BaseChannel::SetOption_n(SocketType type, rtc::Socket::Option option,
                             int value) {
  // The option is recorded even if no transport is bound. The call then returns -1, but
  // SetTransport_n applies the option once a transport arrives.
  rtc::PacketTransportInternal* transport = nullptr;
  switch (type) {
    case ST_RTP:
      transport = rtp_transport_.GetRtpPacketTransport();
      socket_options_.emplace_back(option, value);
      break;
    case ST_RTCP:
      transport = rtp_transport_.GetRtcpPacketTransport();
      rtcp_socket_options_.emplace_back(option, value);
      break;
    default:
      return -1;
  }
  return transport ? transport->SetOption(option, value) : -1;
}

bool BaseChannel::GetConnectionStats(ConnectionInfos* infos) {
  RTC_DCHECK(network_thread_->IsCurrent());
  // Statistics come from the ICE transport, which is reached only through a DTLS transport, so a
  // channel on a plain packet transport reports false.
  if (!rtp_dtls_transport_)
    return false;
  return rtp_dtls_transport_->ice_transport()->GetStats(infos);
}

bool BaseChannel::Enable(bool enable) {
  // Blocks until the worker has applied the change. The result is true in either case, also when
  // the channel was already in the requested state.
  worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Enable"), [&] {
    if (enable)
      EnableMedia_w();
    else
      DisableMedia_w();
  });
  return true;
}

void BaseChannel::EnableMedia_w() {
  // A repeated call stops here, so the send and receive state is recomputed only on a real change.
  if (enabled_)
    return;
  RTC_LOG(LS_INFO) << "Channel enabled";
  enabled_ = true;
  UpdateMediaSendRecvState_w();
}

void BaseChannel::DisableMedia_w() {
  if (!enabled_)
    return;
  RTC_LOG(LS_INFO) << "Channel disabled";
  enabled_ = false;
  UpdateMediaSendRecvState_w();
}

bool BaseChannel::IsReadyToReceiveMedia_w() const {
  // Receiving depends on the local side alone; neither the remote direction nor the network state
  // is asked.
  return enabled_ && DirectionAllowsReceiving(local_content_direction_);
}

// Without waiting for the network thread (see the class comment); the
// network part is what it last copied, before it posted the state update.
bool BaseChannel::IsReadyToSendMedia_w() const {
  // Each direction is seen from its own side, so sending needs a remote that receives. Local
  // sendrecv with remote recvonly may send; with remote sendonly it may not.
  return enabled_ && DirectionAllowsReceiving(remote_content_direction_) &&
         DirectionAllowsSending(local_content_direction_) &&
         network_ready_to_send_.load();
}

void BaseChannel::UpdateNetworkReadyToSend_n() {
  // False until the channel has been writable once. After that it is true without DTLS, and with
  // DTLS active only while the filter has its keys.
  network_ready_to_send_.store(
      was_ever_writable_ &&
      (srtp_filter_.IsActive() || !ShouldSetupDtlsSrtp_n()));
}

bool BaseChannel::ShouldSetupDtlsSrtp_n() const {
  // Tells whether DTLS is in use, not whether its handshake is done. False for a plain packet
  // transport, which leaves rtp_dtls_transport_ null.
  return rtp_dtls_transport_ && rtp_dtls_transport_->IsDtlsActive();
}

}  // namespace cricket
