/*
 * Drives the gathering of a session: it fixes the configuration, starts allocation sequences on
 * the usable networks, adopts the ports they make and tells listeners about ports, candidates,
 * pruning and completion. Startup is a chain of messages on the network thread: configuration
 * start, configuration ready, allocate, sequences created. An adopted port has an entry in ports_
 * whose state decides what its signals do; candidates and results from a port without an entry are
 * ignored. Whether gathering is done is worked out afresh from the sequence and port states.
 * Configurations stay until the session dies, since sequences point to them.
 */
#include "webrtc/p2p/client/basicportallocator.h"

#include <stdio.h>

#include <algorithm>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/client/allocationsequence.h"
#include "webrtc/rtc_base/logging.h"

// Names the session operation that posts.
#define FROM_SESSION(name) ::rtc::Location(name, __FILE__ ":" RTC_LOCATION_STRINGIZE(__LINE__))

namespace cricket {
namespace {

// TURN ports over TCP are prepared this long after adoption.
constexpr int kTurnPortPrepareDelayMs = 10;
// Networks costlier than the cheapest by more than this are dropped.
constexpr uint16_t kCostlyNetworkMargin = 10;

// Holds a port for the delayed preparation.
struct PortMessageData : public rtc::MessageData {
  explicit PortMessageData(Port* port) : port(port) {}
  Port* port;
};

int ProtocolPriority(ProtocolType protocol) {
  switch (protocol) {
    case PROTO_UDP:
      return 2;
    case PROTO_TCP:
      return 1;
    default:
      return 0;
  }
}

int FamilyPriority(int family) {
  return family == AF_INET6 ? 2 : family == AF_INET ? 1 : 0;
}

// Positive when |a| is the better TURN port, negative when |b| is.
int ComparePort(const Port* a, const Port* b) {
  // Protocol decides first and the family breaks ties. UDP over IPv4 against TCP over IPv6 gives 2
  // - 1 = 1, so the first wins; of two UDP ports, IPv6 beats IPv4, also by 2 - 1 = 1. Zero means
  // equally good, and PruneTurnPorts then keeps both.
  const int protocol_diff = ProtocolPriority(a->GetProtocol()) - ProtocolPriority(b->GetProtocol());
  if (protocol_diff != 0)
    return protocol_diff;
  return FamilyPriority(a->Network()->GetBestIP().family()) -
         FamilyPriority(b->Network()->GetBestIP().family());
}

bool IsRelay(const Port* port) { return port->Type() == RELAY_PORT_TYPE; }

// Relay type alone doesn't prove the class: a relay port that isn't a TurnPort gives null, which
// callers have to check.
const TurnPort* AsTurnPort(const Port* port) {
  return IsRelay(port) ? dynamic_cast<const TurnPort*>(port) : nullptr;
}

}  // namespace

std::string ToHex(uint32_t value) {
  // Lower-case digits without prefix or padding, so 3478 becomes d96. A 32-bit value needs at most
  // eight digits, which fits the buffer.
  char text[16];
  snprintf(text, sizeof(text), "%x", value);
  return text;
}

BasicPortAllocator::BasicPortAllocator(rtc::NetworkManager* network_manager,
                                       rtc::PacketSocketFactory* socket_factory)
    : network_manager_(network_manager),
      socket_factory_(socket_factory),
      relay_port_factory_(&default_relay_port_factory_) {}

// Sessions reach back through this allocator to the network manager when they are destroyed, so
// the pool is emptied while the allocator is still whole.
BasicPortAllocator::~BasicPortAllocator() { DiscardCandidatePool(); }

PortAllocatorSession* BasicPortAllocator::CreateSessionInternal(const std::string& content_name,
                                                                int component,
                                                                const std::string& ice_ufrag,
                                                                const std::string& ice_pwd) {
  RTC_LOG(LS_VERBOSE) << "BasicPortAllocator::CreateSessionInternal "
                      << " cnt_name " << content_name << " component " << component
                      << " ice_ufrag " << ice_ufrag;
  auto* session = new BasicPortAllocatorSession(this, content_name, component, ice_ufrag, ice_pwd);
  session->SignalIceRegathering.connect(this, &BasicPortAllocator::OnIceRegathering);
  return session;
}

void BasicPortAllocator::OnIceRegathering(PortAllocatorSession* session,
                                          IceRegatheringReason reason) {
  if (!metrics_observer() || IsPooled(session))
    return;
  metrics_observer()->IncrementEnumCounter(webrtc::kEnumCounterIceRegathering,
                                           static_cast<int>(reason),
                                           static_cast<int>(IceRegatheringReason::MAX_VALUE));
}

PortConfiguration::PortConfiguration(const ServerAddresses& stun_servers,
                                     const std::string& username, const std::string& password)
    : stun_servers(stun_servers), username(username), password(password) {
  if (!stun_servers.empty())
    stun_address = *stun_servers.begin();
}

ServerAddresses PortConfiguration::StunServers() {
  // Merges into the stored set and returns a copy; repeated calls add nothing new, because a set
  // ignores duplicates.
  if (!stun_address.IsNil())
    stun_servers.insert(stun_address);
  for (const RelayServerConfig& relay : relays) {
    if (relay.type != RELAY_TURN || relay.ports.empty())
      continue;
    const bool has_udp = std::any_of(relay.ports.begin(), relay.ports.end(),
                                     [](const ProtocolAddress& a) { return a.proto == PROTO_UDP; });
    if (has_udp)
      stun_servers.insert(relay.ports.front().address);
  }
  return stun_servers;
}

BasicPortAllocatorSession::BasicPortAllocatorSession(BasicPortAllocator* allocator,
                                                     const std::string& content_name,
                                                     int component, const std::string& ice_ufrag,
                                                     const std::string& ice_pwd)
    : PortAllocatorSession(content_name, component, ice_ufrag, ice_pwd, allocator->flags()),
      allocator_(allocator),
      socket_factory_(allocator->socket_factory()),
      prune_turn_ports_(allocator->prune_turn_ports()) {
  // Connected before updating starts, so that the first network signal, which OnNetworkChanged
  // needs to start a waiting allocation, can't be missed.
  allocator_->network_manager()->SignalNetworksChanged.connect(
      this, &BasicPortAllocatorSession::OnNetworkChanged);
  allocator_->network_manager()->StartUpdating();
}

BasicPortAllocatorSession::~BasicPortAllocatorSession() {
  // The order of teardown matters. Queued messages go before the objects they refer to, then the
  // sequences forget their ports, then the ports die. The sequences go last because they own the
  // UDP sockets that ports may still use.
  allocator_->network_manager()->StopUpdating();
  if (network_thread_)
    network_thread_->Clear(this);
  for (auto& sequence : sequences_)
    sequence->Clear();
  // A dying port must not come back into the list being emptied.
  std::vector<PortData> ports;
  ports.swap(ports_);
  for (PortData& data : ports)
    delete data.port();
  configs_.clear();
  sequences_.clear();
}

std::string BasicPortAllocatorSession::Identity() const {
  char text[32];
  snprintf(text, sizeof(text), "%p", static_cast<const void*>(this));
  return text;
}

void BasicPortAllocatorSession::StartGettingPorts() {
  // The calling thread becomes the network thread. Later steps post to this pointer, so this call
  // has to precede ConfigReady, ClearGettingPorts and the others that use it.
  network_thread_ = rtc::Thread::Current();
  state_ = SessionState::GATHERING;
  if (!socket_factory_) {
    owned_socket_factory_ = std::make_unique<rtc::BasicPacketSocketFactory>(network_thread_);
    socket_factory_ = owned_socket_factory_.get();
  }
  network_thread_->Post(FROM_SESSION("StartGettingPorts"),
                        this, MSG_CONFIG_START);
  RTC_LOG(LS_INFO) << "StartGettingPorts with prune_turn_ports " << (prune_turn_ports_ ? 1 : 0)
                   << " sess " << Identity();
}

void BasicPortAllocatorSession::ClearGettingPorts() {
  // Removed before the sequences are stopped, as an allocation still in the queue could otherwise
  // start new ones afterwards.
  network_thread_->Clear(this, MSG_ALLOCATE);
  for (auto& sequence : sequences_)
    sequence->Stop();
  network_thread_->Post(FROM_SESSION("ClearGettingPorts"),
                        this, MSG_CONFIG_STOP);
  state_ = SessionState::CLEARED;
  RTC_LOG(LS_INFO) << "ClearGettingPorts sess " << Identity();
}

void BasicPortAllocatorSession::StopGettingPorts() {
  ClearGettingPorts();
  // Set after the call, which leaves the state at CLEARED.
  state_ = SessionState::STOPPED;
  RTC_LOG(LS_INFO) << "StopGettingPorts sess " << Identity();
}

void BasicPortAllocatorSession::OnMessage(rtc::Message* message) {
  switch (message->message_id) {
    case MSG_CONFIG_START:
      GetPortConfigurations();
      break;
    case MSG_CONFIG_READY:
      OnConfigReady(static_cast<PortConfiguration*>(message->data));
      break;
    case MSG_ALLOCATE:
      OnAllocate();
      break;
    case MSG_SEQUENCEOBJECTS_CREATED:
      OnAllocationSequenceObjectsCreated();
      break;
    case MSG_CONFIG_STOP:
      OnConfigStop();
      break;
    case MSG_PREPARE_TURN_PORT: {
      std::unique_ptr<PortMessageData> data(static_cast<PortMessageData*>(message->data));
      // The port may have been destroyed during the delay. FindPort compares pointers without
      // following them, and the unique_ptr frees the message data in either case.
      if (FindPort(data->port))
        data->port->PrepareAddress();
      break;
    }
    default:
      break;
  }
}

void BasicPortAllocatorSession::GetPortConfigurations() {
  // Ownership passes through the posted message to OnConfigReady, which stores the object in
  // configs_.
  auto* config = new PortConfiguration(allocator_->stun_servers(), username(), password());
  for (const RelayServerConfig& turn : allocator_->turn_servers())
    config->relays.push_back(turn);
  ConfigReady(config);
}

void BasicPortAllocatorSession::ConfigReady(PortConfiguration* config) {
  network_thread_->Post(FROM_SESSION("ConfigReady"), this,
                        MSG_CONFIG_READY, config);
}

void BasicPortAllocatorSession::OnConfigReady(PortConfiguration* config) {
  // A null configuration adds nothing but still triggers allocation, with the latest stored
  // configuration if there is one.
  if (config)
    configs_.emplace_back(config);
  network_thread_->Post(FROM_SESSION("AllocatePorts"), this,
                        MSG_ALLOCATE);
}

void BasicPortAllocatorSession::OnAllocate() {
  // Before the first network signal nothing is allocated; allocation_started_ is set regardless,
  // so that OnNetworkChanged knows it has to start the gathering.
  if (network_manager_started_ && !IsStopped())
    DoAllocate();
  allocation_started_ = true;
}

std::vector<rtc::Network*> BasicPortAllocatorSession::GetNetworks() {
  rtc::NetworkManager* manager = allocator_->network_manager();
  if (manager->enumeration_permission() == rtc::NetworkManager::ENUMERATION_BLOCKED)
    set_flags(flags() | PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION);
  rtc::NetworkManager::NetworkList networks;
  if (flags() & PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION) {
    manager->GetAnyAddressNetworks(&networks);
  } else {
    manager->GetNetworks(&networks);
    // The any-address networks serve as a fallback for an empty list and as an addition when the
    // flag asks for them.
    if (networks.empty() || (flags() & PORTALLOCATOR_ENABLE_ANY_ADDRESS_PORTS))
      manager->GetAnyAddressNetworks(&networks);
  }
  const int ignore_mask = allocator_->network_ignore_mask();
  networks.erase(std::remove_if(networks.begin(), networks.end(),
                                [&](rtc::Network* n) { return (n->type() & ignore_mask) != 0; }),
                 networks.end());
  if (flags() & PORTALLOCATOR_DISABLE_COSTLY_NETWORKS) {
    // The limit is relative to the cheapest network left after the mask: if that one costs 0, a
    // network of cost 10 stays and one of cost 11 is dropped.
    uint16_t lowest_cost = 999;
    for (rtc::Network* network : networks)
      lowest_cost = std::min(lowest_cost, ComputeNetworkCost(network->type()));
    networks.erase(std::remove_if(networks.begin(), networks.end(),
                                  [&](rtc::Network* n) {
                                    return ComputeNetworkCost(n->type()) > lowest_cost + kCostlyNetworkMargin;
                                  }),
                   networks.end());
  }
  return networks;
}

void BasicPortAllocatorSession::DoAllocate() {
  std::vector<rtc::Network*> networks = GetNetworks();
  bool done_signal_needed = false;
  if (networks.empty()) {
    RTC_LOG(LS_WARNING) << "Machine has no networks; no ports will be allocated";
    done_signal_needed = true;
  } else {
    RTC_LOG(LS_INFO) << "Allocate ports on " << networks.size() << " networks, sess "
                     << Identity();
    // The newest configuration applies; sequences made earlier keep pointers to theirs, so older
    // entries of configs_ must stay alive.
    PortConfiguration* config = configs_.empty() ? nullptr : configs_.back().get();
    for (rtc::Network* network : networks) {
      uint32_t sequence_flags = flags();
      RTC_LOG(LS_VERBOSE) << "BasicPortAllocatorSession::DoAllocate w.r.t. "
                          << network->ToString() << " seq_flags 0x" << ToHex(sequence_flags)
                          << " sess " << Identity();
      // When the session's own flags disable every phase no sequence is made, yet the message
      // below is still posted so that gathering can finish.
      if ((sequence_flags & kDisableAllPhases) == kDisableAllPhases) {
        done_signal_needed = true;
        break;
      }
      // DisableEquivalentPhases turns the relay phase off just when the older sequence has relays.
      // Without this line, a network with no relays configured would not count as fully covered,
      // and another round would add a needless sequence for it.
      if (!config || config->relays.empty())
        sequence_flags |= PORTALLOCATOR_DISABLE_RELAY;
      const rtc::IPAddress best = network->GetBestIP();
      if (!(sequence_flags & PORTALLOCATOR_ENABLE_IPV6) && best.family() == AF_INET6)
        continue;
      if (!(sequence_flags & PORTALLOCATOR_ENABLE_IPV6_ON_WIFI) && best.family() == AF_INET6 &&
          network->type() == rtc::ADAPTER_TYPE_WIFI) {
        continue;
      }
      // The flags build up over the earlier sequences, so a network can be covered by several of
      // them together.
      for (auto& sequence : sequences_) {
        if ((sequence_flags & kDisableAllPhases) == kDisableAllPhases)
          break;
        sequence->DisableEquivalentPhases(network, config, &sequence_flags);
      }
      if ((sequence_flags & kDisableAllPhases) == kDisableAllPhases)
        continue;
      auto sequence = std::make_unique<AllocationSequence>(this, network, config, sequence_flags);
      sequence->SignalPortAllocationComplete.connect(
          this, &BasicPortAllocatorSession::OnPortAllocationComplete);
      // Init opens the shared socket and set_best_ip restricts the TURN servers, so both precede
      // Start. Start merely posts, so the sequence can join the list after it.
      sequence->Init();
      sequence->set_best_ip(best_ip_);
      RTC_LOG(LS_INFO) << "BasicPortAllocateSession::DoAllocate start allocation_sequence on "
                       << network->ToString() << ", sess " << Identity();
      sequence->Start();
      sequences_.push_back(std::move(sequence));
      done_signal_needed = true;
    }
  }
  // Posted behind the sequences' own first messages. For a machine without networks, this is the
  // message that leads to the completion signal.
  if (done_signal_needed) {
    network_thread_->Post(FROM_SESSION("DoAllocate"), this,
                          MSG_SEQUENCEOBJECTS_CREATED);
  }
}

void BasicPortAllocatorSession::OnNetworkChanged(bool default_local_address_changed) {
  RTC_LOG(LS_VERBOSE) << "BasicPortAllocatorSession::OnNetworkChanged";
  if (default_local_address_changed && (webrtc::KivGlobalConfig::ice_flags & 1))
    OnDefaultLocalAddressChanged();
  // Evaluated before network_manager_started_ is set below, so the first signal isn't reported as
  // a regathering.
  if (allocation_started_ && !IsStopped() && network_manager_started_)
    SignalIceRegathering(this, IceRegatheringReason::NETWORK_CHANGE);
  if (!network_manager_started_) {
    RTC_LOG(LS_INFO) << "Network manager has started";
    network_manager_started_ = true;
    // The allocate message may have run before this first signal; it then
    // allocated nothing, and nothing else would start the gathering.
    if (allocation_started_ && !IsStopped() && sequences_.empty())
      DoAllocate();
  }
}

void BasicPortAllocatorSession::OnDefaultLocalAddressChanged() {
  // A mobility ticket lets a TURN allocation follow the client to a new address, so just the ports
  // with a finished, live allocation are asked to renew it.
  for (PortData& data : ports_) {
    TurnPort* turn = IsRelay(data.port()) ? dynamic_cast<TurnPort*>(data.port()) : nullptr;
    // Over TCP the connection itself is the five-tuple: a ticket cannot move it.
    if (!turn || data.state() != STATE_COMPLETE || turn->server_address().proto == PROTO_TCP ||
        turn->state() != Port::KEEP_ALIVE_UNTIL_PRUNED || !turn->ready()) {
      continue;
    }
    RTC_LOG(LS_VERBOSE) << "OnDefaultLocalAddressChanged " << turn->ToString() << " pst "
                        << turn->turn_state();
    turn->RenewMobilityTicket(600);
  }
}

std::vector<rtc::Network*> BasicPortAllocatorSession::GetFailedNetworks() {
  std::vector<rtc::Network*> networks = GetNetworks();
  std::vector<std::string> alive;
  // A network counts as failed when no port on it has a connection. Names are compared, so two
  // Network objects with one name are the same network here.
  for (const PortData& data : ports_) {
    if (!data.port()->GetConnections().empty())
      alive.push_back(data.port()->Network()->name());
  }
  networks.erase(std::remove_if(networks.begin(), networks.end(),
                                [&](rtc::Network* n) {
                                  return std::find(alive.begin(), alive.end(), n->name()) !=
                                         alive.end();
                                }),
                 networks.end());
  return networks;
}

void BasicPortAllocatorSession::RegatherOnFailedNetworks(bool regather_all) {
  int released = 0;
  // Frees sockets left over from sequences marked as failed in an earlier round. A socket is
  // released just when no port of its sequence remains, since those ports may still use it.
  for (auto& sequence : sequences_) {
    if (!sequence->network_failed())
      continue;
    const bool has_port = std::any_of(ports_.begin(), ports_.end(), [&](const PortData& d) {
      return d.sequence() == sequence.get();
    });
    if (!has_port && sequence->ReleaseSocket())
      ++released;
  }
  if (released != 0) {
    RTC_LOG(LS_INFO) << "Clear " << released << " sockets that are no longer needed, sess "
                     << Identity();
  }
  std::vector<rtc::Network*> failed = GetFailedNetworks();
  if (failed.empty() && !regather_all) {
    RTC_LOG(LS_VERBOSE) << "Regather empty failed_network";
    return;
  }
  if (regather_all)
    failed = GetNetworks();
  // Without adapter enumeration, a round that is still running is left to finish first.
  if ((flags() & PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION) && !CandidatesAllocationDone()) {
    RTC_LOG(LS_VERBOSE) << "Regather !CandidatesAllocationDone";
    return;
  }
  RTC_LOG(LS_INFO) << "Regather candidates on failed " << failed.size() << " networks, sess "
                   << Identity();
  // Marking comes before DoAllocate: DisableEquivalentPhases ignores marked sequences, so the new
  // round can create ports on these networks again. Unmarked, the old sequences would switch off
  // the phases they cover and could leave nothing to gather.
  for (auto& sequence : sequences_) {
    if (std::find(failed.begin(), failed.end(), sequence->network()) != failed.end())
      sequence->set_network_failed();
  }
  std::vector<PortData*> to_prune = GetUnprunedPorts(failed);
  if (!to_prune.empty()) {
    RTC_LOG(LS_INFO) << "Prune " << to_prune.size() << " ports because their networks failed";
    PrunePortsAndRemoveCandidates(to_prune);
  }
  if (allocation_started_ && network_manager_started_ && !IsStopped()) {
    SignalIceRegathering(this, IceRegatheringReason::NETWORK_FAILURE);
    DoAllocate();
  }
}

void BasicPortAllocatorSession::OnAllocationSequenceObjectsCreated() {
  allocation_sequences_created_ = true;
  RTC_LOG(LS_VERBOSE) << "OnAllocationSequenceObjectsCreated";
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::OnConfigStop() {
  bool changed = false;
  for (PortData& data : ports_) {
    if (data.state() == STATE_INPROGRESS) {
      // The port was interrupted, so it is closed out as an error; left in progress, it could hold
      // back the completion signal.
      data.set_state(STATE_ERROR);
      changed = true;
    }
  }
  if (!changed) {
    // Stop() sends no completion signal, so a sequence cut short between phases needs this check
    // even when its ports were all finished.
    changed = std::any_of(sequences_.begin(), sequences_.end(), [](const auto& s) {
      return s->state() == AllocationSequence::kStopped;
    });
  }
  if (changed) {
    RTC_LOG(LS_VERBOSE) << "OnConfigStop";
    MaybeSignalCandidatesAllocationDone();
  }
}

bool BasicPortAllocatorSession::CandidatesAllocationDone() const {
  if (!allocation_sequences_created_)
    return false;
  // Done means that nothing is pending: no running sequence and no port in progress. Complete,
  // failed and pruned ports all count as finished.
  for (const auto& sequence : sequences_) {
    RTC_LOG(LS_VERBOSE) << "AllocationDone " << sequence.get() << " st " << sequence->state();
    if (sequence->state() == AllocationSequence::kRunning)
      return false;
  }
  for (const PortData& data : ports_) {
    RTC_LOG(LS_VERBOSE) << "AllocationDone port.st " << data.state() << " "
                        << data.port()->ToString();
    if (data.state() == STATE_INPROGRESS)
      return false;
  }
  return true;
}

void BasicPortAllocatorSession::MaybeSignalCandidatesAllocationDone() {
  // Nothing records an earlier signal, so a later round of gathering signals again, and so does a
  // repeated call while everything is done.
  if (!CandidatesAllocationDone())
    return;
  if (pooled()) {
    RTC_LOG(LS_INFO) << "All candidates gathered for pooled session.";
  } else {
    RTC_LOG(LS_INFO) << "All candidates gathered for " << content_name() << ":" << component()
                     << ":" << generation();
  }
  SignalCandidatesAllocationDone(this);
}

void BasicPortAllocatorSession::OnPortAllocationComplete(AllocationSequence* /*seq*/) {
  RTC_LOG(LS_VERBOSE) << "OnPortAllocationComplete";
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::UpdateIceParametersInternal() {
  // Brings existing ports in line with the session's current name, component and credentials;
  // later ports take these values as they are created and adopted.
  for (PortData& data : ports_) {
    data.port()->set_content_name(content_name());
    data.port()->SetIceParameters(component(), ice_ufrag(), ice_pwd());
  }
}

// Ports and candidates.

BasicPortAllocatorSession::PortData* BasicPortAllocatorSession::FindPort(Port* port) {
  // The result points into ports_ and is valid until an entry is added or removed.
  for (PortData& data : ports_) {
    if (data.port() == port)
      return &data;
  }
  return nullptr;
}

void BasicPortAllocatorSession::AddAllocatedPort(Port* port, AllocationSequence* seq,
                                                 bool prepare_address) {
  if (!port)
    return;
  RTC_LOG(LS_VERBOSE) << "Adding allocated port " << port->ToString() << " for "
                      << content_name();
  port->set_content_name(content_name());
  port->set_component(component());
  port->set_generation(generation());
  if (allocator_->proxy().type != rtc::PROXY_NONE)
  {
    port->set_user_agent(allocator_->user_agent());
    port->set_proxy(allocator_->proxy());
  }
  port->set_send_retransmit_count_attribute(
      (flags() & PORTALLOCATOR_ENABLE_STUN_RETRANSMIT_ATTRIBUTE) != 0);
  // From here on the session owns the port. The entry and the signal handlers must exist before
  // PrepareAddress, which can raise signals at once; OnCandidateReady drops a candidate from a
  // port it can't find.
  ports_.emplace_back(port, seq);
  port->SignalCandidateReady.connect(this, &BasicPortAllocatorSession::OnCandidateReady);
  port->SignalPortComplete.connect(this, &BasicPortAllocatorSession::OnPortComplete);
  port->SignalDestroyed.connect(this, &BasicPortAllocatorSession::OnPortDestroyed);
  port->SignalPortError.connect(this, &BasicPortAllocatorSession::OnPortError);
  port->SignalNotifiedToReallocate.connect(this,
                                           &BasicPortAllocatorSession::OnPortNotifiedToReallocate);
  const TurnPort* turn = AsTurnPort(port);
  if (turn)
    RTC_LOG_J(LS_INFO, port) << "Added port to allocator, IslandCallid " << turn->island_call_id();
  else
    RTC_LOG_J(LS_INFO, port) << "Added port to allocator";
  if (!prepare_address)
    return;
  if (turn && turn->server_address().proto == PROTO_TCP) {
    network_thread_->PostDelayed(FROM_SESSION("AddAllocatedPort"),
                                 kTurnPortPrepareDelayMs, this, MSG_PREPARE_TURN_PORT,
                                 new PortMessageData(port));
  } else {
    port->PrepareAddress();
  }
}

bool BasicPortAllocatorSession::CheckCandidateFilter(const Candidate& c) const {
  // An any-address candidate is of no use to a peer, whatever the filter; CandidatePairable treats
  // it separately.
  if (c.address().IsAnyIP())
    return false;
  if (c.type() == RELAY_PORT_TYPE)
    return (candidate_filter_ & CF_RELAY) != 0;
  if (c.type() == STUN_PORT_TYPE)
    return (candidate_filter_ & CF_REFLEXIVE) != 0;
  if (c.type() == LOCAL_PORT_TYPE) {
    if ((candidate_filter_ & CF_REFLEXIVE) && !c.address().IsPrivateIP())
      return true;
    return (candidate_filter_ & CF_HOST) != 0;
  }
  return false;
}

bool BasicPortAllocatorSession::CandidatePairable(const Candidate& c, const Port* port) const {
  if (CheckCandidateFilter(c))
    return true;
  // Such a candidate isn't announced, but the port can still send from its socket, so it may count
  // as pairable.
  return c.address().IsAnyIP() && (port->SharedSocket() || c.protocol() == TCP_PROTOCOL_NAME) &&
         (candidate_filter_ & CF_HOST) != 0;
}

Candidate BasicPortAllocatorSession::SanitizeRelatedAddress(const Candidate& c) const {
  Candidate copy = c;
  // The related address exposes what a candidate was derived from: the local address for a STUN
  // candidate, the mapped one for a relay candidate. It is blanked, keeping the address family,
  // when the filter or the flags withhold that kind of address.
  const uint32_t no_enumeration =
      PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION | PORTALLOCATOR_DISABLE_DEFAULT_LOCAL_CANDIDATE;
  const bool clear_stun = c.type() == STUN_PORT_TYPE &&
                          ((flags() & no_enumeration) == no_enumeration ||
                           !(candidate_filter_ & CF_HOST));
  const bool clear_relay = c.type() == RELAY_PORT_TYPE && !(candidate_filter_ & CF_REFLEXIVE);
  if (clear_stun || clear_relay)
    copy.set_related_address(rtc::EmptySocketAddressWithFamily(copy.address().family()));
  return copy;
}

void BasicPortAllocatorSession::GetCandidatesFromPort(const PortData& data,
                                                      std::vector<Candidate>* candidates) const {
  for (const Candidate& candidate : data.port()->Candidates()) {
    ProtocolType proto;
    // The filter and protocol conditions are those of OnCandidateReady, so a candidate held back
    // there is neither listed as ready nor reported as removed.
    if (!CheckCandidateFilter(candidate) || !StringToProto(candidate.protocol().c_str(), &proto) ||
        !data.sequence()->ProtocolEnabled(proto)) {
      continue;
    }
    candidates->push_back(SanitizeRelatedAddress(candidate));
  }
}

void BasicPortAllocatorSession::OnCandidateReady(Port* port, const Candidate& c) {
  PortData* data = FindPort(port);
  if (!data)
    return;
  RTC_LOG_J(LS_INFO, port) << "Gathered candidate: " << c.ToString(true);
  if (data->state() != STATE_INPROGRESS) {
    RTC_LOG(LS_WARNING) << "Discarding candidate because port is already done gathering.";
    return;
  }
  if (IsRelay(port)) {
    // The newest port wins when two relay ports report the same address: older live ones are
    // pruned and their candidates withdrawn before this one is announced.
    std::vector<PortData*> conflicted;
    for (PortData& other : ports_) {
      if (other.port() == port || !IsRelay(other.port()) || !other.has_pairable_candidate() ||
          !other.inprogress_or_complete()) {
        continue;
      }
      for (const Candidate& candidate : other.port()->Candidates()) {
        if (candidate.address() == c.address()) {
          conflicted.push_back(&other);
          break;
        }
      }
    }
    if (!conflicted.empty()) {
      RTC_LOG(LS_INFO) << "Prune " << conflicted.size() << " conflicted TURN ports";
      PrunePortsAndRemoveCandidates(conflicted);
    }
  }
  bool pruned = false;
  // Runs at the port's first pairable candidate. The flag is set first because
  // GetBestTurnPortForNetwork skips ports without it, and the newcomer would be left out of its
  // own comparison.
  if (CandidatePairable(c, port) && !data->has_pairable_candidate()) {
    data->set_has_pairable_candidate(true);
    if (prune_turn_ports_ && IsRelay(port))
      pruned = PruneTurnPorts(port);
    // PruneTurnPorts may have pruned this very port, which is then not announced. Otherwise the
    // port is announced before its candidate, and KeepAliveUntilPruned stops it from destroying
    // itself while it has no connections.
    if (data->state() != STATE_PRUNED) {
      RTC_LOG_J(LS_INFO, port) << "Port ready.";
      SignalPortReady(this, port);
      port->KeepAliveUntilPruned();
    }
  }
  ProtocolType proto = PROTO_UDP;
  const bool parsed = StringToProto(c.protocol().c_str(), &proto);
  const bool protocol_enabled = parsed && data->sequence()->ProtocolEnabled(proto);
  // A candidate whose protocol isn't enabled yet isn't lost: OnProtocolEnabled goes through the
  // ports again.
  if (data->ready() && CheckCandidateFilter(c) && protocol_enabled) {
    SignalCandidatesReady(this, std::vector<Candidate>{SanitizeRelatedAddress(c)});
  } else if (protocol_enabled) {
    RTC_LOG(LS_INFO) << "Discarding candidate because it doesn't match filter.";
  } else {
    RTC_LOG(LS_INFO) << "Not yet signaling candidate " << c.ToString(true) << " because protocol("
                     << (parsed ? static_cast<int>(proto) : -1) << ")"
                     << " is not yet enabled.";
  }
  // Pruning may have ended the last port in progress, so completion is checked again, after the
  // candidate has been dealt with.
  if (pruned) {
    RTC_LOG(LS_VERBOSE) << "OnCandidateReady";
    MaybeSignalCandidatesAllocationDone();
  }
}

BasicPortAllocatorSession::PortData* BasicPortAllocatorSession::GetBestTurnPortForNetwork(
    const std::string& network_name) {
  PortData* best = nullptr;
  for (PortData& data : ports_) {
    if (data.port()->Network()->name() != network_name || !IsRelay(data.port()) ||
        !data.has_pairable_candidate() || !data.inprogress_or_complete()) {
      continue;
    }
    // Strictly greater, so among equals the port added first stays the best.
    if (!best || ComparePort(data.port(), best->port()) > 0)
      best = &data;
  }
  return best;
}

bool BasicPortAllocatorSession::PruneTurnPorts(Port* newly_pairable_turn_port) {
  const std::string name = newly_pairable_turn_port->Network()->name();
  PortData* best = GetBestTurnPortForNetwork(name);
  if (!best)
    return false;
  Port* best_port = best->port();
  bool pruned = false;
  std::vector<PortData*> to_prune;
  for (PortData& data : ports_) {
    // Relay ports on the same network that rank below the best are pruned, even those with no
    // candidate yet; equals stay. If a TCP port turns pairable while a UDP one leads, the
    // comparison gives 1 - 2 = -1 and the newcomer goes.
    if (data.port()->Network()->name() != name || !IsRelay(data.port()) ||
        data.state() == STATE_PRUNED || ComparePort(data.port(), best_port) >= 0) {
      continue;
    }
    pruned = true;
    // The newcomer hasn't been announced, so it is pruned quietly; the others need their removal
    // signalled.
    if (data.port() == newly_pairable_turn_port) {
      data.set_state(STATE_PRUNED);
      data.port()->Prune();
    } else {
      to_prune.push_back(&data);
    }
  }
  if (!to_prune.empty()) {
    RTC_LOG(LS_INFO) << "Prune " << to_prune.size() << " low-priority TURN ports";
    PrunePortsAndRemoveCandidates(to_prune);
  }
  return pruned;
}

std::vector<BasicPortAllocatorSession::PortData*> BasicPortAllocatorSession::GetUnprunedPorts(
    const std::vector<rtc::Network*>& networks) {
  std::vector<PortData*> unpruned;
  for (PortData& data : ports_) {
    if (data.state() != STATE_PRUNED &&
        std::find(networks.begin(), networks.end(), data.sequence()->network()) !=
            networks.end()) {
      unpruned.push_back(&data);
    }
  }
  return unpruned;
}

void BasicPortAllocatorSession::PrunePortsAndRemoveCandidates(
    const std::vector<PortData*>& port_data_list) {
  std::vector<PortInterface*> pruned_ports;
  std::vector<Candidate> removed;
  for (PortData* data : port_data_list) {
    data->set_state(STATE_PRUNED);
    data->port()->Prune();
    pruned_ports.push_back(data->port());
    // Ports without a pairable candidate have announced none, so there is nothing to withdraw.
    // Clearing the flag keeps the same candidates from being withdrawn twice.
    if (data->has_pairable_candidate()) {
      GetCandidatesFromPort(*data, &removed);
      data->set_has_pairable_candidate(false);
    }
  }
  // Signals wait until the loop is over, so listeners find all the listed entries in their final
  // state.
  if (!pruned_ports.empty())
    SignalPortsPruned(this, pruned_ports);
  if (!removed.empty()) {
    RTC_LOG(LS_INFO) << "Removed " << removed.size() << " candidates";
    SignalCandidatesRemoved(this, removed);
  }
}

void BasicPortAllocatorSession::OnPortComplete(Port* port) {
  PortData* data = FindPort(port);
  if (!data)
    return;
  RTC_LOG_J(LS_INFO, port) << "Port completed gathering candidates.";
  // A pruned or failed port keeps its state even if it completes later.
  if (data->state() != STATE_INPROGRESS)
    return;
  data->set_state(STATE_COMPLETE);
  RTC_LOG(LS_VERBOSE) << "OnPortComplete";
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::OnPortError(Port* port) {
  PortData* data = FindPort(port);
  if (!data)
    return;
  RTC_LOG_J(LS_INFO, port) << "Port encountered error while gathering candidates.";
  if (data->state() != STATE_INPROGRESS)
    return;
  // An error ends gathering on this port just as completion does, so one failed port doesn't hold
  // up the rest.
  data->set_state(STATE_ERROR);
  RTC_LOG(LS_VERBOSE) << "OnPortError";
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::OnPortDestroyed(PortInterface* port) {
  auto it = std::find_if(ports_.begin(), ports_.end(),
                         [&](const PortData& d) { return d.port() == port; });
  if (it == ports_.end())
    return;
  // Drops the entry without deleting the port, which is destroying itself. During session teardown
  // ports_ is already empty, and the lookup above finds nothing.
  ports_.erase(it);
  RTC_LOG(LS_INFO) << "Jingle:" << port->ToString() << ": "
                   << "Removed port from allocator (" << ports_.size() << " remaining)";
}

void BasicPortAllocatorSession::OnPortNotifiedToReallocate(Port* port) {
  PortData* data = FindPort(port);
  if (!data || data->state() != STATE_COMPLETE)
    return;
  RTC_LOG_J(LS_INFO, port) << " expired on turn server";
  // The server no longer holds this finished port's allocation, so its connections are failed and
  // listeners are told that the port and its candidates are gone.
  port->FailAndDestroyConnections();
  PrunePortsAndRemoveCandidates({data});
}

void BasicPortAllocatorSession::OnProtocolEnabled(AllocationSequence* seq, ProtocolType proto) {
  std::vector<Candidate> candidates;
  // Catches up on candidates that arrived before the protocol was enabled. In the UDP phase the
  // ports are created first, so host candidates they gather immediately reach listeners from here.
  for (const PortData& data : ports_) {
    if (data.sequence() != seq)
      continue;
    for (const Candidate& c : data.port()->Candidates()) {
      ProtocolType candidate_proto;
      if (CheckCandidateFilter(c) && StringToProto(c.protocol().c_str(), &candidate_proto) &&
          candidate_proto == proto) {
        RTC_LOG(LS_INFO) << "Signaling candidate because protocol was enabled: "
                         << c.ToString(true);
        candidates.push_back(c);
      }
    }
  }
  if (!candidates.empty())
    SignalCandidatesReady(this, candidates);
}

void BasicPortAllocatorSession::SetCandidateFilter(uint32_t filter) {
  if (filter == candidate_filter_)
    return;
  candidate_filter_ = filter;
  // Rechecks the pairable ports under the new filter. One with no pairable candidate left loses
  // its flag and so drops out of the choice of best TURN port.
  for (PortData& data : ports_) {
    if (!data.has_pairable_candidate())
      continue;
    const auto& candidates = data.port()->Candidates();
    const bool pairable = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
      return CandidatePairable(c, data.port());
    });
    if (!pairable)
      data.set_has_pairable_candidate(false);
  }
}

std::vector<PortInterface*> BasicPortAllocatorSession::ReadyPorts() const {
  std::vector<PortInterface*> ports;
  for (const PortData& data : ports_) {
    if (data.ready())
      ports.push_back(data.port());
  }
  return ports;
}

std::vector<Candidate> BasicPortAllocatorSession::ReadyCandidates() const {
  std::vector<Candidate> candidates;
  for (const PortData& data : ports_) {
    if (data.ready())
      GetCandidatesFromPort(data, &candidates);
  }
  return candidates;
}

void BasicPortAllocatorSession::PruneAllPorts() {
  // Unlike PrunePortsAndRemoveCandidates, this emits neither the pruned nor the removed signal
  // itself.
  for (PortData& data : ports_) {
    data.set_state(STATE_PRUNED);
    data.port()->Prune();
  }
}

std::vector<PortServerReportRecord> BasicPortAllocatorSession::GetRelayPortInfos() {
  std::vector<PortServerReportRecord> reports;
  for (PortData& data : ports_) {
    if (IsRelay(data.port()))
      reports.push_back(data.port()->TakeServerReport());
  }
  return reports;
}

bool BasicPortAllocatorSession::IsTurnServerGone(const ProtocolAddress& server) {
  if (!allocation_sequences_created_ || webrtc::KivGlobalConfig::IsIceFlagBit1Set() ||
      server.address.IsNil()) {
    return false;
  }
  bool any_relay = false;
  // Gone means that relay ports exist but none of the live ones uses this server. With a pruned
  // port to A and a complete one to B, the answer is true for A and false for B; with no relay
  // ports at all it is false.
  for (const PortData& data : ports_) {
    if (!IsRelay(data.port()))
      continue;
    any_relay = true;
    const TurnPort* turn = AsTurnPort(data.port());
    if (turn && data.inprogress_or_complete() && turn->server_address() == server)
      return false;
  }
  return any_relay;
}

}  // namespace cricket
