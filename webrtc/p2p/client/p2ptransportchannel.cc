/*
 * Keeps one ICE component connected: local ports come from allocator sessions, are paired with
 * remote candidates, and the resulting pairs are pinged, ranked and narrowed to one selected pair
 * that carries the packets. Control arrives as signals from sessions, ports and pairs, or as
 * messages on the network thread, and changes to the pairs flow into
 * SortConnectionsAndUpdateState, which re-ranks, may switch the selection, prunes and republishes
 * the state. Pinging and regathering are separate message chains that start once a pair can be
 * pinged. best_ip_, the relay server of the pair selected last, is shared by ranking, nomination
 * and regathering. Local ICE credentials must be set before gathering starts, and the tiebreaker
 * before the first port is ready.
 */
#include "webrtc/p2p/client/p2ptransportchannel.h"

#include <errno.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/umametrics.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/crc32.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

// The numeric values are what the metrics observer receives on an ICE restart, with MAX_VALUE
// passed as the boundary, so renumbering a state changes the meaning of the recorded counts.
enum class IceRestartState { CONNECTING = 0, CONNECTED = 1, DISCONNECTED = 2, MAX_VALUE = 3 };

// These intervals are in milliseconds. The constructor copies the defaults into config_, and
// SetIceConfig may replace them later.
constexpr int kDefaultReceivingTimeout = 2500;
constexpr int kDefaultBackupPingInterval = 25000;
constexpr int kDefaultStableWritablePingInterval = 2500;
constexpr int kDefaultRegatherInterval = 10000;
constexpr int kDefaultReceivingSwitchingDelay = 1000;
constexpr int kMinCheckReceivingInterval = 50;

// Derives how often pairs are re-examined from how long silence is tolerated: a timeout of 2500
// gives 250, while 300 would give 30 and is raised to the floor of 50.
int CheckReceivingInterval(int receiving_timeout) {
  return std::max(kMinCheckReceivingInterval, receiving_timeout / 10);
}

bool IsRelayRelay(const Connection* conn) {
  return conn->local_candidate().type() == RELAY_PORT_TYPE &&
         conn->remote_candidate().type() == RELAY_PORT_TYPE;
}

// Looks at the protocol spoken to the relay, not at the candidate's own protocol, so the answer
// matters for relay pairs. MorePingable asks only after both pairs proved to be relay to relay.
bool IsUdp(const Connection* conn) {
  return conn->local_candidate().relay_protocol() == UDP_PROTOCOL_NAME;
}

// A nil address in best_ip_ stands for "no preferred server"; assigning a default ProtocolAddress
// is how the channel drops its preference.
bool IsNilProtocolAddress(const ProtocolAddress& address) { return address.address.IsNil(); }

}  // namespace

// The current thread is captured as the network thread, so the channel must be created on the
// thread that will later run its messages and destroy it.
P2PTransportChannel::P2PTransportChannel(const std::string& transport_name, int component,
                                         PortAllocator* allocator)
    : transport_name_(transport_name),
      component_(component),
      debug_name_(transport_name + " " + std::to_string(component)),
      allocator_(allocator),
      network_thread_(rtc::Thread::Current()),
      check_receiving_interval_(CheckReceivingInterval(kDefaultReceivingTimeout)) {
  config_.receiving_timeout = kDefaultReceivingTimeout;
  config_.backup_connection_ping_interval = kDefaultBackupPingInterval;
  config_.stable_writable_connection_ping_interval = kDefaultStableWritablePingInterval;
  config_.regather_on_failed_networks_interval = kDefaultRegatherInterval;
  config_.receiving_switching_delay = kDefaultReceivingSwitchingDelay;
  // Only a leading number in the trial text counts: "20 ms" sets the weak ping interval to 20,
  // while an empty text or one that starts with a word leaves delay at 0 and keeps the member's
  // initial value.
  const std::string trial = webrtc::field_trial::FindFullName("WebRTC-StunInterPacketDelay");
  unsigned long delay = 0;
  std::istringstream(trial) >> delay;
  if (delay != 0)
    weak_ping_interval_ = static_cast<int>(delay);
}

P2PTransportChannel::~P2PTransportChannel() {
  RTC_DCHECK(network_thread_->IsCurrent());
  // Drops the queued sort, ping and regather messages, which would otherwise be delivered to a
  // destroyed handler.
  network_thread_->Clear(this);
  // The ports may outlive the channel for a moment (their own deferred
  // deletion); nothing of theirs may reach it any more.
  for (Connection* conn : connections_)
    conn->SignalDestroyed.disconnect(this);
  // The sessions go after the pairs are disconnected, so a pair that dies together with its
  // session can't call back into a channel that is half destroyed.
  allocator_sessions_.clear();
}

// Gives for example "Channel[audio|1|R_]" for a channel that is receiving but not writable.
std::string P2PTransportChannel::ToString() const {
  std::ostringstream ost;
  ost << "Channel[" << transport_name_ << "|" << component_ << "|" << (receiving_ ? "R" : "_")
      << (writable_ ? "W" : "_") << "]";
  return ost.str();
}

// Only the newest session counts; one that was replaced by an ICE restart doesn't keep the channel
// in the gathering phase.
bool P2PTransportChannel::IsGettingPorts() const {
  return !allocator_sessions_.empty() && allocator_sessions_.back()->IsGettingPorts();
}

void P2PTransportChannel::SetIceRole(IceRole role) {
  if (ice_role_ == role)
    return;
  // Stored as well as passed on, because OnPortReady hands this value to ports that appear later.
  ice_role_ = role;
  for (PortInterface* port : ports_)
    port->SetIceRole(role);
  // Pruned ports get no new signalled candidates, but their existing pairs may still exchange
  // checks and must use the same role as the rest.
  for (PortInterface* port : pruned_ports_)
    port->SetIceRole(role);
}

// Ports receive the tiebreaker once, in OnPortReady. Changing it later would leave old and new
// ports of one channel with different values, so the call is refused while a port exists, pruned
// ones included.
void P2PTransportChannel::SetIceTiebreaker(uint64_t tiebreaker) {
  if (!ports_.empty() || !pruned_ports_.empty()) {
    RTC_LOG(LS_ERROR) << "Attempt to change tiebreaker after Port has been allocated.";
    return;
  }
  tiebreaker_ = tiebreaker;
}

// Sets renomination to false, which keeps GetNominationAndUseCandidate out of its
// nomination-number branch.
void P2PTransportChannel::SetIceCredentials(const std::string& ufrag, const std::string& pwd) {
  SetIceParameters(IceParameters(ufrag, pwd, false));
}

// Because renomination is passed as false, this also marks the remote side as lacking it, and
// RenominationFlagSet() stays false for this channel from then on.
void P2PTransportChannel::SetRemoteIceCredentials(const std::string& ufrag,
                                                  const std::string& pwd) {
  SetRemoteIceParameters(IceParameters(ufrag, pwd, false));
}

// Only stores the parameters. They take effect at the next MaybeStartGathering, which treats a
// ufrag or password that differs from the newest session's as an ICE restart.
void P2PTransportChannel::SetIceParameters(const IceParameters& params) {
  // The password is never logged.
  RTC_LOG(LS_INFO) << "Set ICE ufrag: " << params.ufrag << " on transport " << transport_name_;
  ice_parameters_ = params;
}

// Appends to a history in which the position of an entry is its generation: the first set is
// generation 0, the set after a remote restart is 1. Entries must therefore not be removed or
// reordered.
void P2PTransportChannel::SetRemoteIceParameters(const IceParameters& params) {
  RTC_LOG(LS_INFO) << "Remote supports ICE renomination ? " << params.renomination;
  if (!params.renomination) {
    // Kept per channel: clearing the process-wide bit would also put the
    // island call id into every later TURN request of the process, which a
    // standard TURN server refuses (420), and turn the best-IP rules on for
    // every other call.
    remote_lacks_renomination_ = true;
    RTC_LOG(LS_INFO) << "Therefore ice-renomination won't be used";
  }
  // Repeating the newest parameters must not open a new generation, or candidates of the current
  // one would be dropped as outdated.
  if (remote_ice_parameters_.empty() || remote_ice_parameters_.back() != params)
    remote_ice_parameters_.push_back(params);
  // Candidates can arrive before the credentials they belong to. They were stored without a
  // password, and IsPingable refuses a pair whose remote password is empty.
  for (RemoteCandidate& candidate : remote_candidates_) {
    if (candidate.username() == params.ufrag && candidate.password().empty())
      candidate.set_password(params.pwd);
  }
  // The list holds at least one entry by now, so the subtraction can't wrap.
  const uint32_t generation = static_cast<uint32_t>(remote_ice_parameters_.size() - 1);
  for (Connection* conn : connections_)
    conn->MaybeSetRemoteIceParametersAndGeneration(params.ufrag, params.pwd, generation);
  // A password that has just been filled in can make a pair pingable for the first time, and the
  // sort pass is what starts the pinging.
  RequestSortAndStateUpdate();
}

// Needs both the process-wide flag and a remote side that hasn't declined. While this is false,
// the best-IP rules can apply on the controlling side.
bool P2PTransportChannel::RenominationFlagSet() const {
  return webrtc::KivGlobalConfig::IsIceFlagBit1Set() && !remote_lacks_renomination_;
}

// Merges field by field instead of replacing config_. Negative intervals and empty optionals mean
// "keep the current value", except for ice_check_min_interval, where an empty value is taken over
// as it is.
void P2PTransportChannel::SetIceConfig(const IceConfig& config) {
  if (config_.continual_gathering_policy != config.continual_gathering_policy) {
    // The policy is read again whenever candidates are removed, gathering finishes or sessions are
    // stopped, so changing it midway would treat one session by two policies.
    if (allocator_sessions_.empty()) {
      config_.continual_gathering_policy = config.continual_gathering_policy;
      RTC_LOG(LS_INFO) << "Set continual_gathering_policy to "
                       << config_.continual_gathering_policy;
    } else {
      RTC_LOG(LS_ERROR) << "Trying to change continual gathering policy "
                        << "when gathering has already started!";
    }
  }
  if (config.backup_connection_ping_interval >= 0 &&
      config_.backup_connection_ping_interval != config.backup_connection_ping_interval) {
    config_.backup_connection_ping_interval = config.backup_connection_ping_interval;
    RTC_LOG(LS_INFO) << "Set backup connection ping interval to "
                     << config_.backup_connection_ping_interval << " milliseconds.";
  }
  if (config.receiving_timeout >= 0 && config_.receiving_timeout != config.receiving_timeout) {
    config_.receiving_timeout = config.receiving_timeout;
    // The check interval is derived from the timeout and has to follow it: a new timeout of 1000
    // gives checks at most 100 ms apart.
    check_receiving_interval_ = CheckReceivingInterval(config_.receiving_timeout);
    // Existing pairs hold their own copy of the timeout; new ones get it in AddConnection.
    for (Connection* conn : connections_)
      conn->set_receiving_timeout(config_.receiving_timeout);
    RTC_LOG(LS_INFO) << "Set ICE receiving timeout to " << config_.receiving_timeout
                     << " milliseconds";
  }
  config_.prioritize_most_likely_candidate_pairs = config.prioritize_most_likely_candidate_pairs;
  RTC_LOG(LS_INFO) << "Set ping most likely connection to "
                   << config_.prioritize_most_likely_candidate_pairs;
  if (config.stable_writable_connection_ping_interval >= 0 &&
      config_.stable_writable_connection_ping_interval !=
          config.stable_writable_connection_ping_interval) {
    config_.stable_writable_connection_ping_interval =
        config.stable_writable_connection_ping_interval;
    RTC_LOG(LS_INFO) << "Set stable_writable_connection_ping_interval to "
                     << config_.stable_writable_connection_ping_interval;
  }
  if (config_.presume_writable_when_fully_relayed != config.presume_writable_when_fully_relayed) {
    // PresumedWritable reads this setting live, so changing it with pairs present would alter
    // their writability without any event on the pairs themselves.
    if (connections_.empty()) {
      config_.presume_writable_when_fully_relayed = config.presume_writable_when_fully_relayed;
      RTC_LOG(LS_INFO) << "Set presume writable when fully relayed to "
                       << config_.presume_writable_when_fully_relayed;
    } else {
      RTC_LOG(LS_ERROR) << "Trying to change 'presume writable' "
                        << "while connections already exist!";
    }
  }
  // A regathering run that is already queued keeps its old delay; the new interval counts from the
  // next re-arm.
  if (config.regather_on_failed_networks_interval) {
    config_.regather_on_failed_networks_interval = config.regather_on_failed_networks_interval;
    RTC_LOG(LS_INFO) << "Set regather_on_failed_networks_interval to "
                     << *config_.regather_on_failed_networks_interval;
  }
  if (config.receiving_switching_delay) {
    config_.receiving_switching_delay = config.receiving_switching_delay;
    RTC_LOG(LS_INFO) << "Set receiving_switching_delay to" << *config_.receiving_switching_delay;
  }
  if (config_.default_nomination_mode != config.default_nomination_mode) {
    config_.default_nomination_mode = config.default_nomination_mode;
    RTC_LOG(LS_INFO) << "Set default nomination mode to "
                     << static_cast<int>(config_.default_nomination_mode);
  }
  // Copying an empty value removes the lower bound on the ping intervals again; the log then shows
  // 0.
  if (config_.ice_check_min_interval != config.ice_check_min_interval) {
    config_.ice_check_min_interval = config.ice_check_min_interval;
    RTC_LOG(LS_INFO) << "Set min ping interval to " << config_.ice_check_min_interval.value_or(0);
  }
}

// ---------------------------------------------------------------------------
// Gathering.

void P2PTransportChannel::MaybeStartGathering() {
  // A session is created with these credentials, so both are needed before one can exist.
  if (ice_parameters_.ufrag.empty() || ice_parameters_.pwd.empty()) {
    RTC_LOG(LS_ERROR) << "Cannot gather candidates because ICE parameters are empty"
                      << " ufrag: " << ice_parameters_.ufrag;
    return;
  }
  // Makes repeated calls harmless: the same ufrag and password mean the newest session already
  // serves this request. Different ones fall through as an ICE restart.
  if (!allocator_sessions_.empty()) {
    const PortAllocatorSession* newest = allocator_sessions_.back().get();
    if (newest->ice_ufrag() == ice_parameters_.ufrag && newest->ice_pwd() == ice_parameters_.pwd)
      return;
  }
  // The state is set before the signal so that a handler sees the new value, and a restart during
  // ongoing gathering raises no second signal.
  if (gathering_state_ != kIceGatheringGathering) {
    gathering_state_ = kIceGatheringGathering;
    SignalGatheringState(this);
  }
  // An existing session at this point means a restart.
  if (!allocator_sessions_.empty()) {
    if (metrics_observer_) {
      // Must be sampled before the new session is added, because IsGettingPorts() looks at the
      // last one in the list. A writable channel counts as CONNECTED even if it is still
      // gathering.
      IceRestartState state = writable_          ? IceRestartState::CONNECTED
                              : IsGettingPorts() ? IceRestartState::CONNECTING
                                                 : IceRestartState::DISCONNECTED;
      metrics_observer_->IncrementEnumCounter(webrtc::kEnumCounterIceRestart,
                                              static_cast<int>(state),
                                              static_cast<int>(IceRestartState::MAX_VALUE));
    }
    // An ICE restart starts over with every TURN server: the one preferred so
    // far may be the reason for the restart.
    best_ip_ = ProtocolAddress();
  }
  // A pooled session began gathering ahead of time, so part or all of its results may exist before
  // this channel listens to it.
  std::unique_ptr<PortAllocatorSession> pooled = allocator_->TakePooledSession(
      transport_name_, component_, ice_parameters_.ufrag, ice_parameters_.pwd);
  if (pooled) {
    // The raw pointer is taken first because the next line moves ownership into
    // allocator_sessions_.
    PortAllocatorSession* session = pooled.get();
    AddAllocatorSession(std::move(pooled));
    // Replays what the session found earlier, since its signals for those results won't come
    // again. Completion goes last because it can end the gathering state.
    for (const Candidate& candidate : session->ReadyCandidates())
      SignalCandidateGathered(this, candidate);
    for (PortInterface* port : session->ReadyPorts())
      OnPortReady(session, port);
    if (session->CandidatesAllocationDone())
      OnCandidatesAllocationDone(session);
    return;
  }
  // AddAllocatorSession connects the signals before gathering starts, so no early port or
  // candidate is missed.
  AddAllocatorSession(allocator_->CreateSession(transport_name_, component_,
                                                ice_parameters_.ufrag, ice_parameters_.pwd));
  allocator_sessions_.back()->StartGettingPorts();
}

// Takes ownership and makes the session the newest one. Older sessions stay in the list because
// their ports may still carry the selected pair during a restart.
void P2PTransportChannel::AddAllocatorSession(std::unique_ptr<PortAllocatorSession> session) {
  // The number of existing sessions becomes the generation, 0 for the first and 1 after one
  // restart, so it must be read before the push.
  session->set_generation(static_cast<uint32_t>(allocator_sessions_.size()));
  session->SignalPortReady.connect(this, &P2PTransportChannel::OnPortReady);
  session->SignalPortsPruned.connect(this, &P2PTransportChannel::OnPortsPruned);
  session->SignalCandidatesReady.connect(this, &P2PTransportChannel::OnCandidatesReady);
  session->SignalCandidatesRemoved.connect(this, &P2PTransportChannel::OnCandidatesRemoved);
  session->SignalCandidatesAllocationDone.connect(
      this, &P2PTransportChannel::OnCandidatesAllocationDone);
  // back() is still the previous session here. Its ports are retired before the new session takes
  // its place.
  if (!allocator_sessions_.empty())
    allocator_sessions_.back()->PruneAllPorts();
  allocator_sessions_.push_back(std::move(session));
  // Whatever OnPortsPruned hasn't moved already is moved now. Afterwards ports_ is empty and
  // collects only ports that become ready from here on.
  pruned_ports_.insert(pruned_ports_.end(), ports_.begin(), ports_.end());
  ports_.clear();
}

void P2PTransportChannel::OnPortReady(PortAllocatorSession* /*session*/, PortInterface* port) {
  RTC_LOG(LS_VERBOSE) << "P2PTransportChannel::OnPortReady " << port->ToString();
  // SetOption reaches only the ports that exist when it is called, so remembered options are
  // replayed on each new port. A refusal is logged and the port is still used.
  for (const auto& option : options_) {
    if (port->SetOption(option.first, option.second) < 0) {
      RTC_LOG(LS_WARNING) << "Jingle:" << port->ToString() << ": "
                          << "SetOption(" << option.first << ", " << option.second
                          << ") failed: " << port->GetError();
    }
  }
  // Role and tiebreaker have to be in place before pairs are made below, as the pairs' checks
  // depend on them.
  port->SetIceRole(ice_role_);
  port->SetIceTiebreaker(tiebreaker_);
  ports_.push_back(port);
  port->SignalUnknownAddress.connect(this, &P2PTransportChannel::OnUnknownAddress);
  port->SignalDestroyed.connect(this, &P2PTransportChannel::OnPortDestroyed);
  port->SignalRoleConflict.connect(this, &P2PTransportChannel::OnRoleConflict);
  port->SignalSentPacket.connect(this, &P2PTransportChannel::OnSentPacket);
  // The list may grow while connections are made: iterate over a copy.
  const std::vector<RemoteCandidate> remote = remote_candidates_;
  // Catches up on remote candidates that arrived before this port. The stored origin port goes
  // along so that CreateConnection can tell where the candidate was learned.
  for (const RemoteCandidate& candidate : remote)
    CreateConnection(port, candidate, candidate.origin_port());
  SortConnectionsAndUpdateState();
}

// Moving a port out of ports_ keeps new signalled candidates from being paired with it. Its
// existing pairs stay in connections_ and can remain selected.
void P2PTransportChannel::OnPortsPruned(PortAllocatorSession* /*session*/,
                                        const std::vector<PortInterface*>& ports) {
  for (PortInterface* port : ports) {
    auto it = std::find(ports_.begin(), ports_.end(), port);
    // Ports that AddAllocatorSession has already moved are skipped; otherwise they would be listed
    // twice among the pruned ones.
    if (it == ports_.end())
      continue;
    ports_.erase(it);
    pruned_ports_.push_back(port);
    RTC_LOG(LS_INFO) << "Pruned port: " << port->ToString() << " " << ports_.size()
                     << " remaining";
  }
}

void P2PTransportChannel::OnPortDestroyed(PortInterface* port) {
  // A dying port deletes its pairs without their own destroyed signal: drop
  // them here, or the lists would keep pointers to freed pairs.
  std::vector<Connection*> orphans;
  // The pairs are collected first because OnConnectionDestroyed erases from connections_, which
  // would invalidate this loop.
  for (Connection* conn : connections_) {
    if (conn->port() == port)
      orphans.push_back(conn);
  }
  for (Connection* conn : orphans) {
    // Without the disconnect, a later destroyed signal could run the removal a second time.
    conn->SignalDestroyed.disconnect(this);
    OnConnectionDestroyed(conn);
  }
  // The port may be in either list, depending on whether it was pruned before it died.
  ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
  pruned_ports_.erase(std::remove(pruned_ports_.begin(), pruned_ports_.end(), port),
                      pruned_ports_.end());
  RTC_LOG(LS_INFO) << "Removed port because it is destroyed: " << ports_.size() << " remaining";
}

void P2PTransportChannel::OnCandidatesReady(PortAllocatorSession* /*session*/,
                                            const std::vector<Candidate>& candidates) {
  // Candidates are passed on whichever session found them, unlike removals, which are filtered by
  // session.
  for (const Candidate& candidate : candidates)
    SignalCandidateGathered(this, candidate);
}

// Removals are reported only under continual gathering and only for the newest session.
void P2PTransportChannel::OnCandidatesRemoved(PortAllocatorSession* session,
                                              const std::vector<Candidate>& candidates) {
  if (!config_.gather_continually() || session != allocator_sessions_.back().get())
    return;
  Candidates copies;
  // Taken by value, so that the transport name can be filled in without touching the session's
  // list.
  for (Candidate candidate : candidates) {
    candidate.set_transport_name(transport_name_);
    copies.push_back(candidate);
  }
  SignalCandidatesRemoved(this, copies);
}

void P2PTransportChannel::OnCandidatesAllocationDone(PortAllocatorSession* /*session*/) {
  // Under continual gathering more candidates can follow from later regathering, so "complete" is
  // not announced and the state stays at gathering.
  if (config_.gather_continually()) {
    RTC_LOG(LS_INFO) << "P2PTransportChannel: " << transport_name_ << ", component "
                     << component_ << " gathering complete, but using continual "
                     << "gathering so not changing gathering state.";
    return;
  }
  gathering_state_ = kIceGatheringComplete;
  RTC_LOG(LS_INFO) << "P2PTransportChannel: " << transport_name_ << ", component " << component_
                   << " gathering complete";
  SignalGatheringState(this);
}

// The channel doesn't change its own role. Whoever handles the signal decides and calls
// SetIceRole.
void P2PTransportChannel::OnRoleConflict(PortInterface* /*port*/) { SignalRoleConflict(this); }

void P2PTransportChannel::OnSentPacket(const rtc::SentPacket& sent_packet) {
  SignalSentPacket(this, sent_packet);
}

// ---------------------------------------------------------------------------
// Remote candidates and pairs.

const IceParameters* P2PTransportChannel::FindRemoteIceFromUfrag(const std::string& ufrag,
                                                                 uint32_t* generation) const {
  // Searches from the newest entry, so a reused ufrag resolves to its latest generation. The index
  // runs one ahead because a size_t can't go below zero. The returned pointer refers into the
  // vector and is invalidated when further remote parameters are appended.
  for (size_t i = remote_ice_parameters_.size(); i > 0; --i) {
    if (remote_ice_parameters_[i - 1].ufrag == ufrag) {
      *generation = static_cast<uint32_t>(i - 1);
      return &remote_ice_parameters_[i - 1];
    }
  }
  // The caller's generation is left as it was, so callers must set a default first.
  return nullptr;
}

// A ufrag decides first, then an explicit nonzero generation, then the newest known one. With two
// parameter sets known, the first set's ufrag gives 0, the second's gives 1, and an unknown ufrag
// gives 2, as if it belonged to parameters still to come.
uint32_t P2PTransportChannel::GetRemoteCandidateGeneration(const Candidate& candidate) const {
  if (!candidate.username().empty()) {
    uint32_t generation = 0;
    if (!FindRemoteIceFromUfrag(candidate.username(), &generation))
      generation = static_cast<uint32_t>(remote_ice_parameters_.size());
    return generation;
  }
  if (candidate.generation() != 0)
    return candidate.generation();
  return remote_ice_parameters_.empty()
             ? 0
             : static_cast<uint32_t>(remote_ice_parameters_.size() - 1);
}

void P2PTransportChannel::AddRemoteCandidate(const Candidate& candidate) {
  RTC_LOG(LS_INFO) << "P2PTransportChannel::AddRemoteCandidate " << candidate.ToString(false);
  const uint32_t generation = GetRemoteCandidateGeneration(candidate);
  // With three sets known, generation 1 is below 2 and is dropped, while an unknown ufrag got 3
  // and passes. Testing for an empty list first keeps size() - 1 from wrapping.
  if (!remote_ice_parameters_.empty() && generation < remote_ice_parameters_.size() - 1) {
    RTC_LOG(LS_WARNING) << "Dropping a remote candidate because its ufrag "
                        << candidate.username()
                        << " indicates it was for a previous generation.";
    return;
  }
  Candidate new_remote(candidate);
  new_remote.set_generation(generation);
  if (!remote_ice_parameters_.empty()) {
    const IceParameters& newest = remote_ice_parameters_.back();
    // A candidate without a ufrag is taken to belong to the newest parameters.
    if (new_remote.username().empty())
      new_remote.set_username(newest.ufrag);
    if (new_remote.username() == newest.ufrag) {
      if (new_remote.password().empty())
        new_remote.set_password(newest.pwd);
    } else {
      // It is kept without a password; SetRemoteIceParameters supplies one when a matching ufrag
      // arrives.
      RTC_LOG(LS_WARNING) << "A remote candidate arrives with an unknown ufrag: "
                          << new_remote.username();
    }
  }
  // The peer may have pinged from this address before the candidate was signalled. Such peer
  // reflexive pairs get the chance to take over the signalled details before new pairs are made.
  for (Connection* conn : connections_)
    conn->MaybeUpdatePeerReflexiveCandidate(new_remote);
  // A null origin port marks the candidate as coming from signalling and not from a received
  // check.
  CreateConnections(new_remote, nullptr);
  SortConnectionsAndUpdateState();
}

// Only keeps ports that become ready later from using the candidate; pairs already made with it
// are left alone. The match is by component, protocol and address, so differing ids or ufrags
// don't prevent removal.
void P2PTransportChannel::RemoveRemoteCandidate(const Candidate& candidate) {
  auto it = std::remove_if(remote_candidates_.begin(), remote_candidates_.end(),
                           [&candidate](const RemoteCandidate& stored) {
                             return stored.component() == candidate.component() &&
                                    stored.protocol() == candidate.protocol() &&
                                    stored.address() == candidate.address();
                           });
  if (it == remote_candidates_.end())
    return;
  RTC_LOG(LS_VERBOSE) << "Removed remote candidate " << candidate.ToString(true);
  remote_candidates_.erase(it, remote_candidates_.end());
}

bool P2PTransportChannel::IsDuplicateRemoteCandidate(const Candidate& candidate) const {
  return std::any_of(remote_candidates_.begin(), remote_candidates_.end(),
                     [&candidate](const RemoteCandidate& stored) {
                       return stored.IsEquivalent(candidate);
                     });
}

// Pairs the candidate with the current ports and remembers it for later ones. The result speaks
// only of a pair on origin_port, so it is false for a signalled candidate even when pairs were
// made.
bool P2PTransportChannel::CreateConnections(const Candidate& remote_candidate,
                                            PortInterface* origin_port) {
  // A signalled duplicate ends here. One learned on a port goes on, because that port may still
  // lack a pair for it.
  if (!origin_port && IsDuplicateRemoteCandidate(remote_candidate))
    return false;
  bool created = false;
  // A copy: making a pair may change the port lists.
  const std::vector<PortInterface*> ports = ports_;
  // Walks backwards, so the ports added last are tried first.
  for (auto it = ports.rbegin(); it != ports.rend(); ++it) {
    if (CreateConnection(*it, remote_candidate, origin_port) && *it == origin_port)
      created = true;
  }
  // A pruned origin port is no longer in ports_, yet the peer has reached us through it, so it
  // gets its pair separately.
  if (origin_port && std::find(ports.begin(), ports.end(), origin_port) == ports.end()) {
    if (CreateConnection(origin_port, remote_candidate, origin_port))
      created = true;
  }
  // From here on OnPortReady will pair the candidate with new ports.
  RememberRemoteCandidate(remote_candidate, origin_port);
  return created;
}

bool P2PTransportChannel::CreateConnection(PortInterface* port, const Candidate& remote_candidate,
                                           PortInterface* origin_port) {
  if (!port->SupportsProtocol(remote_candidate.protocol()))
    return false;
  // A port keeps its pair for a remote address unless the new candidate is of a later generation.
  // If the existing one is generation 1, another 1 returns false and keeps the old details, while
  // a 2 goes on to create a new pair.
  if (Connection* existing = port->GetConnection(remote_candidate.address())) {
    if (existing->remote_candidate().generation() >= remote_candidate.generation()) {
      if (!existing->remote_candidate().IsEquivalent(remote_candidate)) {
        RTC_LOG(LS_INFO) << "Attempt to change a remote candidate."
                         << " Existing remote candidate: "
                         << existing->remote_candidate().ToString(true)
                         << "New remote candidate: " << remote_candidate.ToString(true);
      }
      return false;
    }
  }
  // Tells the port how the candidate was learned: by signalling, on this very port, or on another
  // one.
  const PortInterface::CandidateOrigin origin =
      !origin_port           ? PortInterface::ORIGIN_MESSAGE
      : origin_port == port  ? PortInterface::ORIGIN_THIS_PORT
                             : PortInterface::ORIGIN_OTHER_PORT;
  Connection* connection = port->CreateConnection(remote_candidate, origin);
  // A port may decline the combination; this is not treated as an error and the other ports are
  // still tried.
  if (!connection)
    return false;
  AddConnection(connection);
  RTC_LOG_J(LS_INFO, this) << "Created connection with origin=" << origin << ", ("
                           << connections_.size() << " total)."
                           << " p " << port->ToString() << " c "
                           << remote_candidate.ToString(false) << " op "
                           << (origin_port ? origin_port->ToString() : "N/A");
  return true;
}

// Stores candidates of the latest generation seen. Adding one of generation 2 first drops those of
// 0 and 1, since a restart has made them useless for new ports.
void P2PTransportChannel::RememberRemoteCandidate(const Candidate& candidate,
                                                  PortInterface* origin_port) {
  auto it = remote_candidates_.begin();
  while (it != remote_candidates_.end()) {
    if (it->generation() < candidate.generation()) {
      RTC_LOG(LS_INFO) << "Pruning candidate from old generation: "
                       << it->address().ToSensitiveString();
      it = remote_candidates_.erase(it);
    } else {
      ++it;
    }
  }
  // CreateConnections skips its own duplicate test when the candidate has an origin port, so the
  // test is needed here as well.
  if (IsDuplicateRemoteCandidate(candidate)) {
    RTC_LOG(LS_INFO) << "Duplicate candidate: " << candidate.ToString(true);
    return;
  }
  remote_candidates_.emplace_back(candidate, origin_port);
}

// The one place where a pair enters the channel. It must run before the pair handles a request, or
// the resulting signals would find no listener.
void P2PTransportChannel::AddConnection(Connection* connection) {
  connections_.push_back(connection);
  // A new pair starts in the unpinged set. FindNextPingableConnection checks that the pinged and
  // unpinged sets together are as large as connections_.
  unpinged_connections_.insert(connection);
  connection->set_remote_ice_mode(remote_ice_mode_);
  connection->set_receiving_timeout(config_.receiving_timeout);
  connection->SignalReadPacket.connect(this, &P2PTransportChannel::OnReadPacket);
  connection->SignalReadyToSend.connect(this, &P2PTransportChannel::OnReadyToSend);
  connection->SignalStateChange.connect(this, &P2PTransportChannel::OnConnectionStateChange);
  connection->SignalDestroyed.connect(this, &P2PTransportChannel::OnConnectionDestroyed);
  connection->SignalNominated.connect(this, &P2PTransportChannel::OnNominated);
  connection->SignalZephrinRtcError.connect(this, &P2PTransportChannel::OnConnectionRtcError);
  // Stays set after the pairs are gone, which lets ComputeState tell "not started" from "failed".
  had_connection_ = true;
}

void P2PTransportChannel::OnConnectionRtcError(const ZephrinRtcError& error) {
  SignalZephrinRtcError(error);
}

void P2PTransportChannel::OnUnknownAddress(PortInterface* port, const rtc::SocketAddress& address,
                                           ProtocolType proto, IceMessage* stun_msg,
                                           const std::string& remote_username, bool port_muxed) {
  const RemoteCandidate* candidate = nullptr;
  // Looks for a signalled candidate with the same ufrag, address and protocol. When found, its
  // full details are reused and no peer reflexive candidate has to be built.
  for (const RemoteCandidate& stored : remote_candidates_) {
    if (stored.username() == remote_username && stored.address() == address &&
        stored.protocol() == ProtoToString(proto)) {
      candidate = &stored;
      break;
    }
  }
  // If the ufrag is unknown, the generation stays 0 and the password empty, so the pair can't be
  // pinged until the remote credentials arrive.
  uint32_t remote_generation = 0;
  std::string remote_password;
  if (const IceParameters* params = FindRemoteIceFromUfrag(remote_username, &remote_generation))
    remote_password = params->pwd;

  Candidate remote_candidate;
  const bool is_known = candidate != nullptr;
  if (is_known) {
    remote_candidate = *candidate;
  } else {
    const StunUInt32Attribute* priority = stun_msg->GetUInt32(STUN_ATTR_PRIORITY);
    // The priority of a peer reflexive candidate comes from the request itself. Without it the
    // pair couldn't be ranked, so the request is answered as a bad one.
    if (!priority) {
      RTC_LOG(LS_WARNING) << "P2PTransportChannel::OnUnknownAddress - "
                          << "No STUN_ATTR_PRIORITY found in the "
                          << "stun request message";
      port->SendBindingErrorResponse(stun_msg, address, STUN_ERROR_BAD_REQUEST,
                                     STUN_ERROR_REASON_BAD_REQUEST);
      return;
    }
    uint16_t network_id = 0;
    uint16_t network_cost = 0;
    // The attribute packs two values: 0x0003000A gives network id 3 from the upper half and cost
    // 10 from the lower. Without the attribute both stay 0.
    if (const StunUInt32Attribute* info = stun_msg->GetUInt32(STUN_ATTR_NETWORK_INFO)) {
      network_id = static_cast<uint16_t>(info->value() >> 16);
      network_cost = static_cast<uint16_t>(info->value() & 0xFFFF);
    }
    // The id is random, and the foundation below is the decimal CRC32 of that id, so this
    // candidate is unlikely to share a foundation with another.
    remote_candidate.set_id(rtc::CreateRandomString(8));
    remote_candidate.set_component(component_);
    remote_candidate.set_protocol(ProtoToString(proto));
    remote_candidate.set_address(address);
    remote_candidate.set_priority(priority->value());
    remote_candidate.set_username(remote_username);
    remote_candidate.set_password(remote_password);
    remote_candidate.set_type(PRFLX_PORT_TYPE);
    remote_candidate.set_generation(remote_generation);
    remote_candidate.set_network_id(network_id);
    remote_candidate.set_network_cost(network_cost);
    const std::string& id = remote_candidate.id();
    remote_candidate.set_foundation(std::to_string(rtc::UpdateCrc32(0, id.data(), id.size())));
  }

  // A pair for this address already exists. On a muxed port that is acceptable and the request is
  // left unanswered here; otherwise the sender gets a server error.
  if (port->GetConnection(address)) {
    if (port_muxed) {
      RTC_LOG(LS_INFO) << "Connection already exists for peer reflexive "
                       << "candidate: " << remote_candidate.ToString(true);
      return;
    }
    port->SendBindingErrorResponse(stun_msg, address, STUN_ERROR_SERVER_ERROR,
                                   STUN_ERROR_REASON_SERVER_ERROR);
    return;
  }
  // The pair is made only on the port that received the request. The candidate isn't added to
  // remote_candidates_, so other ports aren't paired with it here.
  Connection* connection = port->CreateConnection(remote_candidate, PortInterface::ORIGIN_THIS_PORT);
  if (!connection) {
    port->SendBindingErrorResponse(stun_msg, address, STUN_ERROR_SERVER_ERROR,
                                   STUN_ERROR_REASON_SERVER_ERROR);
    return;
  }
  RTC_LOG(LS_INFO) << "Adding connection from "
                   << (is_known ? "resurrected" : "peer reflexive")
                   << " candidate: " << remote_candidate.ToString(true);
  AddConnection(connection);
  // Handled after AddConnection, so that a nomination or state change carried by this first
  // request reaches the channel.
  connection->HandleBindingRequest(stun_msg);
  SortConnectionsAndUpdateState();
}

// ---------------------------------------------------------------------------
// Packets and options.

int P2PTransportChannel::SendPacket(const char* data, size_t length,
                                    const rtc::PacketOptions& options, int flags) {
  // No flags are supported; a nonzero value fails without touching the pair.
  if (flags != 0) {
    error_ = EINVAL;
    return -1;
  }
  // Covers both a null selection and a pair that can't send yet. The caller sees -1 and finds the
  // reason in error_.
  if (!ReadyToSend(selected_connection_)) {
    error_ = ENOTCONN;
    return -1;
  }
  // Recorded before sending, even if the send then fails. SwitchSelectedConnection reports this id
  // when the pair changes.
  last_sent_packet_id_ = options.packet_id;
  const int sent = selected_connection_->Send(data, length, options);
  if (sent <= 0)
    error_ = selected_connection_->GetError();
  return sent;
}

// The value is remembered first and then tried on the current ports. A port's refusal is only
// logged, so the result is 0 either way.
int P2PTransportChannel::SetOption(rtc::Socket::Option option, int value) {
  auto it = options_.find(option);
  if (it != options_.end() && it->second == value)
    return 0;
  options_[option] = value;
  for (PortInterface* port : ports_) {
    if (port->SetOption(option, value) < 0) {
      RTC_LOG(LS_WARNING) << "SetOption(" << option << ", " << value
                          << ") failed: " << port->GetError();
    }
  }
  return 0;
}

// Reports the remembered value, not what the ports accepted. For an option that was never set,
// *value stays untouched.
bool P2PTransportChannel::GetOption(rtc::Socket::Option option, int* value) {
  auto it = options_.find(option);
  if (it == options_.end())
    return false;
  *value = it->second;
  return true;
}

bool P2PTransportChannel::GetStats(ConnectionInfos* infos) {
  infos->clear();
  for (Connection* conn : connections_) {
    ConnectionInfo info = conn->stats();
    // Which pair is in use is known to the channel, so the flag is filled in here and not taken
    // from the pair.
    info.best_connection = conn == selected_connection_;
    infos->push_back(std::move(info));
    conn->set_reported(true);
  }
  return true;
}

bool P2PTransportChannel::GetRelayPortInfos(std::vector<PortServerReportRecord>* infos) {
  infos->clear();
  // Includes sessions replaced by a restart, since they stay in the list.
  for (const auto& session : allocator_sessions_) {
    std::vector<PortServerReportRecord> reports = session->GetRelayPortInfos();
    infos->insert(infos->end(), reports.begin(), reports.end());
  }
  return true;
}

// Gives no value until the selected pair has at least one measurement, so that a default isn't
// mistaken for a real round trip.
std::optional<int> P2PTransportChannel::GetRttEstimate() {
  if (selected_connection_ && selected_connection_->rtt_samples() > 0)
    return selected_connection_->rtt();
  return std::nullopt;
}

void P2PTransportChannel::OnReadPacket(Connection* connection, const char* data, size_t len,
                                       const rtc::PacketTime& packet_time) {
  // A pair that has been taken off the list may still deliver a packet; it is ignored.
  if (std::find(connections_.begin(), connections_.end(), connection) == connections_.end())
    return;
  SignalReadPacket(this, data, len, packet_time, 0);
  // On the controlled side, incoming data hints at the pair the peer is using. It counts in
  // CompareConnections, after the states and the remote nomination.
  if (ice_role_ == ICEROLE_CONTROLLED)
    MaybeSwitchSelectedConnection(connection, "data received");
}

void P2PTransportChannel::OnReadyToSend(Connection* connection) {
  // Other pairs becoming ready don't matter to the sender, since SendPacket uses only the selected
  // one.
  if (connection == selected_connection_ && writable_)
    SignalReadyToSend(this);
}

void P2PTransportChannel::OnConnectionStateChange(Connection* connection) {
  RTC_DCHECK(network_thread_->IsCurrent());
  // A strong pair ends gathering only if it belongs to the newest session. After a restart to
  // generation 1, a working pair of generation 0 must not stop the new gathering.
  if (!allocator_sessions_.empty() && connection->writable() && connection->receiving() &&
      connection->connected() &&
      connection->local_candidate().generation() >= allocator_sessions_.back()->generation()) {
    MaybeStopPortAllocatorSessions();
  }
  // Posted, not run at once: the signal can come from a loop over connections_, and sorting there
  // would disturb the iteration.
  RequestSortAndStateUpdate();
}

void P2PTransportChannel::OnConnectionDestroyed(Connection* connection) {
  // The pair leaves both ping sets and the main list together, which keeps their sizes consistent
  // for FindNextPingableConnection.
  pinged_connections_.erase(connection);
  unpinged_connections_.erase(connection);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
  RTC_LOG_J(LS_INFO, this) << "Removed connection " << connection->ToString() << " ("
                           << connections_.size() << " remaining)";
  if (selected_connection_ == connection) {
    RTC_LOG(LS_INFO) << "Selected connection destroyed. Will choose a new one.";
    // Runs while the pair object still exists, because the switch clears the selected mark on the
    // old pair and logs it. The replacement is chosen in the posted sort.
    SwitchSelectedConnection(nullptr);
    RequestSortAndStateUpdate();
  } else {
    UpdateState();
  }
}

// A nomination is a request to switch, not an order: the new pair still has to pass
// ShouldSwitchSelectedConnection. If it doesn't, its remote nomination keeps counting in later
// sorts.
void P2PTransportChannel::OnNominated(Connection* connection) {
  if (selected_connection_ == connection)
    return;
  if (MaybeSwitchSelectedConnection(connection, "nomination on the controlled side")) {
    RequestSortAndStateUpdate();
  } else {
    RTC_LOG(LS_INFO) << "Not switching the selected connection on controlled side yet: "
                     << connection->ToString();
  }
}

// ---------------------------------------------------------------------------
// Ranking and selection.

bool P2PTransportChannel::PresumedWritable(const Connection* conn) const {
  // Lets a relayed pair carry data before its first check is answered. A remote relay can also
  // show up as peer reflexive, so that type is accepted too. The presumption ends once the write
  // state leaves its initial value.
  return conn->write_state() == STATE_WRITE_INIT &&
         config_.presume_writable_when_fully_relayed &&
         conn->local_candidate().type() == RELAY_PORT_TYPE &&
         (conn->remote_candidate().type() == RELAY_PORT_TYPE ||
          conn->remote_candidate().type() == PRFLX_PORT_TYPE);
}

// Wider than writable(): an unreliable or presumed writable pair may still send. Accepts null,
// which callers use when nothing is selected.
bool P2PTransportChannel::ReadyToSend(const Connection* conn) const {
  return conn && (conn->write_state() == STATE_WRITABLE ||
                  conn->write_state() == STATE_WRITE_UNRELIABLE || PresumedWritable(conn));
}

// When active, pairs on the preferred relay server outrank the others and no other pair can be
// selected. A nil best_ip_, as after a restart, turns this off.
bool P2PTransportChannel::BestIpRulesActive() const {
  return !RenominationFlagSet() && ice_role_ == ICEROLE_CONTROLLING &&
         !IsNilProtocolAddress(best_ip_);
}

// Address and protocol must both agree, so the same server reached over UDP and over TCP counts as
// two different ones.
bool P2PTransportChannel::MatchesBestIp(const Connection* conn) const {
  const ProtocolAddress& server = conn->relay_server_address();
  return server.address == best_ip_.address && server.proto == best_ip_.proto;
}

// Positive means a is better, negative b. Network cost decides before priority: a cost of 10 beats
// 50 however high the other's priority is.
int P2PTransportChannel::CompareConnectionCandidates(const Connection* a,
                                                     const Connection* b) const {
  const uint32_t a_cost = a->ComputeNetworkCost();
  const uint32_t b_cost = b->ComputeNetworkCost();
  if (a_cost < b_cost)
    return 1;
  if (a_cost > b_cost)
    return -1;
  const uint64_t a_priority = a->priority();
  const uint64_t b_priority = b->priority();
  if (a_priority > b_priority)
    return 1;
  if (a_priority < b_priority)
    return -1;
  // On a tie the newer pair wins, by the sum of remote and local generation: 1 + 1 against 0 + 1
  // gives 1. In the reverse case the unsigned difference wraps, and the cast turns it into -1.
  return static_cast<int>((a->remote_candidate().generation() + a->port()->generation()) -
                          (b->remote_candidate().generation() + b->port()->generation()));
}

// Compares how well two pairs work at present, with the same sign convention. A nonzero delay
// threshold damps changes caused by receiving; the out pointer must be valid whenever a threshold
// is given.
int P2PTransportChannel::CompareConnectionStates(
    const Connection* a, const Connection* b,
    std::optional<int64_t> receiving_unchanged_threshold,
    bool* missed_receiving_unchanged_threshold) const {
  const bool a_writable = a->writable() || PresumedWritable(a);
  const bool b_writable = b->writable() || PresumedWritable(b);
  if (a_writable && !b_writable)
    return 1;
  if (!a_writable && b_writable)
    return -1;
  // Relies on the order of the write states, in which a lower value is the better one.
  if (a->write_state() < b->write_state())
    return 1;
  if (b->write_state() < a->write_state())
    return -1;
  if (a->receiving() && !b->receiving())
    return 1;
  // The selected pair is passed as a. At time 10000 with a delay of 1000 the threshold is 9000: if
  // either pair's receiving state changed at 9500, the difference is too fresh to count, the flag
  // is set and the comparison goes on with the remaining criteria.
  if (!a->receiving() && b->receiving()) {
    if (!receiving_unchanged_threshold ||
        (a->receiving_unchanged_since() <= *receiving_unchanged_threshold &&
         b->receiving_unchanged_since() <= *receiving_unchanged_threshold)) {
      return -1;
    }
    *missed_receiving_unchanged_threshold = true;
  }
  // Being connected is compared only between two fully writable pairs, as the last of the state
  // criteria.
  if (a->write_state() == STATE_WRITABLE && b->write_state() == STATE_WRITABLE) {
    if (a->connected() && !b->connected())
      return 1;
    if (!a->connected() && b->connected())
      return -1;
  }
  return 0;
}

// Applies the criteria strictly in order: preferred server, state, nomination and data on the
// controlled side, then cost, priority and generation. Zero means that only the round trip time
// can separate the two.
int P2PTransportChannel::CompareConnections(const Connection* a, const Connection* b,
                                            std::optional<int64_t> receiving_unchanged_threshold,
                                            bool* missed_receiving_unchanged_threshold) const {
  RTC_CHECK(a != nullptr);
  RTC_CHECK(b != nullptr);
  // Comes before the state comparison, so a pair on the preferred server ranks above one elsewhere
  // even if only the other is writable.
  if (BestIpRulesActive()) {
    const bool a_match = MatchesBestIp(a);
    const bool b_match = MatchesBestIp(b);
    if (a_match && !b_match)
      return 1;
    if (!a_match && b_match)
      return -1;
  }
  int state_cmp = CompareConnectionStates(a, b, receiving_unchanged_threshold,
                                          missed_receiving_unchanged_threshold);
  if (state_cmp != 0)
    return state_cmp;
  // The controlled side follows its peer: the higher nomination wins, and on a tie the pair that
  // received data more recently.
  if (ice_role_ == ICEROLE_CONTROLLED) {
    if (a->remote_nomination() > b->remote_nomination())
      return 1;
    if (a->remote_nomination() < b->remote_nomination())
      return -1;
    if (a->last_data_received() > b->last_data_received())
      return 1;
    if (a->last_data_received() < b->last_data_received())
      return -1;
  }
  return CompareConnectionCandidates(a, b);
}

bool P2PTransportChannel::ShouldSwitchSelectedConnection(
    Connection* new_connection, bool* missed_receiving_unchanged_threshold) const {
  // Also ends the case where the sort found no pairs and passed null.
  if (!ReadyToSend(new_connection) || selected_connection_ == new_connection) {
    RTC_LOG(LS_VERBOSE) << "ShouldSwitchSelectedConnection "
                        << " nc " << (new_connection ? new_connection->ToString() : "n/a")
                        << " oc "
                        << (selected_connection_ ? selected_connection_->ToString() : "n/a");
    return false;
  }
  // Holds even when nothing is selected, so while the rules are active the channel waits for a
  // pair on the preferred server.
  if (BestIpRulesActive() && !MatchesBestIp(new_connection)) {
    RTC_LOG(LS_VERBOSE) << "ShouldSwitchSelectedConnection " << new_connection->ToString()
                        << " skipped";
    return false;
  }
  // The first pair that can send is taken without further comparison.
  if (!selected_connection_)
    return true;
  // Moving to a costlier network is refused until the new pair actually receives; otherwise
  // traffic could leave a cheap path for one that isn't known to work both ways.
  if (new_connection->ComputeNetworkCost() > selected_connection_->ComputeNetworkCost() &&
      !new_connection->receiving()) {
    RTC_LOG(LS_INFO) << "ShouldSwitchSelectedConnection cost nc " << new_connection->ToString()
                     << " > oc " << selected_connection_->ToString();
    return false;
  }
  // Changes in receiving that are older than this moment count as settled. Without a configured
  // delay the threshold is the present.
  std::optional<int64_t> threshold =
      rtc::TimeMillis() - config_.receiving_switching_delay.value_or(0);
  // The current pair comes first, so a negative result favours the new one.
  const int cmp = CompareConnections(selected_connection_, new_connection, threshold,
                                     missed_receiving_unchanged_threshold);
  if (cmp != 0) {
    if (cmp > 0) {
      RTC_LOG(LS_INFO) << "ShouldSwitchSelectedConnection comp nc " << new_connection->ToString()
                       << " < oc " << selected_connection_->ToString();
    }
    return cmp < 0;
  }
  // Equally ranked pairs switch only for a clear gain in round trip time, which keeps the
  // selection from flipping between two similar paths.
  if (new_connection->rtt() <= selected_connection_->rtt() - kMinRttImprovement)
    return true;
  RTC_LOG(LS_INFO) << "ShouldSwitchSelectedConnection rtt nc " << new_connection->ToString()
                   << " > oc " << selected_connection_->ToString();
  return false;
}

bool P2PTransportChannel::MaybeSwitchSelectedConnection(Connection* new_connection,
                                                        const std::string& reason) {
  bool missed_receiving_unchanged_threshold = false;
  if (ShouldSwitchSelectedConnection(new_connection, &missed_receiving_unchanged_threshold)) {
    RTC_LOG(LS_INFO) << "Switching selected connection due to " << reason;
    SwitchSelectedConnection(new_connection);
    return true;
  }
  // The switch was held back because a receiving change is too fresh, so the question is put again
  // after the delay. sort_dirty_ is deliberately left alone: setting it would suppress immediate
  // sort requests until then.
  if (missed_receiving_unchanged_threshold && config_.receiving_switching_delay) {
    network_thread_->PostDelayed(RTC_FROM_HERE, *config_.receiving_switching_delay, this,
                                 MSG_SORT_AND_UPDATE_STATE);
  }
  return false;
}

// The one place where selected_connection_ changes. Null is allowed and means that there is no
// usable pair.
void P2PTransportChannel::SwitchSelectedConnection(Connection* conn) {
  Connection* old = selected_connection_;
  if (old)
    old->set_selected(false);
  // Set before the signals, so that a handler that sends at once uses the new pair.
  selected_connection_ = conn;
  if (conn) {
    conn->set_selected(true);
    // Makes the relay server of this pair the preferred one. The null branch doesn't touch it, so
    // the preference outlives the pair.
    best_ip_ = conn->relay_server_address();
    // Each new choice gets a higher number, so that with renomination it outranks the nominations
    // sent before.
    ++nomination_;
    if (old)
      RTC_LOG_J(LS_INFO, this) << "Previous selected connection: " << old->ToString();
    RTC_LOG_J(LS_INFO, this) << "New selected connection: " << conn->ToString() << " nomi "
                             << nomination_;
    SignalRouteChange(this, conn->remote_candidate());
    if (conn->writable() || PresumedWritable(conn))
      SignalReadyToSend(this);
  } else {
    RTC_LOG_J(LS_INFO, this) << "No selected connection";
    RTC_LOG_J(LS_INFO, this) << "Start regathering on failed networks right now";
    // Clearing first leaves at most one such message queued, however often the selection is lost.
    network_thread_->Clear(this, MSG_REGATHER_ON_ALL_NETWORKS);
    network_thread_->Post(RTC_FROM_HERE, this, MSG_REGATHER_ON_ALL_NETWORKS);
  }
  SignalSelectedCandidatePairChanged(this, conn, last_sent_packet_id_, ReadyToSend(conn));
}

// Several requests before the next run are merged into one message.
void P2PTransportChannel::RequestSortAndStateUpdate() {
  if (sort_dirty_)
    return;
  network_thread_->Post(RTC_FROM_HERE, this, MSG_SORT_AND_UPDATE_STATE);
  sort_dirty_ = true;
}

void P2PTransportChannel::SortConnectionsAndUpdateState() {
  RTC_DCHECK(network_thread_->IsCurrent());
  RTC_LOG(LS_VERBOSE) << "P2PTransportChannel::SortConnectionsAndUpdateState";
  const int64_t now = rtc::TimeMillis();
  // Write and receiving states depend on time and must be current before they are compared.
  for (Connection* conn : connections_)
    conn->UpdateState(now);
  // Reset after the loop above: requests raised by those updates are answered by the sort that
  // follows.
  sort_dirty_ = false;
  // Puts the best pair first, with the lower round trip time deciding ties and equal pairs keeping
  // their order. No threshold is given, so ranking reacts at once while the actual switch is
  // damped.
  std::stable_sort(connections_.begin(), connections_.end(),
                   [this](const Connection* a, const Connection* b) {
                     const int cmp = CompareConnections(a, b, std::nullopt, nullptr);
                     return cmp > 0 || (cmp == 0 && a->rtt() < b->rtt());
                   });
  RTC_LOG(LS_VERBOSE) << "Sorting " << connections_.size() << " available connections:";
  for (const Connection* conn : connections_) {
    RTC_LOG(LS_VERBOSE) << conn->ToString() << " "
                        << (conn->port() ? conn->port()->ToString() : "N/A");
  }
  MaybeSwitchSelectedConnection(connections_.empty() ? nullptr : connections_.front(),
                                "sorting");
  // The controlled side waits until its selected pair is nominated; pruning earlier could remove
  // the pair the peer is about to nominate.
  if (ice_role_ == ICEROLE_CONTROLLING ||
      (selected_connection_ && selected_connection_->nominated())) {
    PruneConnections();
  }
  // The emptiness test is needed because all_of is true for an empty list.
  const bool all_timed_out =
      !connections_.empty() &&
      std::all_of(connections_.begin(), connections_.end(), [](const Connection* conn) {
        return conn->write_state() == STATE_WRITE_TIMEOUT;
      });
  if (all_timed_out) {
    for (Connection* conn : connections_)
      conn->Destroy();
  }
  // Runs after the selection is settled, because writability is taken from the selected pair.
  UpdateState();
  // A pair added since the last pass may be the first that can be pinged.
  MaybeStartPinging();
}

// Depends on connections_ being sorted best first: emplace keeps an existing entry, so each
// network gets its first pair in that order. The selected pair claims its network beforehand,
// whatever its rank.
std::map<rtc::Network*, Connection*> P2PTransportChannel::GetBestConnectionByNetwork() const {
  std::map<rtc::Network*, Connection*> best;
  if (selected_connection_)
    best[selected_connection_->port()->Network()] = selected_connection_;
  for (Connection* conn : connections_)
    best.emplace(conn->port()->Network(), conn);
  return best;
}

void P2PTransportChannel::PruneConnections() {
  const std::map<rtc::Network*, Connection*> best = GetBestConnectionByNetwork();
  for (Connection* conn : connections_) {
    rtc::Network* network = conn->port()->Network();
    Connection* premier = nullptr;
    // A network with an unspecified address isn't tied to one interface, so its pairs are measured
    // against the selected pair instead of a best one of their own.
    if (rtc::IPIsAny(network->GetBestIP())) {
      premier = selected_connection_;
    } else {
      auto it = best.find(network);
      premier = it == best.end() ? nullptr : it->second;
    }
    // A pair is given up only for one that works fully and is at least as good in cost and
    // priority. A better pair that is still being checked therefore stays.
    if (premier && premier != conn && premier->writable() && premier->receiving() &&
        premier->connected() && CompareConnectionCandidates(premier, conn) >= 0) {
      conn->Prune();
    }
  }
}

void P2PTransportChannel::GetNominationAndUseCandidate(const Connection* conn,
                                                       uint32_t* nomination,
                                                       bool* use_candidate) const {
  *nomination = 0;
  *use_candidate = false;
  // Nominating is up to the controlling side; otherwise both results stay at zero and false.
  if (ice_role_ != ICEROLE_CONTROLLING)
    return;
  // With renomination on both sides a number is sent instead of the use-candidate mark, and just
  // for the selected pair. The others get 0.
  if (ice_parameters_.renomination && !remote_ice_parameters_.empty() &&
      remote_ice_parameters_.back().renomination) {
    *nomination = conn == selected_connection_ ? nomination_ : 0;
    return;
  }
  switch (config_.default_nomination_mode) {
    // Neither a number nor a mark is sent in this mode.
    case NominationMode::REGULAR:
      return;
    // Marks the pings of every pair, but not towards an ICE-lite peer, which would take the mark
    // at face value.
    case NominationMode::AGGRESSIVE:
      *use_candidate = remote_ice_mode_ != ICEMODE_LITE;
      return;
    case NominationMode::SEMI_AGGRESSIVE:
      break;
  }
  // An ICE-lite peer runs no checks of its own, so it is told about a pair only once that pair is
  // selected and writable.
  if (remote_ice_mode_ == ICEMODE_LITE) {
    *use_candidate = conn == selected_connection_ && conn->writable();
    return;
  }
  if (conn == selected_connection_) {
    *use_candidate = true;
    return;
  }
  // With the flag, another pair is marked when the selection is absent, unwritable or worse in
  // cost, priority or generation. Without it, marking needs an existing but unwritable selection
  // and a pair on the preferred server.
  if (RenominationFlagSet()) {
    *use_candidate = !selected_connection_ || !selected_connection_->writable() ||
                     CompareConnectionCandidates(selected_connection_, conn) < 0;
    return;
  }
  *use_candidate = selected_connection_ && !selected_connection_->writable() &&
                   MatchesBestIp(conn);
}

// ---------------------------------------------------------------------------
// Pinging and states.

bool P2PTransportChannel::weak() const {
  // Weak means that no pair is selected or the selected one isn't writable, receiving and
  // connected all at once. Pinging is then faster and less choosy.
  return !selected_connection_ || !IsStrong(selected_connection_);
}

bool P2PTransportChannel::IsStrong(const Connection* conn) {
  return conn->writable() && conn->receiving() && conn->connected();
}

// The configured minimum can only slow pinging down: with a minimum of 100, an interval of 50
// becomes 100 and one of 500 stays.
int P2PTransportChannel::MinIntervalOr(int interval) const {
  if (config_.ice_check_min_interval && *config_.ice_check_min_interval > interval)
    return *config_.ice_check_min_interval;
  return interval;
}

// Timed-out pairs are left out, since they might never reach the count and would hold the channel
// at the fast rate.
bool P2PTransportChannel::AllActiveConnectionsPingedEnough() const {
  return std::all_of(connections_.begin(), connections_.end(), [](const Connection* conn) {
    return conn->write_state() == STATE_WRITE_TIMEOUT ||
           conn->num_pings_sent() >= kMinPingsAtWeakInterval;
  });
}

// The pace of the whole channel, shared by its pairs. It slows down only when the selection is
// strong and the active pairs have had their first pings.
int P2PTransportChannel::CurrentPingInterval(int64_t /*now*/) const {
  if (!weak() && AllActiveConnectionsPingedEnough())
    return MinIntervalOr(kStrongPingInterval);
  return MinIntervalOr(weak_ping_interval_);
}

// The pace of a single writable pair. With a stable interval of 2500 a settled pair is pinged
// every 2500 ms, and an unsettled one at whichever is shorter, that or the weak interval. The
// configured minimum applies only to the first pings.
int P2PTransportChannel::CalculateActiveWritablePingInterval(const Connection* conn,
                                                             int64_t now) const {
  if (conn->num_pings_sent() < kMinPingsAtWeakInterval)
    return MinIntervalOr(weak_ping_interval_);
  const int stable_interval = config_.stable_writable_connection_ping_interval;
  if (!weak() && conn->stable(now))
    return stable_interval;
  return std::min(stable_interval, kWeakOrUnstableWritablePingInterval);
}

bool P2PTransportChannel::WritableConnectionPastPingInterval(const Connection* conn,
                                                             int64_t now) const {
  return conn->last_ping_sent() + CalculateActiveWritablePingInterval(conn, now) <= now;
}

// Outside STATE_COMPLETED there are no backups, and the remaining pairs are pinged as ordinary
// ones.
bool P2PTransportChannel::IsBackupConnection(const Connection* conn) const {
  return state_ == STATE_COMPLETED && conn != selected_connection_ &&
         conn->write_state() != STATE_WRITE_TIMEOUT;
}

bool P2PTransportChannel::IsPingable(const Connection* conn, int64_t now) const {
  const Candidate& remote = conn->remote_candidate();
  // A check is built from the remote ufrag and password, so without either none can be sent.
  if (remote.username().empty() || remote.password().empty())
    return false;
  if (conn->state() == IceCandidatePairState::FAILED)
    return false;
  // A pair that is neither connected nor writable has no means to send a ping.
  if (!conn->connected() && !conn->writable())
    return false;
  // With a weak selection every remaining pair is a possible rescue, so the timing rules below are
  // skipped.
  if (weak())
    return true;
  // A backup is pinged until it has its first round trip sample, then just often enough to stay
  // usable: with 25000 configured, not before 25 seconds after its last response.
  if (IsBackupConnection(conn)) {
    return conn->rtt_samples() == 0 ||
           now >= conn->last_ping_response_received() + config_.backup_connection_ping_interval;
  }
  if (conn->write_state() == STATE_WRITE_TIMEOUT)
    return false;
  // Pairs not yet writable have no interval of their own; the channel's pace and the rotation
  // limit them.
  if (!conn->writable())
    return true;
  return WritableConnectionPastPingInterval(conn, now);
}

// Finds an unwritable pair that the peer has pinged since our last ping to it. Answering with a
// check of our own soon helps such a pair become writable. Among several, the one that has waited
// longest goes first.
Connection* P2PTransportChannel::FindOldestConnectionNeedingTriggeredCheck(int64_t now) {
  Connection* oldest = nullptr;
  for (Connection* conn : connections_) {
    if (!IsPingable(conn, now) || conn->writable())
      continue;
    if (conn->last_ping_received() <= conn->last_ping_sent())
      continue;
    if (!oldest || conn->last_ping_received() < oldest->last_ping_received())
      oldest = conn;
  }
  if (oldest)
    RTC_LOG(LS_INFO) << "Selecting connection for triggered check: " << oldest->ToString();
  return oldest;
}

// Says whether conn1 should be pinged before conn2. With the setting on, relay pairs come first,
// and among them those using UDP to the relay.
bool P2PTransportChannel::MorePingable(const Connection* conn1, const Connection* conn2) const {
  if (config_.prioritize_most_likely_candidate_pairs) {
    const bool relay1 = IsRelayRelay(conn1);
    const bool relay2 = IsRelayRelay(conn2);
    if (relay1 != relay2)
      return relay1;
    if (relay1 && relay2 && IsUdp(conn1) != IsUdp(conn2))
      return IsUdp(conn1);
  }
  if (conn1->last_ping_sent() != conn2->last_ping_sent())
    return conn1->last_ping_sent() < conn2->last_ping_sent();
  // On equal times, which includes pairs not pinged yet, the better ranked pair goes first. Using
  // the list position also keeps the result independent of the order of the pointer sets.
  return std::find(connections_.begin(), connections_.end(), conn1) <
         std::find(connections_.begin(), connections_.end(), conn2);
}

Connection* P2PTransportChannel::FindNextPingableConnection() {
  const int64_t now = rtc::TimeMillis();
  // The selected pair comes before everything else once its interval has passed, so that a failure
  // is noticed quickly.
  if (selected_connection_ && selected_connection_->connected() &&
      selected_connection_->writable() &&
      WritableConnectionPastPingInterval(selected_connection_, now)) {
    return selected_connection_;
  }
  // While the selection is weak, the best writable pair of each network is kept fresh, as it may
  // be needed as a replacement.
  if (weak()) {
    // The table is walked in its own (stable) order; ties on the last ping
    // time go to the first entry.
    Connection* oldest = nullptr;
    for (const auto& entry : GetBestConnectionByNetwork()) {
      Connection* conn = entry.second;
      if (!conn->writable() || !conn->connected() || !WritableConnectionPastPingInterval(conn, now))
        continue;
      if (!oldest || conn->last_ping_sent() < oldest->last_ping_sent())
        oldest = conn;
    }
    if (oldest)
      return oldest;
  }
  if (Connection* triggered = FindOldestConnectionNeedingTriggeredCheck(now))
    return triggered;

  RTC_CHECK(connections_.size() == pinged_connections_.size() + unpinged_connections_.size());
  const bool any_unpinged_pingable =
      std::any_of(unpinged_connections_.begin(), unpinged_connections_.end(),
                  [this, now](const Connection* conn) { return IsPingable(conn, now); });
  // Nothing left in this round can be pinged, so the pinged pairs go back and a new round begins.
  // This lets every pingable pair have its turn before one is repeated.
  if (!any_unpinged_pingable) {
    unpinged_connections_.insert(pinged_connections_.begin(), pinged_connections_.end());
    pinged_connections_.clear();
  }
  Connection* best = nullptr;
  for (Connection* conn : unpinged_connections_) {
    if (!IsPingable(conn, now))
      continue;
    if (!best || MorePingable(conn, best))
      best = conn;
  }
  // May be null when no pair is due; the caller then skips this ping.
  return best;
}

void P2PTransportChannel::PingConnection(Connection* conn) {
  uint32_t nomination = 0;
  bool use_candidate = false;
  // The nomination data travels inside the ping and must be set on the pair before it is sent.
  GetNominationAndUseCandidate(conn, &nomination, &use_candidate);
  conn->set_nomination(nomination);
  conn->set_use_candidate_attr(use_candidate);
  // One time stamp for the whole channel: it spaces the pings across pairs, while the pairs keep
  // their own times.
  last_ping_sent_ms_ = rtc::TimeMillis();
  conn->Ping(last_ping_sent_ms_);
  // Moving the pair between the sets keeps their combined size unchanged.
  unpinged_connections_.erase(conn);
  pinged_connections_.insert(conn);
}

// Starts the ping and regather chains once in the channel's life; nothing clears started_pinging_,
// so they aren't doubled. If no pair qualifies yet, the next sort tries again.
void P2PTransportChannel::MaybeStartPinging() {
  if (started_pinging_)
    return;
  const int64_t now = rtc::TimeMillis();
  const bool any_pingable =
      std::any_of(connections_.begin(), connections_.end(),
                  [this, now](const Connection* conn) { return IsPingable(conn, now); });
  if (!any_pingable)
    return;
  RTC_LOG_J(LS_INFO, this) << "Have a pingable connection for the first time; "
                           << "starting to ping.";
  network_thread_->Post(RTC_FROM_HERE, this, MSG_CHECK_AND_PING);
  network_thread_->PostDelayed(RTC_FROM_HERE,
                               config_.regather_on_failed_networks_interval.value_or(
                                   kDefaultRegatherInterval),
                               this, MSG_REGATHER_ON_FAILED_NETWORKS);
  started_pinging_ = true;
}

void P2PTransportChannel::OnCheckAndPing() {
  RTC_LOG(LS_VERBOSE) << "P2PTransportChannel::OnCheckAndPing";
  const int64_t now = rtc::TimeMillis();
  // Done before the interval is chosen, because a pair that has just timed out can make the
  // channel weak.
  for (Connection* conn : connections_)
    conn->UpdateState(now);
  const int ping_interval = CurrentPingInterval(now);
  // At most one ping goes out per run. With a ping interval of 480 and a check interval of 250,
  // the run at 250 ms only updates states and the one at 500 ms pings.
  if (now >= last_ping_sent_ms_ + ping_interval) {
    if (Connection* conn = FindNextPingableConnection())
      PingConnection(conn);
  }
  // Re-posted whether or not a ping was sent; this keeps timeouts noticed when no pair is due.
  network_thread_->PostDelayed(RTC_FROM_HERE, std::min(ping_interval, check_receiving_interval_),
                               this, MSG_CHECK_AND_PING);
}

// Derives the state from the pairs alone: no pair so far is INIT, none left that hasn't timed out
// is FAILED, one per network is COMPLETED.
IceTransportState P2PTransportChannel::ComputeState() const {
  if (!had_connection_)
    return STATE_INIT;
  std::vector<const Connection*> active;
  for (const Connection* conn : connections_) {
    if (conn->write_state() != STATE_WRITE_TIMEOUT)
      active.push_back(conn);
  }
  if (active.empty())
    return STATE_FAILED;
  std::set<rtc::Network*> networks;
  for (const Connection* conn : active) {
    rtc::Network* network = conn->port()->Network();
    // insert() reports false for a network already seen, so two active pairs on one network mean
    // CONNECTING, while two pairs on two networks still count as completed.
    if (!networks.insert(network).second) {
      RTC_LOG_J(LS_VERBOSE, this) << "Ice not completed yet for this channel as "
                                   << network->ToString() << " has more than 1 connection.";
      return STATE_CONNECTING;
    }
  }
  return STATE_COMPLETED;
}

// Publishes only differences. Each member is updated before its signal so that handlers read the
// new value.
void P2PTransportChannel::UpdateState() {
  const IceTransportState state = ComputeState();
  if (state != state_) {
    RTC_LOG_J(LS_INFO, this) << "Transport channel state changed from "
                             << static_cast<int>(state_) << " to " << static_cast<int>(state)
                             << " callid " << call_id_;
    state_ = state;
    SignalStateChanged(this);
  }
  // Writability follows the selected pair alone, whereas receiving further down is true if any
  // pair receives.
  const bool writable = selected_connection_ && (selected_connection_->writable() ||
                                                 PresumedWritable(selected_connection_));
  if (writable != writable_) {
    RTC_LOG_J(LS_VERBOSE, this) << "set_writable from:" << writable_ << " to " << writable;
    writable_ = writable;
    // Sent only on the change to writable, and before the writable state is announced.
    if (writable_)
      SignalReadyToSend(this);
    SignalWritableState(this);
  }
  const bool receiving = std::any_of(connections_.begin(), connections_.end(),
                                     [](const Connection* conn) { return conn->receiving(); });
  if (receiving != receiving_) {
    receiving_ = receiving;
    SignalReceivingState(this);
  }
}

void P2PTransportChannel::MaybeStopPortAllocatorSessions() {
  if (!IsGettingPorts())
    return;
  RTC_LOG_J(LS_INFO, this) << "MaybeStopPortAllocatorSessions";
  for (const auto& session : allocator_sessions_) {
    if (session->IsStopped())
      continue;
    // Under continual gathering the newest session is only cleared, which keeps it available for
    // regathering. The rest are stopped and play no further part in it.
    if (config_.gather_continually() && session == allocator_sessions_.back()) {
      session->ClearGettingPorts();
    } else {
      session->StopGettingPorts();
    }
  }
}

// Looks for new ports on networks that need them. regather_all widens the run, and rearm is true
// just for the periodic message.
void P2PTransportChannel::OnRegatherOnFailedNetworks(bool regather_all, bool rearm) {
  if (!allocator_sessions_.empty()) {
    PortAllocatorSession* session = allocator_sessions_.back().get();
    if (!session->IsStopped()) {
      RTC_LOG(LS_VERBOSE) << "OnRegatherOnFailedNetworks state " << session->IsGettingPorts()
                          << " " << session->IsCleared() << " " << session->IsStopped();
      // Must be read before best_ip_ is reset, since the result also decides whether gathering may
      // be interrupted below.
      const bool server_gone = session->IsTurnServerGone(best_ip_);
      if (server_gone) {
        // The preferred TURN server is gone: keeping it would bar every other
        // server from the selection and from regathering for good.
        RTC_LOG_J(LS_INFO, this) << "Preferred TURN server gone; any server will do";
        best_ip_ = ProtocolAddress();
        // The session holds its own copy of the preference, so both have to be dropped together.
        session->set_best_ip(ProtocolAddress());
      }
      // An unfinished gathering is left to complete, unless its preferred server is gone.
      if (session->CandidatesAllocationDone() || server_gone) {
        // With no pair in use there is nothing to protect, so networks that haven't failed are
        // tried again too.
        if (!selected_connection_)
          regather_all = true;
        // Clearing ends the current gathering and lets the IsCleared() test below pass.
        if (session->IsGettingPorts())
          session->ClearGettingPorts();
      }
    }
    if (session->IsCleared()) {
      // Passes the preferred server to the session once, before it regathers. A preference it
      // already has isn't overwritten.
      if (webrtc::KivGlobalConfig::IsStandardRtc() && !RenominationFlagSet() &&
          best_ip_.address.IsComplete() && session->best_ip().address.IsNil()) {
        session->set_best_ip(best_ip_);
      }
      session->RegatherOnFailedNetworks(regather_all);
    }
  }
  // Only the periodic run re-arms the timer, so a channel keeps one
  // regathering chain however often its selection goes away.
  if (rearm) {
    network_thread_->PostDelayed(
        RTC_FROM_HERE, config_.regather_on_failed_networks_interval.value_or(kDefaultRegatherInterval),
        this, MSG_REGATHER_ON_FAILED_NETWORKS);
  }
}

// Runs on the network thread; the ids match the posts made elsewhere in the channel.
void P2PTransportChannel::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case MSG_SORT_AND_UPDATE_STATE:
      SortConnectionsAndUpdateState();
      break;
    case MSG_CHECK_AND_PING:
      OnCheckAndPing();
      break;
    case MSG_REGATHER_ON_FAILED_NETWORKS:
      // The periodic run covers failed networks and queues its successor.
      OnRegatherOnFailedNetworks(false, true);
      break;
    case MSG_REGATHER_ON_ALL_NETWORKS:
      // The run after a lost selection covers all networks and doesn't re-arm, as the periodic
      // chain keeps going by itself.
      OnRegatherOnFailedNetworks(true, false);
      break;
    default:
      break;
  }
}

}  // namespace cricket
