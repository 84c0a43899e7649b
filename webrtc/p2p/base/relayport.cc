/*
 * Gathers a relay candidate by allocating an address on a relay server, then carries peer traffic
 * through that server. RelayPort keeps the servers and a list of RelayEntry objects, one per peer;
 * each entry has at most one RelayConnection and, on failure, steps its server index and connects
 * again. An ALLOCATE answer marks the entry connected and makes the port ready. Outgoing data is
 * wrapped in SEND requests until the server confirms a lock on the entry's peer, then goes raw.
 * Incoming data, wrapped or raw, ends in DeliverPacket. Entry 0 exists from construction and
 * stands in for entries still allocating.
 */
#include "webrtc/p2p/base/relayport.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/base/packetsocketfactory.h"
#include "webrtc/p2p/base/stunrequest.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

constexpr int kRelayAllocateRequest = 0x0003;
constexpr int kRelaySendRequest = 0x0004;
constexpr int kRelaySendResponse = 0x0104;
constexpr int kRelayDataIndication = 0x0115;

// Every message of the protocol leads with this MAGIC-COOKIE value; its
// place (bytes 24 to 27) tells messages from raw peer data.
constexpr char kRelayMagicCookie[] = {'\x72', '\xC6', '\x4B', '\xC6'};
// The 20-byte STUN header and the 4-byte header of the first attribute come before the value,
// which gives 24.
constexpr size_t kRelayMagicCookieOffset = 24;

// Forms the top byte of the candidate priority, so a relay address ranks far below one with a type
// preference of 100 or 126.
constexpr uint32_t kRelayTypePreference = 2;
// An allocation is renewed this often, and after an error answer to a
// request younger than the retry window.
constexpr int kRefreshDelayMs = 600000;
constexpr int kRetryTimeoutMs = 50000;
// A TCP or pseudo-TLS server must have allocated within this time.
constexpr int kSoftConnectTimeoutMs = 3000;
constexpr int kAllocateMaxSends = 5;
constexpr int kAllocateFirstResendMs = 100;
constexpr uint32_t MSG_RELAY_CONNECT_TIMEOUT = 1;

// Needs 24 + 4 = 28 bytes; the size test comes first so that a shorter packet is not read past its
// end and counts as raw peer data.
bool IsRelayMessage(const char* data, size_t size) {
  return size >= kRelayMagicCookieOffset + sizeof(kRelayMagicCookie) &&
         memcmp(data + kRelayMagicCookieOffset, kRelayMagicCookie, sizeof(kRelayMagicCookie)) ==
             0;
}

}  // namespace

// One socket to one server address, with the allocate requests sent on it.
class RelayConnection : public sigslot::has_slots<> {
 public:
  // Takes ownership of |socket|. |address| is only borrowed: it points into the port's server list
  // and must outlive the connection.
  RelayConnection(const ProtocolAddress* address, rtc::AsyncPacketSocket* socket,
                  rtc::Thread* thread)
      : socket_(socket), address_(address), requests_(thread) {
    requests_.SignalSendPacket.connect(this, &RelayConnection::OnSendPacket);
  }
  // The requests go before the socket they are sent on.
  ~RelayConnection() override {
    requests_.Clear();
    socket_.reset();
  }

  rtc::AsyncPacketSocket* socket() const { return socket_.get(); }
  const ProtocolAddress* protocol_address() const { return address_; }
  // The packet goes to the server whatever peer it is meant for; the peer is named inside a SEND
  // request or implied by the lock.
  int Send(const void* data, size_t size, const rtc::PacketOptions& options) {
    return socket_->SendTo(data, size, address_->address, options);
  }
  int SetSocketOption(rtc::Socket::Option opt, int value) {
    return socket_->SetOption(opt, value);
  }
  bool CheckResponse(StunMessage* msg) { return requests_.CheckResponse(msg); }
  void SendAllocateRequest(RelayEntry* entry, int delay);

 private:
  void OnSendPacket(const void* data, size_t size, StunRequest* /*request*/) {
    // A failed send is only logged. The request sends again after resend_delay() or ends in its
    // time-out, so a passing error needs no handling here.
    if (Send(data, size, rtc::PacketOptions()) < 1) {
      RTC_LOG(LS_VERBOSE) << "OnSendPacket: failed sending to " << address_->address.ToString()
                          << strerror(socket_->GetError());
    }
  }

  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  const ProtocolAddress* const address_;
  StunRequestManager requests_;
};

// One allocation toward one peer address.
class RelayEntry : public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  // |external| may be nil; FindOrCreateEntry then gives the entry the first peer that payload is
  // sent to.
  RelayEntry(RelayPort* port, const rtc::SocketAddress& external)
      : port_(port), external_address_(external) {}
  ~RelayEntry() override = default;

  RelayPort* port() const { return port_; }
  const rtc::SocketAddress& external_address() const { return external_address_; }
  void set_external_address(const rtc::SocketAddress& address) { external_address_ = address; }
  size_t server_index() const { return server_index_; }
  void set_server_index(size_t index) { server_index_ = index; }
  bool connected() const { return connected_; }
  bool locked() const { return locked_; }
  RelayConnection* current_connection() const { return current_connection_.get(); }
  int GetError() const {
    return current_connection_ ? current_connection_->socket()->GetError() : 0;
  }

  // Opens a socket to the current server address, unless connected.
  void Connect();
  // Bytes written to the server; 0 without a connection.
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options);
  void OnConnect(const rtc::SocketAddress& mapped, RelayConnection* connection);
  void ScheduleRefresh();
  void OnAllocateRefused() { port_->OnAllocationFailed(this); }
  // Moves to the next server address, unless |socket| is an older
  // connection's.
  void HandleConnectFailure(rtc::AsyncPacketSocket* socket);

  void OnMessage(rtc::Message* msg) override;

 private:
  void OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                    const rtc::SocketAddress& remote_addr, const rtc::PacketTime& packet_time);
  void OnRelayMessage(const char* data, size_t size, const rtc::PacketTime& packet_time);
  void OnSentPacket(rtc::AsyncPacketSocket* socket, const rtc::SentPacket& sent) {
    port_->OnSentPacket(socket, sent);
  }
  void OnReadyToSend(rtc::AsyncPacketSocket* /*socket*/) {
    // The port does not send through this entry before its allocation, so a writable socket means
    // nothing to it until then.
    if (connected_)
      port_->OnReadyToSend();
  }
  void OnSocketConnect(rtc::AsyncPacketSocket* socket);
  void OnSocketClose(rtc::AsyncPacketSocket* socket, int error);

  RelayPort* const port_;
  rtc::SocketAddress external_address_;
  size_t server_index_ = 0;
  // Set by the first successful allocation; from then on Connect() returns at once.
  bool connected_ = false;
  // Set when the server confirms the lock asked for in SendTo(). It is what allows packets without
  // a wrapper in either direction.
  bool locked_ = false;
  // Null before the first Connect(), and also after an attempt whose socket could not be created.
  std::unique_ptr<RelayConnection> current_connection_;
};

// An ALLOCATE on one connection: five sends at 0, 200, 400, 800 and
// 1600 ms, the time-out 1600 ms after the last.
class RelayAllocateRequest : public StunRequest {
 public:
  RelayAllocateRequest(RelayEntry* entry, RelayConnection* connection)
      : StunRequest(new RelayMessage()),
        entry_(entry),
        connection_(connection),
        start_time_(rtc::TimeMillis()) {}

 protected:
  void Prepare(StunMessage* request) override {
    request->SetType(kRelayAllocateRequest);
    request->AddAttribute(std::make_unique<StunByteStringAttribute>(
        STUN_ATTR_USERNAME, entry_->port()->username_fragment()));
  }
  void OnResponse(StunMessage* response) override {
    // Either form of the mapped address will do; the XOR form is looked up only if the plain one
    // is absent.
    const StunAddressAttribute* mapped = response->GetAddress(STUN_ATTR_MAPPED_ADDRESS);
    if (!mapped)
      mapped = response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
    if (!mapped) {
      RTC_LOG(LS_INFO) << "Allocate response missing mapped address.";
    } else if (mapped->GetAddress().family() != AF_INET) {
      RTC_LOG(LS_INFO) << "Mapped address has bad family";
    } else {
      entry_->OnConnect(mapped->GetAddress(), connection_);
    }
    // A response without a usable address does not connect the entry, but the next ALLOCATE is
    // still queued on the same connection, 600000 ms from now.
    entry_->ScheduleRefresh();
  }
  void OnErrorResponse(StunMessage* response) override {
    const StunErrorCodeAttribute* attr = response->GetErrorCode();
    if (!attr) {
      RTC_LOG(LS_ERROR) << "Missing allocate response error code.";
    } else {
      RTC_LOG(LS_INFO) << "Allocate error response:"
                       << " code=" << attr->code() << " reason='" << attr->reason() << "'";
    }
    if (rtc::TimeMillis() - start_time_ <= kRetryTimeoutMs)
      entry_->ScheduleRefresh();
    // The entry does not move to another server here. The port decides in OnAllocationFailed
    // whether the refusal has to be reported.
    entry_->OnAllocateRefused();
  }
  void OnTimeout() override {
    RTC_LOG(LS_INFO) << "Allocate request timed out";
    // Passing the socket lets HandleConnectFailure ignore a time-out that belongs to a connection
    // already replaced.
    entry_->HandleConnectFailure(connection_->socket());
  }
  void OnSent() override {
    // The base call comes first so that count() includes this send. After the fifth send the next
    // expiry ends the request instead of sending again.
    StunRequest::OnSent();
    if (count() >= kAllocateMaxSends)
      set_timeout(true);
  }
  int resend_delay() override {
    if (count() == 0)
      return 0;
    // Counts 1 to 5 give 200, 200, 400, 800 and 1600 ms; at count 3, for instance, 1 << 2 is 4,
    // times 100. The max lifts the first wait from 100 to 200, and the min bounds the shift.
    return kAllocateFirstResendMs * std::max(1 << std::min(count() - 1, 16), 2);
  }

 private:
  RelayEntry* const entry_;
  // The connection clears its requests before it drops its socket, so this pointer holds for as
  // long as the request can run.
  RelayConnection* const connection_;
  const int64_t start_time_;
};

void RelayConnection::SendAllocateRequest(RelayEntry* entry, int delay) {
  requests_.SendDelayed(new RelayAllocateRequest(entry, this), delay);
}

// Makes one attempt, at the server that server_index_ names. The failure paths raise the index
// before they call this again, so the search ends when ServerAddress() returns null.
void RelayEntry::Connect() {
  if (connected_)
    return;
  const ProtocolAddress* ra = port_->ServerAddress(server_index_);
  if (!ra) {
    RTC_LOG(LS_WARNING) << "No more relay addresses left to try";
    port_->OnAllocationFailed(this);
    return;
  }
  // This can be reached from a callback of the old connection's own socket or request, such as
  // OnSocketClose or OnTimeout. Deleting the connection on the spot would destroy the object whose
  // code is still running, so the thread does it later.
  if (current_connection_)
    port_->thread()->Dispose(current_connection_.release());
  RTC_LOG(LS_INFO) << "Connecting to relay via " << ProtoToString(ra->proto) << " @ "
                   << ra->address.ToSensitiveString();
  rtc::AsyncPacketSocket* socket = nullptr;
  const rtc::SocketAddress local(port_->ip(), 0);
  if (ra->proto == PROTO_UDP) {
    socket = port_->socket_factory()->CreateUdpSocket(local, port_->min_port(),
                                                      port_->max_port());
  } else if (ra->proto == PROTO_TCP || ra->proto == PROTO_SSLTCP) {
    const int opts = ra->proto == PROTO_SSLTCP ? rtc::PacketSocketFactory::OPT_SSLTCP : 0;
    socket = port_->socket_factory()->CreateClientTcpSocket(local, ra->address, port_->proxy(),
                                                            port_->user_agent(), opts);
  } else {
    // PROTO_TLS ends up here: the socket stays null, and the entry goes on to the next server by
    // way of the message below.
    RTC_LOG(LS_WARNING) << "Unknown protocol (" << ra->proto << ")";
  }
  if (!socket) {
    RTC_LOG(LS_WARNING) << "Socket creation failed";
    // Posted rather than called, so a row of failing servers does not nest Connect() calls.
    // current_connection_ is null at this point, which is how OnMessage tells this case from a
    // slow connection.
    port_->thread()->Post(RTC_FROM_HERE, this, MSG_RELAY_CONNECT_TIMEOUT);
    return;
  }
  socket->SignalReadPacket.connect(this, &RelayEntry::OnReadPacket);
  socket->SignalSentPacket.connect(this, &RelayEntry::OnSentPacket);
  socket->SignalReadyToSend.connect(this, &RelayEntry::OnReadyToSend);
  current_connection_ = std::make_unique<RelayConnection>(ra, socket, port_->thread());
  // A new socket knows nothing of options set on the port earlier, so they are applied again in
  // the order they were set.
  for (const auto& option : port_->options())
    current_connection_->SetSocketOption(option.first, option.second);
  // A TCP socket has to connect first: OnSocketConnect sends the ALLOCATE, and the soft time-out
  // covers the whole wait. UDP can send at once and relies on the time-out of the request itself.
  if (ra->proto == PROTO_TCP || ra->proto == PROTO_SSLTCP) {
    socket->SignalClose.connect(this, &RelayEntry::OnSocketClose);
    socket->SignalConnect.connect(this, &RelayEntry::OnSocketConnect);
    port_->thread()->PostDelayed(RTC_FROM_HERE, kSoftConnectTimeoutMs, this,
                                 MSG_RELAY_CONNECT_TIMEOUT);
  } else {
    current_connection_->SendAllocateRequest(this, 0);
  }
}

int RelayEntry::SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
                       const rtc::PacketOptions& options) {
  if (!current_connection_)
    return 0;
  // Once locked, the server knows the peer and the data needs no wrapper. Data for another peer,
  // as when entry 0 stands in for an entry still allocating, keeps the wrapper that names its
  // destination.
  if (locked_ && addr == external_address_)
    return current_connection_->Send(data, size, options);

  RelayMessage request;
  request.SetType(kRelaySendRequest);
  // Added first so that its value starts at byte 24, the place given by kRelayMagicCookieOffset.
  request.AddAttribute(std::make_unique<StunByteStringAttribute>(
      STUN_ATTR_MAGIC_COOKIE, kRelayMagicCookie, sizeof(kRelayMagicCookie)));
  request.AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, port_->username_fragment()));
  request.AddAttribute(std::make_unique<StunAddressAttribute>(STUN_ATTR_DESTINATION_ADDRESS, addr));
  // Asks the server to lock this entry's peer.
  if (addr == external_address_)
    request.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_OPTIONS, 1));
  request.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_DATA, data, size));
  rtc::ByteBufferWriter buf;
  request.Write(&buf);
  // The result counts the wrapper as well and so can exceed |size|; RelayPort::SendTo only tests
  // whether it is above 0.
  return current_connection_->Send(buf.Data(), buf.Length(), options);
}

// Runs for refreshes as well as for the first answer: AddExternalAddress drops an address it
// knows, and SetReady returns early once the port is ready. The address must be recorded before
// SetReady, which builds the candidates from that list.
void RelayEntry::OnConnect(const rtc::SocketAddress& mapped, RelayConnection* /*connection*/) {
  RTC_LOG(LS_INFO) << "Relay allocate succeeded: " << UDP_PROTOCOL_NAME << " @ "
                   << mapped.ToSensitiveString();
  connected_ = true;
  port_->AddExternalAddress(ProtocolAddress(mapped, PROTO_UDP));
  port_->SetReady();
}

void RelayEntry::ScheduleRefresh() {
  if (current_connection_)
    current_connection_->SendAllocateRequest(this, kRefreshDelayMs);
}

void RelayEntry::HandleConnectFailure(rtc::AsyncPacketSocket* socket) {
  // Without this check a late failure of a replaced connection would skip the server now being
  // tried.
  if (socket && (!current_connection_ || socket != current_connection_->socket()))
    return;
  // Has to come before Connect(), which gives up the old connection and with it the address to
  // report.
  if (current_connection_)
    port_->SignalConnectFailure(current_connection_->protocol_address());
  ++server_index_;
  Connect();
}

void RelayEntry::OnSocketConnect(rtc::AsyncPacketSocket* socket) {
  RTC_LOG(LS_INFO) << "relay tcp connected to " << socket->GetRemoteAddress().ToSensitiveString();
  if (current_connection_)
    current_connection_->SendAllocateRequest(this, 0);
}

void RelayEntry::OnSocketClose(rtc::AsyncPacketSocket* socket, int error) {
  RTC_LOG_ERRNO_EX(LS_ERROR, error) << "Relay connection failed: socket closed";
  HandleConnectFailure(socket);
}

void RelayEntry::OnMessage(rtc::Message* /*msg*/) {
  // The time-out of an attempt that has allocated since: reporting that
  // server as failed would be wrong, and moving the index on would start
  // every later peer's allocation past the server that works.
  if (connected_)
    return;
  // No socket could be created, so there is no connection to report as timed out; the entry just
  // goes on to the next server.
  if (!current_connection_) {
    ++server_index_;
    Connect();
    return;
  }
  const ProtocolAddress* ra = current_connection_->protocol_address();
  RTC_LOG(LS_WARNING) << "Relay " << ra->proto << " connection to " << ra->address.ToString()
                      << " timed out";
  // A slow server is reported twice: as a soft time-out here, and as a connect failure inside
  // HandleConnectFailure.
  port_->SignalSoftTimeout(ra);
  HandleConnectFailure(current_connection_->socket());
}

void RelayEntry::OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                              const rtc::SocketAddress& /*remote_addr*/,
                              const rtc::PacketTime& packet_time) {
  // A replaced connection is deleted later by the thread, and its socket may still deliver packets
  // until then.
  if (!current_connection_ || socket != current_connection_->socket()) {
    RTC_LOG(LS_WARNING) << "Dropping packet: unknown address";
    return;
  }
  // A packet without the cookie is raw peer data and does not say who sent it. Only the lock ties
  // it to external_address_, so before the lock it has to be dropped.
  if (!IsRelayMessage(data, size)) {
    if (locked_)
      port_->DeliverPacket(data, size, external_address_, packet_time);
    else
      RTC_LOG(LS_WARNING) << "Dropping packet: entry not locked";
    return;
  }
  OnRelayMessage(data, size, packet_time);
}

void RelayEntry::OnRelayMessage(const char* data, size_t size,
                                const rtc::PacketTime& packet_time) {
  RelayMessage msg;
  rtc::ByteBufferReader reader(data, size);
  if (!msg.Read(&reader)) {
    RTC_LOG(LS_INFO) << "Incoming packet was not STUN";
    return;
  }
  // Answers to an ALLOCATE are matched here first and end in the handlers of RelayAllocateRequest.
  // The type checks below are for messages that no request is waiting for.
  if (current_connection_->CheckResponse(&msg))
    return;
  if (msg.type() == kRelaySendResponse) {
    const StunUInt32Attribute* options = msg.GetUInt32(STUN_ATTR_OPTIONS);
    // Bit 0 is the flag that SendTo() puts in OPTIONS for the entry's own peer; the server's echo
    // of it confirms the lock.
    if (options && (options->value() & 0x1))
      locked_ = true;
    return;
  }
  if (msg.type() != kRelayDataIndication) {
    RTC_LOG(LS_INFO) << "Received BAD stun type from server: " << msg.type();
    return;
  }
  // The indication names the peer itself, so it can be delivered whether or not the entry is
  // locked.
  const StunAddressAttribute* source = msg.GetAddress(STUN_ATTR_SOURCE_ADDRESS2);
  if (!source) {
    RTC_LOG(LS_INFO) << "Data indication has no source address";
    return;
  }
  if (source->GetAddress().family() != AF_INET) {
    RTC_LOG(LS_INFO) << "Source address has bad family";
    return;
  }
  const StunByteStringAttribute* payload = msg.GetByteString(STUN_ATTR_DATA);
  if (!payload) {
    RTC_LOG(LS_INFO) << "Data indication has no data";
    return;
  }
  port_->DeliverPacket(payload->bytes(), payload->length(), source->GetAddress(), packet_time);
}

RelayPort::RelayPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory,
                     rtc::Network* network, const rtc::IPAddress& ip, uint16_t min_port,
                     uint16_t max_port, const std::string& username, const std::string& password)
    : Port(thread, RELAY_PORT_TYPE, factory, network, ip, min_port, max_port, username,
           password) {
  // Other methods use entries_[0] without checking for an empty list, so this entry has to exist
  // from the start. It has no peer yet.
  entries_.push_back(std::make_unique<RelayEntry>(this, rtc::SocketAddress()));
}

RelayPort::~RelayPort() {
  // Entries hold a raw pointer to the port, and their connections point into server_addresses_, so
  // they go while both still exist.
  entries_.clear();
  thread()->Clear(this);
}

void RelayPort::AddServerAddress(const ProtocolAddress& address) {
  // With an HTTPS proxy, pseudo-TLS is tried first: adding UDP, TCP and SSLTCP in that order gives
  // SSLTCP, UDP, TCP. Adding at the front also shifts which server an entry's index refers to.
  if (address.proto == PROTO_SSLTCP && proxy().type == rtc::PROXY_HTTPS)
    server_addresses_.push_front(address);
  else
    server_addresses_.push_back(address);
}

void RelayPort::AddExternalAddress(const ProtocolAddress& address) {
  for (const ProtocolAddress& known : external_addresses_) {
    if (known.address == address.address && known.proto == address.proto) {
      RTC_LOG(LS_INFO) << "Redundant relay address: " << ProtoToString(address.proto) << " @ "
                       << address.address.ToSensitiveString();
      return;
    }
  }
  external_addresses_.push_back(address);
}

const ProtocolAddress* RelayPort::ServerAddress(size_t index) const {
  // Null past the end is what ends the search in Connect(). RelayConnection keeps the pointer, so
  // an address must not be erased while a connection uses it.
  return index < server_addresses_.size() ? &server_addresses_[index] : nullptr;
}

bool RelayPort::IsLocked(const rtc::SocketAddress& peer) const {
  for (const auto& entry : entries_) {
    if (entry->external_address() == peer)
      return entry->locked();
  }
  return false;
}

void RelayPort::PrepareAddress() {
  // Only entry 0 allocates up front; entries for further peers connect when payload is first sent
  // to them.
  entries_[0]->Connect();
  ready_ = false;
}

void RelayPort::SetReady() {
  if (ready_)
    return;
  for (const ProtocolAddress& external : external_addresses_) {
    const std::string proto = ProtoToString(external.proto);
    AddAddress(external.address, external.address, rtc::SocketAddress(), proto, proto, "",
               RELAY_PORT_TYPE, kRelayTypePreference, 0, "", false);
  }
  // Set before the signal, so that a handler calling back into the port finds it ready.
  ready_ = true;
  SignalPortComplete(this);
}

void RelayPort::OnAllocationFailed(const RelayEntry* entry) {
  // Without this the session would wait for the port for good: a refused
  // or exhausted first allocation is the end of gathering here. A later
  // success still makes the candidates.
  if (ready_ || error_reported_ || entry != entries_[0].get())
    return;
  error_reported_ = true;
  RTC_LOG_J(LS_WARNING, this) << "Relay allocation failed; the port gathers nothing for now";
  SignalPortError(this);
}

Connection* RelayPort::CreateConnection(const Candidate& remote_candidate,
                                        CandidateOrigin origin) {
  if (remote_candidate.protocol() != UDP_PROTOCOL_NAME && origin != ORIGIN_THIS_PORT)
    return nullptr;
  // A relay candidate is not paired with another relay candidate.
  if (remote_candidate.type() == Type())
    return nullptr;
  if (!IsCompatibleAddress(remote_candidate.address()))
    return nullptr;
  // A connection needs a local candidate to stand on; before the first
  // allocation there is none, and indexing past the list would be fatal.
  if (Candidates().empty())
    return nullptr;
  // The first local candidate with the remote's protocol carries the connection; if none matches,
  // candidate 0 does.
  size_t index = 0;
  for (size_t i = 0; i < Candidates().size(); ++i) {
    if (Candidates()[i].protocol() == remote_candidate.protocol()) {
      index = i;
      break;
    }
  }
  Connection* conn = new ProxyConnection(this, index, remote_candidate);
  AddOrReplaceConnection(conn);
  return conn;
}

// Payload to peer A claims entry 0 while that has no address; payload to peer B then adds entry 1,
// which starts an allocation of its own. Without payload no entry is claimed or added, and a null
// result makes SendTo() fall back on entry 0.
RelayEntry* RelayPort::FindOrCreateEntry(const rtc::SocketAddress& addr, bool payload) {
  for (const auto& entry : entries_) {
    if (entry->external_address().IsNil() && payload) {
      entry->set_external_address(addr);
      return entry.get();
    }
    if (entry->external_address() == addr)
      return entry.get();
  }
  if (!payload)
    return nullptr;
  if (entries_.size() >= kMaxEntries) {
    RTC_LOG_J(LS_WARNING, this) << "Relay allocation limit of " << kMaxEntries
                                << " reached; no allocation for " << addr.ToSensitiveString();
    return nullptr;
  }
  entries_.push_back(std::make_unique<RelayEntry>(this, addr));
  RelayEntry* entry = entries_.back().get();
  // Starting where entry 0 has got to spares the new peer the servers that have already failed.
  entry->set_server_index(entries_[0]->server_index());
  entry->Connect();
  return entry;
}

int RelayPort::SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
                      const rtc::PacketOptions& options, bool payload) {
  RelayEntry* entry = FindOrCreateEntry(addr, payload);
  // A peer whose entry is still allocating, or that got none because of the limit, is served by
  // entry 0. Only when that is not connected either does the send fail with ENOTCONN.
  if (!entry || !entry->connected()) {
    entry = entries_[0].get();
    if (!entry->connected()) {
      error_ = ENOTCONN;
      return -1;
    }
  }
  if (entry->SendTo(data, size, addr, options) <= 0) {
    error_ = entry->GetError();
    return -1;
  }
  // The caller gets its own size back, not the length with the wrapper.
  return static_cast<int>(size);
}

int RelayPort::SetOption(rtc::Socket::Option opt, int value) {
  int result = 0;
  for (const auto& entry : entries_) {
    RelayConnection* connection = entry->current_connection();
    // One failing socket does not stop the others; the result is then -1, and error_ keeps the
    // last failure.
    if (connection && connection->SetSocketOption(opt, value) < 0) {
      result = -1;
      error_ = entry->GetError();
    }
  }
  // Recorded even when no socket exists yet or one refused the option, since Connect() applies the
  // list to later sockets.
  options_.emplace_back(opt, value);
  return result;
}

int RelayPort::GetOption(rtc::Socket::Option opt, int* value) {
  for (const auto& option : options_) {
    if (option.first == opt) {
      *value = option.second;
      return 0;
    }
  }
  return -1;
}

void RelayPort::DeliverPacket(const char* data, size_t size, const rtc::SocketAddress& from,
                              const rtc::PacketTime& packet_time) {
  // A peer with a connection gets its packet directly. Others go through the general handling in
  // Port, which reports a valid binding request from an unknown address.
  if (Connection* conn = GetConnection(from)) {
    conn->OnReadPacket(data, size, packet_time);
    return;
  }
  Port::OnReadPacket(data, size, from, PROTO_UDP);
}

}  // namespace cricket
