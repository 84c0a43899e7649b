#include "webrtc/p2p/base/turnport.h"

#include <errno.h>

#include <vector>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/base/packetsocketfactory.h"
#include "webrtc/p2p/base/turnentry.h"
#include "webrtc/p2p/base/turnrequests.h"
#include "webrtc/rtc_base/stringencode.h"

namespace cricket {

const char kTurnSoftware[] = "Quorix 1.18.16.2107141";

namespace {

constexpr int kTurnDefaultPort = 3478;
constexpr int kAllocationTimeoutMs = 20000;
constexpr size_t kMaxAllocateMismatchRetries = 2;
// REQUESTED-TRANSPORT: UDP (17) in the top byte.
constexpr uint32_t kRequestedTransportUdp = 0x11000000;
constexpr int TURN_ALLOCATE_REQUEST = 0x0003;
constexpr int TURN_DATA_INDICATION = 0x0017;
// The server's unsigned notice that the allocation's five-tuple expired.
constexpr int kExpiryNoticeType = 0x1101;

uint32_t RelayTypePreference(ProtocolType proto) {
  switch (proto) {
    case PROTO_TCP:
      return 1;
    case PROTO_TLS:
      return 0;
    default:
      return 2;
  }
}

}  // namespace

bool IceFlagBit0Set() { return (webrtc::KivGlobalConfig::ice_flags & 1) != 0; }

TurnPort::TurnPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                   rtc::AsyncPacketSocket* socket, const std::string& username,
                   const std::string& password, const ProtocolAddress& server_address,
                   const RelayCredentials& credentials, int server_priority,
                   const std::string& origin)
    : Port(thread, RELAY_PORT_TYPE, factory, network, socket->GetLocalAddress().ipaddr(),
           username, password),
      server_address_(server_address),
      credentials_(credentials),
      origin_(origin),
      socket_(socket),
      request_manager_(thread),
      server_priority_(server_priority) {
  request_manager_.SignalSendPacket.connect(this, &TurnPort::OnSendStunPacket);
  request_manager_.set_origin(origin);
}

TurnPort::TurnPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                   const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
                   const std::string& username, const std::string& password,
                   const ProtocolAddress& server_address, const RelayCredentials& credentials,
                   int server_priority, const std::string& origin)
    : Port(thread, RELAY_PORT_TYPE, factory, network, ip, min_port, max_port, username,
           password),
      server_address_(server_address),
      credentials_(credentials),
      origin_(origin),
      request_manager_(thread),
      server_priority_(server_priority) {
  request_manager_.SignalSendPacket.connect(this, &TurnPort::OnSendStunPacket);
  request_manager_.set_origin(origin);
}

TurnPort::~TurnPort() {
  ReleaseAllocation();
  while (!entries_.empty())
    DestroyEntry(entries_.front().get());
  if (resolver_) {
    resolver_->Destroy(false);
    resolver_ = nullptr;
  }
  // The requests call back into the port as they go: while it still exists.
  request_manager_.Clear();
  thread()->Clear(this);
}

bool TurnPort::SupportsProtocol(const std::string& protocol) const {
  return protocol == UDP_PROTOCOL_NAME;
}

void TurnPort::PrepareAddress() {
  RTC_LOG(LS_VERBOSE) << "TurnPort::PrepareAddress"
                      << " svr_address " << server_address_.address.ToSensitiveString();
  if (credentials_.username.empty() || credentials_.password.empty()) {
    RTC_LOG(LS_ERROR) << "Allocation can't be started without setting the"
                      << " TURN server credentials for the user.";
    OnAllocationError();
    return;
  }
  if (server_address_.address.port() == 0)
    server_address_.address.SetPort(kTurnDefaultPort);
  if (server_address_.address.IsUnresolvedIP()) {
    ResolveTurnAddress(server_address_.address);
    return;
  }
  if (!IsCompatibleAddress(server_address_.address)) {
    RTC_LOG(LS_ERROR) << "IP address family does not match: "
                      << "server: " << server_address_.address.family()
                      << " local: " << ip().family();
    OnAllocationError();
    return;
  }
  attempted_server_addresses_.insert(server_address_.address);
  RTC_LOG_J(LS_INFO, this) << "Trying to connect to TURN server via "
                           << ProtoToString(server_address_.proto) << " @ "
                           << server_address_.address.ToSensitiveString();
  if (!CreateTurnClientSocket()) {
    RTC_LOG(LS_ERROR) << "Failed to create TURN client socket";
    OnAllocationError();
    return;
  }
  StartServerReport(island_call_id_);
  thread()->PostDelayed(RTC_FROM_HERE, kAllocationTimeoutMs, this, MSG_ALLOCATION_TIMER);
  server_report()->report_state = 1;
  if (server_address_.proto == PROTO_UDP)
    SendAllocateRequest();
}

void TurnPort::ResolveTurnAddress(const rtc::SocketAddress& address) {
  if (resolver_)
    return;
  RTC_LOG_J(LS_INFO, this) << "Starting TURN host lookup for " << address.ToSensitiveString();
  resolver_ = socket_factory()->CreateAsyncResolver();
  resolver_->SignalDone.connect(this, &TurnPort::OnResolveResult);
  resolver_->Start(address);
}

void TurnPort::OnResolveResult(rtc::AsyncResolverInterface* resolver) {
  if (resolver->GetError() != 0 && server_address_.proto == PROTO_TCP) {
    // The socket layer may still resolve the name, through a proxy.
    if (!CreateTurnClientSocket())
      OnAllocationError();
    return;
  }
  rtc::SocketAddress resolved = server_address_.address;
  if (resolver->GetError() != 0 || !resolver->GetResolvedAddress(ip().family(), &resolved)) {
    RTC_LOG_J(LS_WARNING, this) << "TURN host lookup received error " << resolver->GetError();
    error_ = resolver->GetError();
    OnAllocationError();
    return;
  }
  SignalResolvedServerAddress(this, server_address_.address, resolved);
  server_address_.address = resolved;
  PrepareAddress();
}

bool TurnPort::CreateTurnClientSocket() {
  if (server_address_.proto == PROTO_UDP && !SharedSocket()) {
    owned_socket_.reset(
        socket_factory()->CreateUdpSocket(rtc::SocketAddress(ip(), 0), min_port(), max_port()));
    socket_ = owned_socket_.get();
  } else if (server_address_.proto == PROTO_TCP || server_address_.proto == PROTO_TLS) {
    int opts = rtc::PacketSocketFactory::OPT_STUN;
    if (server_address_.proto == PROTO_TLS) {
      opts |= tls_cert_policy_ == TLS_CERT_POLICY_INSECURE_NO_CHECK
                  ? rtc::PacketSocketFactory::OPT_TLS_INSECURE
                  : rtc::PacketSocketFactory::OPT_TLS;
    }
    owned_socket_.reset(socket_factory()->CreateClientTcpSocket(
        rtc::SocketAddress(ip(), 0), server_address_.address, proxy(), user_agent(), opts));
    socket_ = owned_socket_.get();
  } else if (server_address_.proto != PROTO_UDP) {
    // SSLTCP is accepted in the configuration but never gets a socket.
    socket_ = nullptr;
  }
  if (!socket_) {
    error_ = -1;
    return false;
  }
  for (const auto& option : socket_options_)
    socket_->SetOption(option.first, option.second);
  if (!SharedSocket())
    socket_->SignalReadPacket.connect(this, &TurnPort::OnReadPacket);
  socket_->SignalReadyToSend.connect(this, &TurnPort::OnReadyToSend);
  socket_->SignalSentPacket.connect(this, &TurnPort::OnSentPacket);
  if (server_address_.proto == PROTO_TCP || server_address_.proto == PROTO_TLS) {
    socket_->SignalConnect.connect(this, &TurnPort::OnSocketConnect);
    socket_->SignalClose.connect(this, &TurnPort::OnSocketClose);
  } else {
    state_ = STATE_CONNECTED;
  }
  return true;
}

void TurnPort::OnSocketConnect(rtc::AsyncPacketSocket* socket) {
  const rtc::SocketAddress local = socket->GetLocalAddress();
  if (local.ipaddr() != ip()) {
    RTC_LOG(LS_WARNING) << "Socket is bound to a different address:" << local.ipaddr().ToString()
                        << ", rather then the local port:" << ip().ToString();
    if (local.IsLoopbackIP()) {
      RTC_LOG(LS_WARNING) << ". Still allowing it since it's localhost.";
    } else if (rtc::IPIsAny(ip())) {
      RTC_LOG(LS_WARNING) << ". Still allowing it since it's any address"
                          << ", possibly caused by multiple_routes being disabled.";
    } else {
      RTC_LOG(LS_WARNING) << ". Discarding TURN port.";
      OnAllocationError();
      return;
    }
  }
  state_ = STATE_CONNECTED;
  if (server_address_.address.IsUnresolvedIP())
    server_address_.address = socket->GetRemoteAddress();
  RTC_LOG(LS_INFO) << "TurnPort connected to " << socket->GetRemoteAddress().ToSensitiveString()
                   << " using tcp.";
  SendAllocateRequest();
}

void TurnPort::OnSocketClose(rtc::AsyncPacketSocket* /*socket*/, int error) {
  RTC_LOG_J(LS_WARNING, this) << "Connection with server failed, error=" << error;
  Close();
}

void TurnPort::Close() {
  // A closed port has reported its failure already: a TLS socket reports
  // the failed handshake and then the server hanging up, one failure.
  if (!ready() && state_ != STATE_DISCONNECTED)
    OnAllocationError();
  request_manager_.Clear();
  state_ = STATE_DISCONNECTED;
  for (Connection* conn : GetConnections())
    conn->Destroy();
}

void TurnPort::OnAllocationError() {
  if (server_report()->report_state == 1) {
    FinishServerReport(PortServerReport::kError, server_address_);
    server_report()->report_state = 2;
  }
  thread()->Post(RTC_FROM_HERE, this, MSG_ALLOCATE_ERROR);
}

void TurnPort::SendAllocateRequest() {
  request_manager_.SendDelayed(new TurnAllocateRequest(this), 0);
}

void TurnPort::OnSendStunPacket(const void* data, size_t size, StunRequest* /*request*/) {
  RTC_LOG_J(LS_VERBOSE, this) << "OnSendStunPacket state=" << state_;
  if (SendToServer(data, size, rtc::PacketOptions()) < 0) {
    RTC_LOG_J(LS_ERROR, this) << "Failed to send TURN message, err="
                              << (socket_ ? socket_->GetError() : -1);
  }
}

int TurnPort::SendToServer(const void* data, size_t size, const rtc::PacketOptions& options) {
  if (!socket_)
    return -1;
  return socket_->SendTo(data, size, server_address_.address, options);
}

void TurnPort::OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                            const rtc::SocketAddress& remote_addr,
                            const rtc::PacketTime& packet_time) {
  HandleIncomingPacket(socket, data, size, remote_addr, packet_time);
}

void TurnPort::OnSentPacket(rtc::AsyncPacketSocket* /*socket*/, const rtc::SentPacket& sent) {
  SignalSentPacket(sent);
}

void TurnPort::OnReadyToSend(rtc::AsyncPacketSocket* /*socket*/) {
  if (ready())
    Port::OnReadyToSend();
}

int TurnPort::SetOption(rtc::Socket::Option opt, int value) {
  if (socket_)
    return socket_->SetOption(opt, value);
  socket_options_[opt] = value;
  return 0;
}

int TurnPort::GetOption(rtc::Socket::Option opt, int* value) {
  if (socket_)
    return socket_->GetOption(opt, value);
  auto it = socket_options_.find(opt);
  if (it == socket_options_.end())
    return -1;
  *value = it->second;
  return 0;
}

void TurnPort::AddRequestAuthInfo(StunMessage* msg) {
  if (!webrtc::KivGlobalConfig::IsIceFlagBit1Set()) {
    msg->AddAttribute(
        std::make_unique<StunByteStringAttribute>(STUN_ATTR_ISLAND_CALL_ID, island_call_id_));
  }
  msg->AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, credentials_.username));
  msg->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_REALM, realm_));
  msg->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_NONCE, nonce_));
  msg->AddMessageIntegrity(hash_);
}

void TurnPort::SetRealm(const std::string& realm) {
  if (realm == realm_)
    return;
  realm_ = realm;
  ComputeStunCredentialHash(credentials_.username, realm_, credentials_.password, &hash_);
}

bool TurnPort::HandleIncomingPacket(rtc::AsyncPacketSocket* socket, const char* data,
                                    size_t size, const rtc::SocketAddress& remote_addr,
                                    const rtc::PacketTime& packet_time) {
  if (socket != socket_)
    return false;
  if (remote_addr != server_address_.address) {
    RTC_LOG_J(LS_WARNING, this) << "Discarding TURN message from unknown address:"
                                << remote_addr.ToSensitiveString() << ", server_address_:"
                                << server_address_.address.ToSensitiveString();
    return false;
  }
  if (size < 4) {
    RTC_LOG_J(LS_WARNING, this) << "Received TURN message that was too short";
    return false;
  }
  if (state_ == STATE_DISCONNECTED) {
    RTC_LOG_J(LS_WARNING, this) << "Received TURN message while the TURN port is disconnected";
    return false;
  }
  const int msg_type = (static_cast<uint8_t>(data[0]) << 8) | static_cast<uint8_t>(data[1]);
  if ((msg_type & 0xC000) == 0x4000) {
    HandleChannelData(msg_type, data, size, packet_time);
    return true;
  }
  if (msg_type == TURN_DATA_INDICATION) {
    HandleDataIndication(data, size, packet_time);
    return true;
  }
  if (SharedSocket() &&
      (msg_type == STUN_BINDING_RESPONSE || msg_type == STUN_BINDING_ERROR_RESPONSE)) {
    RTC_LOG_J(LS_VERBOSE, this) << "Ignoring STUN binding response message on shared socket.";
    return false;
  }
  if ((msg_type & 0x0110) == 0x0100 &&
      !StunMessage::ValidateMessageIntegrity(data, size, hash_)) {
    RTC_LOG_J(LS_WARNING, this) << "Received TURN message with invalid "
                                << "message integrity, msg_type=0x" << std::hex << msg_type;
    if (msg_type == kExpiryNoticeType)
      OnExpiryNotice();
    return true;
  }
  // An answer to none of our requests may be another port's: TURN ports on
  // one shared socket talking to one server each see every answer.
  return request_manager_.CheckResponse(data, size);
}

void TurnPort::OnAllocateSuccess(const rtc::SocketAddress& relayed,
                                 const rtc::SocketAddress& mapped) {
  if (server_report()->report_state == 1) {
    FinishServerReport(PortServerReport::kSuccess, server_address_);
    server_report()->report_state = 2;
  }
  state_ = STATE_READY;
  AddAddress(relayed, relayed, mapped, UDP_PROTOCOL_NAME, ProtoToString(server_address_.proto),
             "", RELAY_PORT_TYPE, RelayTypePreference(server_address_.proto), server_priority_,
             ReconstructedServerUrl(), true);
}

std::string TurnPort::ReconstructedServerUrl() const {
  const bool secure = server_address_.proto == PROTO_SSLTCP || server_address_.proto == PROTO_TLS;
  const char* transport = server_address_.proto == PROTO_UDP ? "udp" : "tcp";
  return std::string(secure ? "turns" : "turn") + ":" +
         server_address_.address.ipaddr().ToString() + ":" +
         std::to_string(server_address_.address.port()) + "?transport=" + transport;
}

void TurnPort::DropSocket() {
  if (socket_) {
    socket_->SignalReadyToSend.disconnect(this);
    socket_->SignalSentPacket.disconnect(this);
  }
  socket_ = nullptr;
  owned_socket_.reset();
}

void TurnPort::OnAllocateMismatch() {
  if (allocate_mismatch_retries_ >= kMaxAllocateMismatchRetries) {
    RTC_LOG_J(LS_WARNING, this) << "Giving up on the port after " << allocate_mismatch_retries_
                                << " retries for STUN_ERROR_ALLOCATION_MISMATCH";
    OnAllocationError();
    return;
  }
  RTC_LOG_J(LS_INFO, this) << "Allocating a new socket after "
                           << "STUN_ERROR_ALLOCATION_MISMATCH, retry = "
                           << allocate_mismatch_retries_ + 1;
  // A shared socket stays with the UDP port; the next one is our own.
  if (SharedSocket())
    ResetSharedSocket();
  DropSocket();
  hash_.clear();
  nonce_.clear();
  realm_.clear();
  PrepareAddress();
  ++allocate_mismatch_retries_;
}

bool TurnPort::SetAlternateServer(const rtc::SocketAddress& address) {
  if (attempted_server_addresses_.count(address)) {
    RTC_LOG_J(LS_WARNING, this) << "Redirection to [" << address.ToSensitiveString()
                                << "] ignored, allocation failed.";
    return false;
  }
  if (!IsCompatibleAddress(address)) {
    RTC_LOG(LS_WARNING) << "Server IP address family does not match with "
                        << "local host address family type";
    return false;
  }
  if (address.IsLoopbackIP()) {
    RTC_LOG_J(LS_WARNING, this) << "Blocking attempted redirect to loopback address.";
    return false;
  }
  RTC_LOG_J(LS_INFO, this) << "Redirecting from TURN server ["
                           << server_address_.address.ToSensitiveString()
                           << "] to TURN server [" << address.ToSensitiveString() << "]";
  server_address_ = ProtocolAddress(address, server_address_.proto);
  attempted_server_addresses_.insert(address);
  return true;
}

void TurnPort::OnTryAlternateServer() {
  if (server_address_.proto == PROTO_UDP) {
    SendAllocateRequest();
    return;
  }
  DropSocket();
  PrepareAddress();
}

void TurnPort::OnMessage(rtc::Message* pmsg) {
  switch (pmsg->message_id) {
    case MSG_ALLOCATE_ERROR:
      SignalPortError(this);
      break;
    case MSG_ALLOCATE_MISMATCH:
      OnAllocateMismatch();
      break;
    case MSG_TRY_ALTERNATE_SERVER:
      OnTryAlternateServer();
      break;
    case MSG_REFRESH_ERROR:
      OnRefreshError();
      break;
    case MSG_ALLOCATION_TIMER:
      if (server_report()->report_state == 1) {
        FinishServerReport(PortServerReport::kTimeout, server_address_);
        server_report()->report_state = 2;
      }
      break;
    case MSG_RETRY_ALLOCATE:
      // Over TCP and TLS too: the connection stays, and a port left waiting
      // would never allocate with a server that has no mobility.
      SendAllocateRequest();
      break;
    case MSG_REALLOCATE:
      OnReallocateNotice();
      break;
    default:
      Port::OnMessage(pmsg);
  }
}

TurnAllocateRequest::TurnAllocateRequest(TurnPort* port)
    : StunRequest(new TurnMessage()), port_(port) {}

void TurnAllocateRequest::Prepare(StunMessage* request) {
  request->SetType(TURN_ALLOCATE_REQUEST);
  request->AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_REQUESTED_TRANSPORT,
                                                              kRequestedTransportUdp));
  request->AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_SOFTWARE, std::string(kTurnSoftware)));
  asked_for_ticket_ = port_->mobility_enabled_;
  if (asked_for_ticket_) {
    request->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_MOBILITY_TICKET,
                                                                    std::string()));
  }
  if (!port_->hash_.empty())
    port_->AddRequestAuthInfo(request);
}

void TurnAllocateRequest::OnSent() {
  RTC_LOG_J(LS_INFO, port_) << "TURN allocate request sent"
                            << ", id=" << rtc::hex_encode(id());
  StunRequest::OnSent();
}

void TurnAllocateRequest::OnResponse(StunMessage* response) {
  RTC_LOG_J(LS_INFO, port_) << "TURN allocate requested successfully"
                            << ", id=" << rtc::hex_encode(id()) << ", code=0"
                            << ", rtt=" << Elapsed();
  const StunAddressAttribute* mapped = response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
  const StunAddressAttribute* relayed = response->GetAddress(STUN_ATTR_XOR_RELAYED_ADDRESS);
  const StunUInt32Attribute* lifetime = response->GetUInt32(STUN_ATTR_LIFETIME);
  // An answer missing one of these ends the attempt: left waiting, the
  // gathering would only end when the whole session gives up.
  if (!mapped) {
    RTC_LOG_J(LS_WARNING, port_) << "Missing STUN_ATTR_XOR_MAPPED_ADDRESS "
                                 << "attribute in allocate success response";
    port_->OnAllocationError();
    return;
  }
  if (!relayed) {
    RTC_LOG_J(LS_WARNING, port_) << "Missing STUN_ATTR_XOR_RELAYED_ADDRESS "
                                 << "attribute in allocate success response";
    port_->OnAllocationError();
    return;
  }
  if (!lifetime) {
    RTC_LOG_J(LS_WARNING, port_) << "Missing STUN_ATTR_TURN_LIFETIME attribute in "
                                 << "allocate success response";
    port_->OnAllocationError();
    return;
  }
  if (const StunByteStringAttribute* ticket =
          response->GetByteString(STUN_ATTR_MOBILITY_TICKET)) {
    port_->OnTurnMobilityTicket(ticket->GetString());
  }
  port_->OnAllocateSuccess(relayed->GetAddress(), mapped->GetAddress());
  RTC_LOG_J(LS_INFO, port_) << "TurnAllocateRequest::OnResponse "
                            << " maddr " << mapped->GetAddress().ToSensitiveString()
                            << " raddr " << relayed->GetAddress().ToSensitiveString();
  port_->ScheduleRefresh(static_cast<int>(lifetime->value()));
}

void TurnAllocateRequest::OnErrorResponse(StunMessage* response) {
  const int code = response->GetErrorCodeValue();
  RTC_LOG_J(LS_INFO, port_) << "Received TURN allocate error response"
                            << ", id=" << rtc::hex_encode(id()) << ", code=" << code
                            << ", rtt=" << Elapsed();
  // A 405 to an Allocate that asked for no ticket cannot be met by leaving
  // the ticket out: it is an error like any other. Retried, such a server
  // would be sent Allocates forever.
  if (code == STUN_ERROR_MOBILITY_FORBIDDEN && asked_for_ticket_) {
    port_->mobility_enabled_ = false;
    port_->thread()->Post(RTC_FROM_HERE, port_, TurnPort::MSG_RETRY_ALLOCATE);
    return;
  }
  switch (code) {
    case STUN_ERROR_TRY_ALTERNATE:
      OnTryAlternate(response, code);
      break;
    case STUN_ERROR_UNAUTHORIZED:
      OnAuthChallenge(response, code);
      break;
    case STUN_ERROR_ALLOCATION_MISMATCH:
      // The socket is replaced after its own callback has returned.
      port_->thread()->Post(RTC_FROM_HERE, port_, TurnPort::MSG_ALLOCATE_MISMATCH);
      break;
    default:
      RTC_LOG_J(LS_WARNING, port_) << "Received TURN allocate error response"
                                   << ", id=" << rtc::hex_encode(id()) << ", code=" << code
                                   << ", rtt=" << Elapsed();
      port_->OnAllocationError();
  }
}

void TurnAllocateRequest::OnAuthChallenge(StunMessage* response, int /*code*/) {
  if (!port_->hash_.empty()) {
    RTC_LOG_J(LS_WARNING, port_) << "Failed to authenticate with the server "
                                 << "after challenge.";
    port_->OnAllocationError();
    return;
  }
  // Without realm or nonce no second attempt can be made: the attempt ends
  // here instead of leaving the gathering waiting.
  const StunByteStringAttribute* realm = response->GetByteString(STUN_ATTR_REALM);
  if (!realm) {
    RTC_LOG_J(LS_WARNING, port_) << "Missing STUN_ATTR_REALM attribute in "
                                 << "allocate unauthorized response.";
    port_->OnAllocationError();
    return;
  }
  port_->SetRealm(realm->GetString());
  const StunByteStringAttribute* nonce = response->GetByteString(STUN_ATTR_NONCE);
  if (!nonce) {
    RTC_LOG_J(LS_WARNING, port_) << "Missing STUN_ATTR_NONCE attribute in "
                                 << "allocate unauthorized response.";
    port_->OnAllocationError();
    return;
  }
  port_->SetNonce(nonce->GetString());
  port_->SendAllocateRequest();
}

void TurnAllocateRequest::OnTryAlternate(StunMessage* response, int /*code*/) {
  const StunAddressAttribute* alternate = response->GetAddress(STUN_ATTR_ALTERNATE_SERVER);
  if (!alternate) {
    RTC_LOG_J(LS_WARNING, port_) << "Missing STUN_ATTR_ALTERNATE_SERVER "
                                 << "attribute in try alternate error response";
    port_->OnAllocationError();
    return;
  }
  if (!port_->SetAlternateServer(alternate->GetAddress())) {
    port_->OnAllocationError();
    return;
  }
  if (const StunByteStringAttribute* realm = response->GetByteString(STUN_ATTR_REALM)) {
    RTC_LOG_J(LS_INFO, port_) << "Applying STUN_ATTR_REALM attribute in "
                              << "try alternate error response.";
    port_->SetRealm(realm->GetString());
  }
  if (const StunByteStringAttribute* nonce = response->GetByteString(STUN_ATTR_NONCE)) {
    RTC_LOG_J(LS_INFO, port_) << "Applying STUN_ATTR_NONCE attribute in "
                              << "try alternate error response.";
    port_->SetNonce(nonce->GetString());
  }
  port_->thread()->Post(RTC_FROM_HERE, port_, TurnPort::MSG_TRY_ALTERNATE_SERVER);
}

void TurnAllocateRequest::OnTimeout() {
  RTC_LOG_J(LS_WARNING, port_) << "TURN allocate request " << rtc::hex_encode(id())
                               << " timeout";
  port_->OnAllocationError();
}

}  // namespace cricket
