/*
 * Runs one session's port creation on one network as a chain of messages to itself. Start() posts
 * the first phase; OnMessage creates that phase's ports, hands them to the session through
 * AddAllocatedPort and posts the next phase, until the last one signals completion. The session
 * owns the ports, while this class keeps plain pointers to its UDP and shared-socket TURN ports so
 * that OnReadPacket can route packets. Enabling a protocol is a separate step that releases
 * candidates the session has held back. Init() must come before Start().
 */
#include "webrtc/p2p/client/allocationsequence.h"

#include <algorithm>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/relayport.h"
#include "webrtc/p2p/base/tcpport.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

const char* const kPhaseNames[] = {"Udp", "Relay", "Tcp", "SslTcp"};

// Relay-only operation starts at the relay phase.
int FirstPhase() {
  return webrtc::KivGlobalConfig::connect_to_which_rtc_ == 1 ? AllocationSequence::kPhaseRelay
                                                             : AllocationSequence::kPhaseUdp;
}

}  // namespace

// The address is read once here. If the network's best IP changes later, DisableEquivalentPhases
// sees the mismatch and no longer lets this sequence stand in for a new one.
AllocationSequence::AllocationSequence(BasicPortAllocatorSession* session, rtc::Network* network,
                                       PortConfiguration* config, uint32_t flags)
    : session_(session),
      network_(network),
      ip_(network->GetBestIP()),
      config_(config),
      flags_(flags),
      phase_(FirstPhase()) {}

// A phase message may still be queued; it must not reach a deleted handler.
AllocationSequence::~AllocationSequence() { session_->network_thread()->Clear(this); }

void AllocationSequence::Init() {
  RTC_LOG(LS_VERBOSE) << "AllocationSequence::Init "
                      << " bestip " << ip_.ToString() << " minport " << allocator()->min_port()
                      << " maxport " << allocator()->max_port() << " state " << state_
                      << " phase " << phase_ << " flags 0x" << ToHex(flags_);
  if (!IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET))
    return;
  // When binding fails the pointer stays null, and CreateUDPPorts falls back to a port with a
  // socket of its own.
  udp_socket_.reset(session_->socket_factory()->CreateUdpSocket(
      rtc::SocketAddress(ip_, 0), allocator()->min_port(), allocator()->max_port()));
  if (udp_socket_)
    udp_socket_->SignalReadPacket.connect(this, &AllocationSequence::OnReadPacket);
}

void AllocationSequence::Start() {
  RTC_LOG(LS_VERBOSE) << "AllocationSequence::Start bestip " << ip_.ToString();
  state_ = kRunning;
  // Posting, rather than running the phase here, lets DoAllocate finish adding the sequence to the
  // session's list before its ports appear.
  session_->network_thread()->Post(RTC_FROM_HERE, this,
                                   BasicPortAllocatorSession::MSG_ALLOCATION_PHASE);
}

void AllocationSequence::Stop() {
  RTC_LOG(LS_INFO) << "AllocationSequence::Stop bestip " << ip_.ToString();
  // Acts on a running sequence alone, so a completed one stays kCompleted and doesn't look
  // interrupted to the session's OnConfigStop.
  if (state_ == kRunning) {
    state_ = kStopped;
    session_->network_thread()->Clear(this, BasicPortAllocatorSession::MSG_ALLOCATION_PHASE);
  }
}

void AllocationSequence::Clear() {
  RTC_LOG(LS_VERBOSE) << "AllocationSequence::Clear bestip " << ip_.ToString();
  udp_port_ = nullptr;
  turn_ports_.clear();
}

void AllocationSequence::OnMessage(rtc::Message* /*msg*/) {
  RTC_LOG(LS_INFO) << "Jingle:" << network_->ToString() << ": "
                   << "Allocation Phase=" << kPhaseNames[phase_] << " nname: " << network_->name()
                   << " ndesc: " << network_->description() << " nstr: " << network_->ToString()
                   << " phase: " << phase_;
  // With step delay d, the four phases run at about 0, d, 2d and 3d; a relay-only sequence starts
  // at kPhaseRelay and has three. phase_ doesn't pass kPhaseSslTcp, because that phase leaves
  // kRunning, and this also keeps the kPhaseNames index in range.
  switch (phase_) {
    case kPhaseUdp:
      CreateUDPPorts();
      CreateStunPorts();
      // Comes after the ports: candidates they gathered at once are held back by the session and
      // delivered together by this call.
      EnableProtocol(PROTO_UDP);
      break;
    case kPhaseRelay:
      // The UDP phase that otherwise enables UDP was skipped, and without this call UDP relay
      // candidates would stay held back.
      if (FirstPhase() == kPhaseRelay)
        EnableProtocol(PROTO_UDP);
      CreateRelayPorts();
      break;
    case kPhaseTcp:
      CreateTCPPorts();
      EnableProtocol(PROTO_TCP);
      break;
    case kPhaseSslTcp:
      // Set before the completion signal below, since CandidatesAllocationDone returns false while
      // a sequence is kRunning.
      state_ = kCompleted;
      EnableProtocol(PROTO_SSLTCP);
      break;
  }
  if (state_ == kRunning) {
    ++phase_;
    session_->network_thread()->PostDelayed(RTC_FROM_HERE, allocator()->step_delay(), this,
                                            BasicPortAllocatorSession::MSG_ALLOCATION_PHASE);
  } else {
    session_->network_thread()->Clear(this, BasicPortAllocatorSession::MSG_ALLOCATION_PHASE);
    RTC_LOG(LS_VERBOSE) << "AllocationSequence cleared";
    SignalPortAllocationComplete(this);
  }
}

void AllocationSequence::DisableEquivalentPhases(rtc::Network* network,
                                                 PortConfiguration* config, uint32_t* flags) {
  // A sequence marked as failed, or one made for another network or address, covers nothing, so
  // the caller gathers afresh.
  if (network_failed_ || network != network_ || ip_ != network->GetBestIP())
    return;
  *flags |= PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP;
  if (!config || !config_)
    return;
  // The STUN lists must be equal, but for relays it is enough that this sequence has some. With
  // equal lists and a relay configured, UDP, TCP, STUN and relay are all switched off and
  // DoAllocate creates no second sequence.
  if (config_->StunServers() == config->StunServers())
    *flags |= PORTALLOCATOR_DISABLE_STUN;
  if (!config_->relays.empty())
    *flags |= PORTALLOCATOR_DISABLE_RELAY;
}

bool AllocationSequence::ProtocolEnabled(ProtocolType proto) const {
  return std::find(protocols_.begin(), protocols_.end(), proto) != protocols_.end();
}

void AllocationSequence::EnableProtocol(ProtocolType proto) {
  if (ProtocolEnabled(proto))
    return;
  RTC_LOG(LS_VERBOSE) << "AllocationSequence::EnableProtocol " << proto;
  // Recorded before the session is told, so that candidates arriving during the call already count
  // as enabled.
  protocols_.push_back(proto);
  session_->OnProtocolEnabled(this, proto);
}

bool AllocationSequence::ReleaseSocket() {
  // The caller must make sure that no port uses the socket any more; RegatherOnFailedNetworks
  // checks that the sequence has no port left.
  if (!udp_socket_)
    return false;
  RTC_LOG(LS_INFO) << "Clear socket: " << udp_socket_->GetLocalAddress().ToString();
  udp_socket_.reset();
  return true;
}

void AllocationSequence::CreateUDPPorts() {
  if (IsFlagSet(PORTALLOCATOR_DISABLE_UDP)) {
    RTC_LOG(LS_VERBOSE) << "AllocationSequence: UDP ports disabled, skipping.";
    return;
  }
  const bool emit_local = !IsFlagSet(PORTALLOCATOR_DISABLE_DEFAULT_LOCAL_CANDIDATE);
  std::unique_ptr<UDPPort> port;
  if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET) && udp_socket_) {
    port = std::make_unique<UDPPort>(session_->network_thread(), session_->socket_factory(),
                                     network_, udp_socket_.get(), session_->username(),
                                     session_->password(), allocator()->origin(), emit_local);
  } else {
    port = std::make_unique<UDPPort>(
        session_->network_thread(), session_->socket_factory(), network_, ip_,
        allocator()->min_port(), allocator()->max_port(), session_->username(),
        session_->password(), allocator()->origin(), emit_local);
  }
  if (!port->Init())
    return;
  if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET)) {
    udp_port_ = port.get();
    port->SignalDestroyed.connect(this, &AllocationSequence::OnPortDestroyed);
    // The UDP port does the STUN queries in shared mode, so its servers must be set before
    // AddAllocatedPort, which starts gathering.
    if (!IsFlagSet(PORTALLOCATOR_DISABLE_STUN) && config_ && !config_->StunServers().empty()) {
      RTC_LOG(LS_INFO) << "AllocationSequence: UDPPort will be handling the "
                       << "STUN candidate generation.";
      port->set_server_addresses(config_->StunServers());
    }
  }
  session_->AddAllocatedPort(port.release(), this, true);
}

void AllocationSequence::CreateStunPorts() {
  if (IsFlagSet(PORTALLOCATOR_DISABLE_STUN)) {
    RTC_LOG(LS_VERBOSE) << "AllocationSequence: STUN ports disabled, skipping.";
    return;
  }
  // The UDP port already queries the STUN servers in this mode.
  if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET))
    return;
  if (!config_ || config_->StunServers().empty()) {
    RTC_LOG(LS_WARNING) << "AllocationSequence: No STUN server configured, skipping.";
    return;
  }
  auto port = std::make_unique<StunPort>(
      session_->network_thread(), session_->socket_factory(), network_, ip_,
      allocator()->min_port(), allocator()->max_port(), session_->username(),
      session_->password(), config_->StunServers(), allocator()->origin());
  if (port->Init())
    session_->AddAllocatedPort(port.release(), this, true);
}

void AllocationSequence::CreateTCPPorts() {
  if (IsFlagSet(PORTALLOCATOR_DISABLE_TCP)) {
    RTC_LOG(LS_VERBOSE) << "AllocationSequence: TCP ports disabled, skipping.";
    return;
  }
  session_->AddAllocatedPort(
      new TCPPort(session_->network_thread(), session_->socket_factory(), network_, ip_,
                  allocator()->min_port(), allocator()->max_port(), session_->username(),
                  session_->password(), allocator()->allow_tcp_listen()),
      this, true);
}

void AllocationSequence::CreateRelayPorts() {
  if (IsFlagSet(PORTALLOCATOR_DISABLE_RELAY)) {
    RTC_LOG(LS_VERBOSE) << "AllocationSequence: Relay ports disabled, skipping.";
    return;
  }
  if (!config_ || config_->relays.empty()) {
    RTC_LOG(LS_WARNING) << "AllocationSequence: No relay server configured, skipping.";
    return;
  }
  for (const RelayServerConfig& relay : config_->relays) {
    if (relay.type == RELAY_GTURN) {
      CreateGturnPort(relay);
    } else if (relay.type == RELAY_TURN) {
      CreateTurnPort(relay);
    }
  }
}

void AllocationSequence::CreateGturnPort(const RelayServerConfig& config) {
  // The configuration's user name and password are the session's ICE ones.
  auto* port = new RelayPort(session_->network_thread(), session_->socket_factory(), network_, ip_,
                             allocator()->min_port(), allocator()->max_port(), config_->username,
                             config_->password);
  // Adopted first: the session gives the port its proxy, which decides
  // where a pseudo-TLS server address goes in the list.
  session_->AddAllocatedPort(port, this, false);
  for (const ProtocolAddress& address : config.ports) {
    port->AddServerAddress(address);
    port->AddExternalAddress(address);
  }
  // Called here because adoption was told to skip it; the server addresses have to be in the list
  // first.
  port->PrepareAddress();
}

void AllocationSequence::CreateTurnPort(const RelayServerConfig& config) {
  for (const ProtocolAddress& server : config.ports) {
    if (IsFlagSet(PORTALLOCATOR_DISABLE_UDP_RELAY) && server.proto == PROTO_UDP)
      continue;
    // Once a complete best address is set, this narrows gathering to server entries that match it
    // in both address and protocol. An incomplete best_ip_ filters nothing.
    if (webrtc::KivGlobalConfig::IsStandardRtc() && !webrtc::KivGlobalConfig::IsIceFlagBit1Set() &&
        best_ip_.address.IsComplete() &&
        (server.address != best_ip_.address || server.proto != best_ip_.proto)) {
      RTC_LOG(LS_INFO) << "CreateTurnPort bypass " << server.address.ToString();
      continue;
    }
    const int server_family = server.address.ipaddr().family();
    // AF_UNSPEC passes: a server known by host name has no family until it is resolved.
    if (server_family != AF_UNSPEC && server_family != ip_.family()) {
      RTC_LOG(LS_INFO) << "Server and local address families are not compatible. "
                       << "Server address: " << server.address.ipaddr().ToString()
                       << " Local address: " << ip_.ToString();
      continue;
    }
    CreateRelayPortArgs args;
    args.network_thread = session_->network_thread();
    args.socket_factory = session_->socket_factory();
    args.network = network_;
    args.ip = ip_;
    args.min_port = allocator()->min_port();
    args.max_port = allocator()->max_port();
    args.username = session_->username();
    args.password = session_->password();
    args.server = server;
    args.config = &config;
    args.origin = allocator()->origin();
    // TURN over TCP needs a connection of its own, so the shared socket serves UDP servers alone.
    const bool shared = IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET) &&
                        server.proto == PROTO_UDP && udp_socket_;
    if (shared)
      args.shared_socket = udp_socket_.get();
    std::unique_ptr<TurnPort> port = allocator()->relay_port_factory()->Create(args);
    if (!port)
      continue;
    if (shared) {
      turn_ports_.push_back(port.get());
      port->SignalDestroyed.connect(this, &AllocationSequence::OnPortDestroyed);
    }
    // Both settings precede adoption, which logs the id and starts preparing a UDP port
    // immediately.
    port->set_island_call_id(MakeIslandCallId(port.get()));
    port->SetTlsCertPolicy(config.tls_cert_policy);
    session_->AddAllocatedPort(port.release(), this, true);
  }
}

std::string AllocationSequence::MakeIslandCallId(const Port* port) const {
  if (!port)
    return "";
  // The port has not been adopted yet: its component and generation are
  // still the construction values (1 and 0). The session id, drawn per
  // session, is what tells the sessions' ids apart.
  const TurnPort* turn = static_cast<const TurnPort*>(port);
  // For session id S, content audio, component 1, generation 0, protocol value 0 and server port
  // 3478 this gives S_audiox1x0+0+d96. The static_cast above is unchecked, so the caller must pass
  // a TurnPort.
  return session_->session_id() + "_" + session_->content_name() + "x" +
         ToHex(static_cast<uint32_t>(port->component())) + "x" + ToHex(port->generation()) + "+" +
         ToHex(turn->GetProtocol()) + "+" + ToHex(turn->server_address().address.port());
}

void AllocationSequence::OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data,
                                      size_t size, const rtc::SocketAddress& remote_addr,
                                      const rtc::PacketTime& packet_time) {
  bool turn_port_found = false;
  // Several TURN ports can use the same server, so matching ports are offered the packet in turn
  // until one takes it. If none does, the UDP port gets it just when that address is also one of
  // its STUN servers. A packet from an address no TURN port knows goes to the UDP port directly.
  for (TurnPort* port : turn_ports_) {
    if (port->server_address().address == remote_addr) {
      if (port->HandleIncomingPacket(socket, data, size, remote_addr, packet_time))
        return;
      turn_port_found = true;
    }
  }
  if (udp_port_ &&
      (!turn_port_found || udp_port_->server_addresses().count(remote_addr) > 0)) {
    udp_port_->HandleIncomingPacket(socket, data, size, remote_addr, packet_time);
  }
}

void AllocationSequence::OnPortDestroyed(PortInterface* port) {
  // Forgets the plain pointer when its port goes away, so that OnReadPacket can't call into a
  // deleted port.
  if (udp_port_ == port) {
    udp_port_ = nullptr;
    return;
  }
  auto it = std::find(turn_ports_.begin(), turn_ports_.end(), port);
  if (it != turn_ports_.end())
    turn_ports_.erase(it);
  else
    RTC_LOG(LS_ERROR) << "Unexpected OnPortDestroyed for nonexistent port.";
}

}  // namespace cricket
