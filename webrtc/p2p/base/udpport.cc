/*
 * Gathers ICE candidates for one UDP socket and keeps its NAT bindings toward the STUN servers
 * open. Once the socket has a local address, the host candidate is added and the servers are sent
 * binding requests, host names going through a lookup first; StunPort starts directly at the
 * requests. A usable answer or a failure puts the server in the succeeded or the failed set, and
 * when the two sizes add up to that of the server set, the port signals completion or error, once.
 * An answered request schedules its successor, so a server's chain outlives gathering. Init must
 * run before PrepareAddress, because it creates an owned socket and connects the signals.
 */
#include "webrtc/p2p/base/udpport.h"

#include <utility>

#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/base/packetsocketfactory.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

// Answers keep the binding alive this often.
constexpr int kStunKeepaliveDelayMs = 10000;
// On costly networks (cellular) the chain ends this long after its start.
constexpr int kHighCostKeepaliveLifetimeMs = 120000;
// Inclusive bound: a cost of 900 already limits the keep-alive chain, 899 does not.
constexpr uint16_t kHighNetworkCost = 900;
// Error answers are retried only this long after the chain's start.
constexpr int kRetryAfterErrorWindowMs = 50000;
// ICE type preferences: the higher value ranks first, so a host candidate is preferred to a
// server-reflexive one.
constexpr uint32_t kHostTypePreference = 126;
constexpr uint32_t kSrflxTypePreference = 100;

}  // namespace

// One lookup per STUN server given by host name.
class UDPPort::AddressResolver : public sigslot::has_slots<> {
 public:
  explicit AddressResolver(rtc::PacketSocketFactory* factory) : factory_(factory) {}
  // The map holds raw pointers that this class owns. They are given up through Destroy, and false
  // asks it not to wait for a lookup still running.
  ~AddressResolver() override {
    for (auto& entry : resolvers_)
      entry.second->Destroy(false);
  }

  void Resolve(const rtc::SocketAddress& address) {
    // An entry stays in the map after its lookup ends, so a host name is looked up at most once
    // per resolver object, whether that lookup succeeded or failed.
    if (resolvers_.count(address))
      return;
    rtc::AsyncResolverInterface* resolver = factory_->CreateAsyncResolver();
    // Stored and connected before Start, because OnResolveResult finds the address by searching
    // the map for the resolver pointer.
    resolvers_[address] = resolver;
    resolver->SignalDone.connect(this, &AddressResolver::OnResolveResult);
    resolver->Start(address);
  }
  // False both for an address that was never looked up and for a lookup that gave no address of
  // the wanted family.
  bool GetResolvedAddress(const rtc::SocketAddress& input, int family,
                          rtc::SocketAddress* output) const {
    auto it = resolvers_.find(input);
    return it != resolvers_.end() && it->second->GetResolvedAddress(family, output);
  }

  sigslot::signal2<const rtc::SocketAddress&, int> SignalDone;

 private:
  void OnResolveResult(rtc::AsyncResolverInterface* resolver) {
    for (auto& entry : resolvers_) {
      if (entry.second == resolver) {
        // The slot gets the original host-name address, which is the key the port knows the server
        // by. Returning right after the signal keeps the loop from touching the map once the slot
        // has run.
        SignalDone(entry.first, resolver->GetError());
        return;
      }
    }
  }

  rtc::PacketSocketFactory* const factory_;
  std::map<rtc::SocketAddress, rtc::AsyncResolverInterface*> resolvers_;
};

// With a shared socket the port's IP comes from the socket itself, so the socket must exist and
// have its local address by now.
UDPPort::UDPPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                 rtc::AsyncPacketSocket* socket, const std::string& username,
                 const std::string& password, const std::string& origin,
                 bool emit_local_for_anyaddress)
    : Port(thread, LOCAL_PORT_TYPE, factory, network, socket->GetLocalAddress().ipaddr(),
           username, password),
      requests_(thread),
      socket_(socket),
      error_(0),
      ready_(false),
      stun_keepalive_delay_(kStunKeepaliveDelayMs),
      stun_keepalive_lifetime_(-1),
      emit_local_for_anyaddress_(emit_local_for_anyaddress) {
  requests_.set_origin(origin);
}

UDPPort::UDPPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                 const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
                 const std::string& username, const std::string& password,
                 const std::string& origin, bool emit_local_for_anyaddress)
    : UDPPort(thread, LOCAL_PORT_TYPE, factory, network, ip, min_port, max_port, username,
              password, origin, emit_local_for_anyaddress) {}

UDPPort::UDPPort(rtc::Thread* thread, const std::string& type, rtc::PacketSocketFactory* factory,
                 rtc::Network* network, const rtc::IPAddress& ip, uint16_t min_port,
                 uint16_t max_port, const std::string& username, const std::string& password,
                 const std::string& origin, bool emit_local_for_anyaddress)
    : Port(thread, type, factory, network, ip, min_port, max_port, username, password),
      requests_(thread),
      socket_(nullptr),
      error_(0),
      ready_(false),
      stun_keepalive_delay_(kStunKeepaliveDelayMs),
      stun_keepalive_lifetime_(-1),
      emit_local_for_anyaddress_(emit_local_for_anyaddress) {
  requests_.set_origin(origin);
}

// Defined here, where AddressResolver is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete it.
UDPPort::~UDPPort() = default;

// -1 means no limit, which WithinLifetime recognises by its sign.
int UDPPort::KeepaliveLifetime(uint16_t network_cost) {
  return network_cost >= kHighNetworkCost ? kHighCostKeepaliveLifetimeMs : -1;
}

bool UDPPort::Init() {
  stun_keepalive_lifetime_ = KeepaliveLifetime(network_cost());
  if (!SharedSocket()) {
    owned_socket_.reset(socket_factory()->CreateUdpSocket(rtc::SocketAddress(ip(), 0),
                                                          min_port(), max_port()));
    if (!owned_socket_) {
      RTC_LOG_J(LS_WARNING, this) << "UDP socket creation failed";
      return false;
    }
    socket_ = owned_socket_.get();
    // Reads are connected for an owned socket only. The other signals below are needed in both
    // forms.
    socket_->SignalReadPacket.connect(this, &UDPPort::OnReadPacket);
  }
  socket_->SignalSentPacket.connect(this, &UDPPort::OnSentPacket);
  socket_->SignalReadyToSend.connect(this, &UDPPort::OnReadyToSendSlot);
  socket_->SignalAddressReady.connect(this, &UDPPort::OnLocalAddressReady);
  // Without this connection binding requests would never reach the socket, so it has to be in
  // place before the first one is sent.
  requests_.SignalSendPacket.connect(this, &UDPPort::OnSendPacket);
  return true;
}

bool UDPPort::SupportsProtocol(const std::string& protocol) const {
  return protocol == UDP_PROTOCOL_NAME;
}

// A socket that is not bound yet is left alone here; its SignalAddressReady leads to the same
// handler later.
void UDPPort::PrepareAddress() {
  if (socket_->GetState() == rtc::AsyncPacketSocket::STATE_BOUND)
    OnLocalAddressReady(socket_, socket_->GetLocalAddress());
}

bool UDPPort::DefaultLocalAddress(const rtc::SocketAddress& address, rtc::IPAddress* ip) const {
  const rtc::DefaultLocalAddressProvider* provider = Network()->default_local_address_provider();
  if (!address.IsAnyIP() || !emit_local_for_anyaddress_ || !provider)
    return false;
  // An unspecified address from the provider counts as none, so the any-address is never replaced
  // by another any-address.
  return provider->GetDefaultLocalAddress(address.family(), ip) && !rtc::IPIsUnspec(*ip);
}

void UDPPort::OnLocalAddressReady(rtc::AsyncPacketSocket* /*socket*/,
                                  const rtc::SocketAddress& address) {
  rtc::SocketAddress addr = address;
  rtc::IPAddress default_ip;
  if (DefaultLocalAddress(address, &default_ip))
    addr.SetIP(default_ip);
  AddAddress(addr, addr, rtc::SocketAddress(), UDP_PROTOCOL_NAME, "", "", LOCAL_PORT_TYPE,
             kHostTypePreference, 0, "", false);
  // With servers to ask, completion waits for their results. With none, and no earlier result
  // recorded, the host candidate is all there is and the port completes at once.
  if (!server_addresses_.empty()) {
    SendStunBindingRequests();
  } else if (!ready_ && succeeded_server_addresses_.empty() &&
             bind_error_server_addresses_.empty()) {
    ready_ = true;
    SignalPortComplete(this);
  }
}

void UDPPort::SendStunBindingRequests() {
  // Copied: a host-name server leaves the set once resolved.
  const ServerAddresses servers = server_addresses_;
  for (const rtc::SocketAddress& server : servers)
    SendStunBindingRequest(server);
}

void UDPPort::SendStunBindingRequest(const rtc::SocketAddress& server) {
  if (server.IsUnresolvedIP()) {
    // The request is sent from OnResolveResult once the name has an address.
    ResolveStunAddress(server);
    return;
  }
  // Nothing is recorded for the server here, so it still counts as pending; OnLocalAddressReady
  // sends to the whole set when the address is known.
  if (socket_->GetState() != rtc::AsyncPacketSocket::STATE_BOUND)
    return;
  if (IsCompatibleAddress(server)) {
    requests_.Send(new StunBindingRequest(this, server, rtc::TimeMillis()));
  } else {
    RTC_LOG(LS_WARNING) << "STUN server address is incompatible.";
    // Counted as a failure, since otherwise the port would wait for an answer from a server it
    // never asked.
    OnStunBindingOrResolveRequestFailed(server);
  }
}

void UDPPort::ResolveStunAddress(const rtc::SocketAddress& server) {
  if (!resolver_) {
    resolver_ = std::make_unique<AddressResolver>(socket_factory());
    resolver_->SignalDone.connect(this, &UDPPort::OnResolveResult);
  }
  RTC_LOG_J(LS_INFO, this) << "Starting STUN host lookup for " << server.ToSensitiveString();
  resolver_->Resolve(server);
}

void UDPPort::OnResolveResult(const rtc::SocketAddress& server, int error) {
  rtc::SocketAddress resolved;
  // A lookup without error can still lack an address of the port's family, and then the failure is
  // logged with error 0. The host name stays in the server set, so the failed entry is matched by
  // one there.
  if (error != 0 || !resolver_->GetResolvedAddress(server, ip().family(), &resolved)) {
    RTC_LOG_J(LS_WARNING, this) << "StunPort: stun host lookup received error " << error;
    OnStunBindingOrResolveRequestFailed(server);
    return;
  }
  // The resolved address takes the place of the host name, because OnReadPacket compares the
  // sender's address with this set. An address that is already a member gets no second request.
  server_addresses_.erase(server);
  if (server_addresses_.insert(resolved).second)
    SendStunBindingRequest(resolved);
}

void UDPPort::OnSendPacket(const void* data, size_t size, StunRequest* request) {
  // The cast holds because requests_ is private and is given nothing but StunBindingRequest
  // objects.
  StunBindingRequest* binding = static_cast<StunBindingRequest*>(request);
  rtc::PacketOptions options;
  if (socket_->SendTo(data, size, binding->server_addr(), options) < 0)
    RTC_LOG_ERRNO_EX(LS_ERROR, socket_->GetError()) << "sendto";
}

void UDPPort::OnStunBindingRequestSucceeded(const rtc::SocketAddress& server,
                                            const rtc::SocketAddress& reflected) {
  // Keep-alive answers after a server's first success stop here, so they add no candidates.
  if (!succeeded_server_addresses_.insert(server).second)
    return;
  const rtc::SocketAddress local = socket_->GetLocalAddress();
  // On a shared socket, a reflected address equal to the local one means no NAT changed it, and a
  // candidate would add nothing new. The loop also drops an address that another server has
  // already reported.
  bool known = SharedSocket() && reflected == local;
  for (const Candidate& candidate : Candidates())
    known = known || candidate.address() == reflected;
  if (!known) {
    rtc::SocketAddress related = local;
    rtc::IPAddress default_ip;
    if (local.IsAnyIP() && emit_local_for_anyaddress_ &&
        Network()->default_local_address_provider()) {
      // Keeps the any-address from being published as the related address: the default local IP
      // with the socket's port is used if there is one, else an empty address of the same family.
      related = DefaultLocalAddress(local, &default_ip)
                    ? rtc::SocketAddress(default_ip, local.port())
                    : rtc::EmptySocketAddressWithFamily(local.family());
    }
    const std::string url = "stun:" + server.ipaddr().ToString() + ":" +
                            std::to_string(server.port());
    AddAddress(reflected, local, related, UDP_PROTOCOL_NAME, "", "", STUN_PORT_TYPE,
               kSrflxTypePreference, 0, url, false);
  }
  MaybeSetPortCompleteOrError();
}

void UDPPort::OnStunBindingOrResolveRequestFailed(const rtc::SocketAddress& server) {
  if (!bind_error_server_addresses_.insert(server).second)
    return;
  MaybeSetPortCompleteOrError();
}

void UDPPort::MaybeSetPortCompleteOrError() {
  // Example: with three servers, two successes and no failure give 2 against 3 and the port waits;
  // a failure of the third makes it 3 and the port finishes. Once ready_ is set, results from the
  // keep-alive chains signal nothing more.
  if (ready_ || succeeded_server_addresses_.size() + bind_error_server_addresses_.size() !=
                    server_addresses_.size()) {
    return;
  }
  ready_ = true;
  // One success is enough. If two servers both fail, a port with its own socket signals an error,
  // while one on a shared socket still completes.
  if (!succeeded_server_addresses_.empty() || server_addresses_.empty() || SharedSocket())
    SignalPortComplete(this);
  else
    SignalPortError(this);
}

bool UDPPort::HandleIncomingPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                                   const rtc::SocketAddress& remote_addr,
                                   const rtc::PacketTime& packet_time) {
  // Packets of a shared socket take the same path as those of an owned one, and the result is true
  // whatever becomes of the packet.
  OnReadPacket(socket, data, size, remote_addr, packet_time);
  return true;
}

void UDPPort::OnReadPacket(rtc::AsyncPacketSocket* /*socket*/, const char* data, size_t size,
                           const rtc::SocketAddress& remote_addr,
                           const rtc::PacketTime& packet_time) {
  // A packet from a STUN server that answers none of our requests may be a
  // peer's check or media sent from the same address (a peer may share its
  // address with a STUN server): it goes on below rather than being lost.
  if (server_addresses_.count(remote_addr) && requests_.CheckResponse(data, size))
    return;
  if (Connection* conn = GetConnection(remote_addr)) {
    conn->OnReadPacket(data, size, packet_time);
    return;
  }
  // No connection has this remote address yet, so the base port decides what to do with the
  // packet.
  Port::OnReadPacket(data, size, remote_addr, PROTO_UDP);
}

int UDPPort::SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
                    const rtc::PacketOptions& options, bool /*payload*/) {
  const int sent = socket_->SendTo(data, size, addr, options);
  if (sent < 0) {
    // Holds the last failure for GetError; a later successful send does not clear it.
    error_ = socket_->GetError();
    RTC_LOG_J(LS_ERROR, this) << "UDP send of " << size << " bytes failed with error " << error_;
  }
  return sent;
}

void UDPPort::OnSentPacket(rtc::AsyncPacketSocket* /*socket*/, const rtc::SentPacket& sent) {
  SignalSentPacket(sent);
}

int UDPPort::SetOption(rtc::Socket::Option opt, int value) {
  // On a shared socket the option affects the other users of that socket too.
  return socket_->SetOption(opt, value);
}

int UDPPort::GetOption(rtc::Socket::Option opt, int* value) {
  return socket_->GetOption(opt, value);
}

Connection* UDPPort::CreateConnection(const Candidate& address, CandidateOrigin /*origin*/) {
  if (!SupportsProtocol(address.protocol()) || !IsCompatibleAddress(address.address()))
    return nullptr;
  // The connection is made on local candidate 0, which on a shared socket must be the host
  // candidate. The empty check comes first because the second test reads element 0.
  if (SharedSocket() && (Candidates().empty() || Candidates()[0].type() != LOCAL_PORT_TYPE))
    return nullptr;
  Connection* conn = new ProxyConnection(this, 0, address);
  AddOrReplaceConnection(conn);
  return conn;
}

void UDPPort::OnNetworkTypeChanged(const rtc::Network* network) {
  Port::OnNetworkTypeChanged(network);
  // Read after the base call so that a cost updated there is seen. Running chains ask the port for
  // the limit at each answer, so they follow the change, but a chain that has ended is not
  // restarted.
  stun_keepalive_lifetime_ = KeepaliveLifetime(network_cost());
}

StunPort::StunPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                   const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
                   const std::string& username, const std::string& password,
                   const ServerAddresses& servers, const std::string& origin)
    : UDPPort(thread, STUN_PORT_TYPE, factory, network, ip, min_port, max_port, username,
              password, origin, false) {
  set_server_addresses(servers);
}

void StunPort::PrepareAddress() { SendStunBindingRequests(); }

StunBindingRequest::StunBindingRequest(UDPPort* port, const rtc::SocketAddress& server_addr,
                                       int64_t start_time)
    : port_(port), server_addr_(server_addr), start_time_(start_time) {}

void StunBindingRequest::Prepare(StunMessage* request) { request->SetType(STUN_BINDING_REQUEST); }

bool StunBindingRequest::WithinLifetime(int64_t now) const {
  // Example: with a limit of 120000 ms, a delay of 10000 ms and answers after 50 ms, requests
  // leave every 10050 ms. The answer at 110600 ms still schedules one for 120600 ms, whose answer
  // at 120650 ms ends the chain.
  const int lifetime = port_->stun_keepalive_lifetime();
  return lifetime < 0 || now - start_time_ <= lifetime;
}

void StunBindingRequest::OnResponse(StunMessage* response) {
  const StunAddressAttribute* mapped = response->GetAddress(STUN_ATTR_MAPPED_ADDRESS);
  // The XOR form is read only when the plain attribute is absent.
  if (!mapped)
    mapped = response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
  if (!mapped) {
    RTC_LOG(LS_ERROR) << "Binding response missing mapped address.";
  } else if (mapped->GetAddress().family() != AF_INET &&
             mapped->GetAddress().family() != AF_INET6) {
    RTC_LOG(LS_ERROR) << "Binding address has bad family";
  } else {
    port_->OnStunBindingRequestSucceeded(server_addr_, mapped->GetAddress());
  }
  // Reached even when the answer held no usable address, so the chain goes on. The successor
  // inherits start_time_; a fresh time would restart the lifetime at each step and the limit would
  // never be reached.
  if (WithinLifetime(rtc::TimeMillis())) {
    port_->requests_.SendDelayed(new StunBindingRequest(port_, server_addr_, start_time_),
                                 port_->stun_keepalive_delay());
  }
}

void StunBindingRequest::OnErrorResponse(StunMessage* response) {
  const StunErrorCodeAttribute* attr = response->GetErrorCode();
  if (!attr) {
    RTC_LOG(LS_ERROR) << "Missing binding response error code.";
  } else {
    RTC_LOG(LS_ERROR) << "Binding error response:"
                      << " class=" << attr->eclass() << " number=" << attr->number()
                      << " reason='" << attr->reason() << "'";
  }
  // May concern a server that succeeded earlier, since keep-alive requests can fail too; ready_
  // then prevents a second signal.
  port_->OnStunBindingOrResolveRequestFailed(server_addr_);
  const int64_t now = rtc::TimeMillis();
  // Example: an error 45000 ms after the start is retried at 55000 ms, and another error then ends
  // the chain. A chain that has been answered for longer than the window likewise ends at its
  // first error.
  if (WithinLifetime(now) && now - start_time_ < kRetryAfterErrorWindowMs) {
    port_->requests_.SendDelayed(new StunBindingRequest(port_, server_addr_, start_time_),
                                 port_->stun_keepalive_delay());
  }
}

void StunBindingRequest::OnTimeout() {
  RTC_LOG(LS_ERROR) << "Binding request timed out from "
                    << port_->socket_->GetLocalAddress().ToSensitiveString() << " ("
                    << port_->Network()->name() << ")";
  // No successor is scheduled, so a time-out ends this server's chain whatever lifetime remains.
  port_->OnStunBindingOrResolveRequestFailed(server_addr_);
}

}  // namespace cricket
