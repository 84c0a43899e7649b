#include "webrtc/p2p/base/tcpport.h"

#include <errno.h>

#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/base/packetsocketfactory.h"

namespace cricket {
namespace {

constexpr uint32_t kTcpTypePreference = 90;
// An active candidate's port: the discard port, never connected to.
constexpr int kDiscardPort = 9;
constexpr int kReconnectionTimeoutMs = 5000;

}  // namespace

TCPPort::TCPPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                 const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
                 const std::string& username, const std::string& password, bool allow_listen)
    : Port(thread, LOCAL_PORT_TYPE, factory, network, ip, min_port, max_port, username, password),
      allow_listen_(allow_listen) {
  if (allow_listen_)
    TryCreateServerSocket();
}

TCPPort::~TCPPort() {
  socket_.reset();
  for (Incoming& incoming : incoming_)
    delete incoming.socket;
  incoming_.clear();
}

void TCPPort::TryCreateServerSocket() {
  socket_.reset(socket_factory()->CreateServerTcpSocket(rtc::SocketAddress(ip(), 0), min_port(),
                                                        max_port(), 0));
  if (!socket_) {
    RTC_LOG_J(LS_WARNING, this) << "TCP server socket creation failed; continuing anyway.";
    return;
  }
  socket_->SignalNewConnection.connect(this, &TCPPort::OnNewConnection);
  socket_->SignalAddressReady.connect(this, &TCPPort::OnAddressReady);
}

bool TCPPort::SupportsProtocol(const std::string& protocol) const {
  return protocol == TCP_PROTOCOL_NAME || protocol == SSLTCP_PROTOCOL_NAME;
}

void TCPPort::AddPassiveCandidate(const rtc::SocketAddress& address) {
  AddAddress(address, address, rtc::SocketAddress(), TCP_PROTOCOL_NAME, "", TCPTYPE_PASSIVE_STR,
             LOCAL_PORT_TYPE, kTcpTypePreference, 0, "", true);
}

void TCPPort::PrepareAddress() {
  if (socket_) {
    RTC_LOG(LS_VERBOSE) << "Preparing TCP address, current state: " << socket_->GetState();
    if (socket_->GetState() == rtc::AsyncPacketSocket::STATE_BOUND ||
        socket_->GetState() == rtc::AsyncPacketSocket::STATE_CLOSED) {
      AddPassiveCandidate(socket_->GetLocalAddress());
    }
    return;
  }
  RTC_LOG_J(LS_INFO, this) << "Not listening due to firewall restrictions.";
  AddAddress(rtc::SocketAddress(ip(), kDiscardPort), rtc::SocketAddress(ip(), 0),
             rtc::SocketAddress(), TCP_PROTOCOL_NAME, "", TCPTYPE_ACTIVE_STR, LOCAL_PORT_TYPE,
             kTcpTypePreference, 0, "", true);
}

void TCPPort::OnAddressReady(rtc::AsyncPacketSocket* /*socket*/,
                             const rtc::SocketAddress& address) {
  AddPassiveCandidate(address);
}

void TCPPort::OnNewConnection(rtc::AsyncPacketSocket* /*socket*/,
                              rtc::AsyncPacketSocket* new_socket) {
  // Accepted sockets are bounded and their close is watched: a peer opening
  // connections it never checks on would otherwise hold descriptors until
  // the port dies.
  if (incoming_.size() >= kMaxIncomingSockets) {
    RTC_LOG_J(LS_WARNING, this) << "Too many unclaimed TCP connections; closing the oldest from "
                                << incoming_.front().addr.ToSensitiveString();
    thread()->Dispose(incoming_.front().socket);
    incoming_.pop_front();
  }
  Incoming incoming;
  incoming.addr = new_socket->GetRemoteAddress();
  incoming.socket = new_socket;
  new_socket->SignalReadPacket.connect(this, &TCPPort::OnReadPacket);
  new_socket->SignalReadyToSend.connect(this, &TCPPort::OnReadyToSendSlot);
  new_socket->SignalSentPacket.connect(this, &TCPPort::OnSentPacket);
  new_socket->SignalClose.connect(this, &TCPPort::OnIncomingClose);
  RTC_LOG_J(LS_VERBOSE, this) << "Accepted connection from " << incoming.addr.ToSensitiveString();
  incoming_.push_back(incoming);
}

void TCPPort::OnIncomingClose(rtc::AsyncPacketSocket* socket, int /*error*/) {
  for (auto it = incoming_.begin(); it != incoming_.end(); ++it) {
    if (it->socket == socket) {
      incoming_.erase(it);
      // Deleted later: the socket is still raising this signal.
      thread()->Dispose(socket);
      return;
    }
  }
}

rtc::AsyncPacketSocket* TCPPort::ClaimIncoming(const rtc::SocketAddress& addr) {
  for (auto it = incoming_.begin(); it != incoming_.end(); ++it) {
    if (it->addr == addr) {
      rtc::AsyncPacketSocket* socket = it->socket;
      incoming_.erase(it);
      return socket;
    }
  }
  return nullptr;
}

Connection* TCPPort::CreateConnection(const Candidate& address, CandidateOrigin origin) {
  if (!SupportsProtocol(address.protocol()))
    return nullptr;
  if (address.tcptype() == TCPTYPE_ACTIVE_STR ||
      (address.tcptype().empty() && address.address().port() == 0)) {
    return nullptr;
  }
  if (origin == ORIGIN_OTHER_PORT)
    return nullptr;
  // This port does not act as a pseudo-TLS server.
  if (address.protocol() == SSLTCP_PROTOCOL_NAME && origin == ORIGIN_THIS_PORT)
    return nullptr;
  if (!IsCompatibleAddress(address.address()))
    return nullptr;
  TCPConnection* conn;
  if (rtc::AsyncPacketSocket* socket = ClaimIncoming(address.address())) {
    socket->SignalReadPacket.disconnect(this);
    socket->SignalClose.disconnect(this);
    conn = new TCPConnection(this, address, socket);
  } else {
    conn = new TCPConnection(this, address);
    if (conn->socket()) {
      conn->socket()->SignalReadyToSend.connect(this, &TCPPort::OnReadyToSendSlot);
      conn->socket()->SignalSentPacket.connect(this, &TCPPort::OnSentPacket);
    }
  }
  AddOrReplaceConnection(conn);
  return conn;
}

int TCPPort::SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
                    const rtc::PacketOptions& options, bool /*payload*/) {
  rtc::AsyncPacketSocket* socket = nullptr;
  if (TCPConnection* conn = static_cast<TCPConnection*>(GetConnection(addr))) {
    if (!conn->connected()) {
      conn->MaybeReconnect();
      return -1;
    }
    socket = conn->socket();
  } else {
    for (const Incoming& incoming : incoming_) {
      if (incoming.addr == addr) {
        socket = incoming.socket;
        break;
      }
    }
  }
  if (!socket) {
    RTC_LOG_J(LS_ERROR, this) << "Attempted to send to an unknown destination, "
                              << addr.ToSensitiveString();
    return -1;
  }
  const int sent = socket->Send(data, size, options);
  if (sent < 0) {
    error_ = socket->GetError();
    RTC_LOG_J(LS_ERROR, this) << "TCP send of " << size << " bytes failed with error " << error_;
  }
  return sent;
}

int TCPPort::SetOption(rtc::Socket::Option opt, int value) {
  return socket_ ? socket_->SetOption(opt, value) : -1;
}

int TCPPort::GetOption(rtc::Socket::Option opt, int* value) {
  return socket_ ? socket_->GetOption(opt, value) : -1;
}

void TCPPort::OnReadPacket(rtc::AsyncPacketSocket* /*socket*/, const char* data, size_t size,
                           const rtc::SocketAddress& remote_addr,
                           const rtc::PacketTime& /*packet_time*/) {
  Port::OnReadPacket(data, size, remote_addr, PROTO_TCP);
}

void TCPPort::OnSentPacket(rtc::AsyncPacketSocket* /*socket*/, const rtc::SentPacket& sent) {
  SignalSentPacket(sent);
}

TCPConnection::TCPConnection(TCPPort* port, const Candidate& candidate,
                             rtc::AsyncPacketSocket* socket)
    : Connection(port, 0, candidate),
      socket_(socket),
      outgoing_(socket == nullptr),
      reconnection_timeout_(kReconnectionTimeoutMs) {
  if (outgoing_) {
    CreateOutgoingTCPSocket();
  } else {
    RTC_LOG_J(LS_VERBOSE, this) << "socket ipaddr: " << socket_->GetLocalAddress().ipaddr().ToString()
                                << ",port() ip:" << port->ip().ToString();
    ConnectSocketSignals(socket_.get());
  }
}

TCPConnection::~TCPConnection() { socket_.reset(); }

void TCPConnection::CreateOutgoingTCPSocket() {
  const int opts =
      remote_candidate().protocol() == SSLTCP_PROTOCOL_NAME ? rtc::PacketSocketFactory::OPT_SSLTCP
                                                            : 0;
  socket_.reset(port()->socket_factory()->CreateClientTcpSocket(
      rtc::SocketAddress(port()->ip(), 0), remote_candidate().address(), port()->proxy(),
      port()->user_agent(), opts));
  if (!socket_) {
    RTC_LOG_J(LS_WARNING, this) << "Failed to create connection to "
                                << remote_candidate().address().ToSensitiveString();
    return;
  }
  RTC_LOG_J(LS_VERBOSE, this) << "Connecting from " << socket_->GetLocalAddress().ToSensitiveString()
                              << " to " << remote_candidate().address().ToSensitiveString();
  set_connected(false);
  connection_pending_ = true;
  ConnectSocketSignals(socket_.get());
}

void TCPConnection::ConnectSocketSignals(rtc::AsyncPacketSocket* socket) {
  if (outgoing_)
    socket->SignalConnect.connect(this, &TCPConnection::OnConnect);
  socket->SignalReadPacket.connect(this, &TCPConnection::OnSocketReadPacket);
  socket->SignalReadyToSend.connect(this, &TCPConnection::OnSocketReadyToSend);
  socket->SignalClose.connect(this, &TCPConnection::OnClose);
}

void TCPConnection::OnSocketReadPacket(rtc::AsyncPacketSocket* /*socket*/, const char* data,
                                       size_t size, const rtc::SocketAddress& /*remote_addr*/,
                                       const rtc::PacketTime& packet_time) {
  OnReadPacket(data, size, packet_time);
}

void TCPConnection::OnConnect(rtc::AsyncPacketSocket* socket) {
  const rtc::IPAddress local_ip = socket->GetLocalAddress().ipaddr();
  const rtc::IPAddress& port_ip = port()->ip();
  if (local_ip == port_ip) {
    RTC_LOG_J(LS_VERBOSE, this) << "Connection established to "
                                << socket->GetRemoteAddress().ToSensitiveString();
  } else if (rtc::IPIsAny(port_ip)) {
    RTC_LOG(LS_WARNING) << "Socket is bound to a different address:" << local_ip.ToString()
                        << ", rather then the local port:" << port_ip.ToString()
                        << ". Still allowing it since it's any address"
                        << ", possibly caused by multi-routes being disabled.";
  } else if (rtc::IPIsLoopback(local_ip)) {
    RTC_LOG(LS_WARNING) << "Socket is bound to a different address:" << local_ip.ToString()
                        << ", rather then the local port:" << port_ip.ToString()
                        << ". Still allowing it since it's localhost.";
  } else {
    RTC_LOG_J(LS_WARNING, this) << "Dropping connection as TCP socket bound to IP "
                                << local_ip.ToSensitiveString()
                                << ", different from the local candidate IP "
                                << port_ip.ToSensitiveString();
    OnClose(socket, 0);
    return;
  }
  set_connected(true);
  connection_pending_ = false;
}

void TCPConnection::OnClose(rtc::AsyncPacketSocket* /*socket*/, int error) {
  RTC_LOG_J(LS_INFO, this) << "Connection closed with error " << error;
  if (connected()) {
    set_connected(false);
    pretending_to_be_writable_ = true;
    port()->thread()->PostDelayed(rtc::Location("OnClose", __FILE__), reconnection_timeout_, this,
                                  MSG_TCPCONNECTION_DELAYED_ONCLOSE);
  } else if (!pretending_to_be_writable_) {
    Destroy();
  }
}

void TCPConnection::OnMessage(rtc::Message* pmsg) {
  if (pmsg->message_id != MSG_TCPCONNECTION_DELAYED_ONCLOSE) {
    Connection::OnMessage(pmsg);
    return;
  }
  if (pretending_to_be_writable_)
    Destroy();
}

void TCPConnection::MaybeReconnect() {
  if (connected() || connection_pending_ || !outgoing_)
    return;
  RTC_LOG_J(LS_INFO, this) << "TCP Connection with remote is closed, "
                           << "trying to reconnect";
  CreateOutgoingTCPSocket();
  error_ = EPIPE;
}

int TCPConnection::Send(const void* data, size_t size, const rtc::PacketOptions& options) {
  if (!socket_) {
    error_ = ENOTCONN;
    return -1;
  }
  if (!connected()) {
    MaybeReconnect();
    return -1;
  }
  if (pretending_to_be_writable_ || write_state() != STATE_WRITABLE) {
    error_ = ENOTCONN;
    return -1;
  }
  ++stats_.sent_total_packets;
  const int sent = socket_->Send(data, size, options);
  if (sent < 0) {
    ++stats_.sent_discarded_packets;
    error_ = socket_->GetError();
  } else {
    send_rate_tracker_.AddSamples(static_cast<size_t>(sent));
  }
  return sent;
}

void TCPConnection::OnConnectionRequestResponse(ConnectionRequest* request,
                                                StunMessage* response) {
  Connection::OnConnectionRequestResponse(request, response);
  if (pretending_to_be_writable_) {
    OnReadyToSend();
    pretending_to_be_writable_ = false;
  }
}

}  // namespace cricket
