/*
 * Creates, shares and destroys the ICE and DTLS transports of a session and folds their states
 * into one connection, receiving and gathering state. Requests such as applying a description hop
 * to the network thread through a blocking Invoke and continue in a method ending in _n, which
 * works on channels_ and the per-name entries of transports_. Settings such as the ICE role are
 * stored as well as pushed to existing channels, so later channels start with the same values.
 * Channel signals come back into the On... handlers, which recompute the aggregates or pass the
 * event on, mostly by way of the signalling thread.
 */
#include "webrtc/pc/transportcontroller.h"

#include <utility>

#include "webrtc/p2p/base/dtlstransport.h"
#include "webrtc/p2p/client/p2ptransportchannel.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

// Each id fixes the payload type that OnMessage casts to, so a Post and its case in OnMessage must
// change together.
enum {
  MSG_ICECONNECTIONSTATE = 0,
  MSG_RECEIVING = 1,
  MSG_ICEGATHERINGSTATE = 2,
  MSG_CANDIDATESGATHERED = 3,
};

template <class T>
struct ValueMessageData : public rtc::MessageData {
  explicit ValueMessageData(const T& value) : value(value) {}
  T value;
};

// Holds copies of the name and the candidates, because the message is handled later on the
// signalling thread, when the transport that gathered them may already be gone.
struct CandidatesData : public rtc::MessageData {
  CandidatesData(const std::string& transport_name,
                 const Candidates& candidates)
      : transport_name(transport_name), candidates(candidates) {}
  std::string transport_name;
  Candidates candidates;
};

}  // namespace

// The threads and the allocator are kept as plain pointers, and the destructor still uses both
// threads, so they must outlive this object. The tiebreaker is drawn once and given to every ICE
// transport created here, so that all of them present the same value when a role conflict is
// resolved.
TransportController::TransportController(rtc::Thread* signaling_thread,
                                         rtc::Thread* network_thread,
                                         PortAllocator* port_allocator,
                                         bool redetermine_role_on_ice_restart,
                                         const CryptoOptions& crypto_options,
                                         const std::string& call_id)
    : signaling_thread_(signaling_thread),
      network_thread_(network_thread),
      port_allocator_(port_allocator),
      redetermine_role_on_ice_restart_(redetermine_role_on_ice_restart),
      ice_tiebreaker_(rtc::CreateRandomId64()),
      crypto_options_(crypto_options),
      call_id_(call_id) {
  // Until the peer connection configures it, new ICE transports keep their
  // own settings; relayed pairs are not presumed writable.
  ice_config_.presume_writable_when_fully_relayed = false;
}

TransportController::~TransportController() {
  // Channels are used on the network thread and so are destroyed there. The transports go first
  // because they were handed raw pointers to the DTLS transports that channels_ owns.
  network_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    transports_.clear();
    channels_.clear();
  });
  // Runs after the channels are gone, when they can no longer cause new posts, and drops the MSG_
  // messages still queued for this object. Calls made through invoker_ are not addressed to this
  // handler and are not covered by it.
  signaling_thread_->Clear(this);
}

bool TransportController::SetSslMaxProtocolVersion(
    rtc::SSLProtocolVersion version) {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [this, version] {
    // The version is handed to a DTLS transport only at its creation, so a change is refused while
    // any transport exists. It becomes possible again once the last one has been destroyed.
    if (!transports_.empty()) return false;
    ssl_max_version_ = version;
    return true;
  });
}

void TransportController::SetIceConfig(const IceConfig& config) {
  network_thread_->Invoke<void>(RTC_FROM_HERE, [this, config] {
    ice_config_ = config;
    for (const auto& channel : channels_)
      channel->ice_transport()->SetIceConfig(ice_config_);
  });
}

void TransportController::SetIceRole(IceRole role) {
  network_thread_->Invoke<void>(RTC_FROM_HERE,
                                [this, role] { SetIceRole_n(role); });
}

void TransportController::SetNeedsIceRestartFlag() {
  for (const auto& transport : transports_)
    transport.second->SetNeedsIceRestartFlag();
}

bool TransportController::NeedsIceRestart(
    const std::string& transport_name) const {
  JsepTransport* transport = GetJsepTransport(transport_name);
  return transport && transport->NeedsIceRestart();
}

// Returns false and leaves *role untouched when the name is unknown or the transport has no role
// yet.
bool TransportController::GetSslRole(const std::string& transport_name,
                                     rtc::SSLRole* role) const {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    JsepTransport* transport = GetJsepTransport(transport_name);
    if (!transport || !transport->GetSslRole()) return false;
    *role = *transport->GetSslRole();
    return true;
  });
}

bool TransportController::SetLocalCertificate(
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [this, certificate] {
    // The certificate can be set only once: a null one, or a second one, is refused and changes
    // nothing.
    if (certificate_ || !certificate) return false;
    certificate_ = certificate;
    // Reaches the transports that were created before the certificate was known; later ones
    // receive it in their constructor.
    for (const auto& transport : transports_)
      transport.second->SetLocalCertificate(certificate_);
    return true;
  });
}

bool TransportController::GetLocalCertificate(
    const std::string& transport_name,
    rtc::scoped_refptr<rtc::RTCCertificate>* certificate) const {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    JsepTransport* transport = GetJsepTransport(transport_name);
    return transport && transport->GetLocalCertificate(certificate);
  });
}

std::unique_ptr<rtc::SSLCertificate>
TransportController::GetRemoteSSLCertificate(
    const std::string& transport_name) const {
  return network_thread_->Invoke<std::unique_ptr<rtc::SSLCertificate>>(
      RTC_FROM_HERE, [&]() -> std::unique_ptr<rtc::SSLCertificate> {
        // Only component 1 is asked, so the result is null when that channel does not exist, even
        // if the transport has another component. The caller owns the returned certificate.
        RefCountedChannel* channel = GetChannel_n(transport_name, 1);
        if (!channel) return nullptr;
        return channel->dtls_transport()->GetRemoteSSLCertificate();
      });
}

bool TransportController::SetLocalTransportDescription(
    const std::string& transport_name, const TransportDescription& description,
    ContentAction action, std::string* error_desc) {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    return SetLocalTransportDescription_n(transport_name, description, action,
                                          error_desc);
  });
}

bool TransportController::SetRemoteTransportDescription(
    const std::string& transport_name, const TransportDescription& description,
    ContentAction action, std::string* error_desc) {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    return SetRemoteTransportDescription_n(transport_name, description,
                                           action, error_desc);
  });
}

// Unlike the role or the ICE configuration, this request is not remembered: a channel created
// afterwards needs another call.
void TransportController::MaybeStartGathering() {
  network_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    for (const auto& channel : channels_)
      channel->ice_transport()->MaybeStartGathering();
  });
}

bool TransportController::AddRemoteCandidates(
    const std::string& transport_name, const Candidates& candidates,
    std::string* error_desc) {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    return AddRemoteCandidates_n(transport_name, candidates, error_desc);
  });
}

bool TransportController::RemoveRemoteCandidates(const Candidates& candidates,
                                                 std::string* error_desc) {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    return RemoveRemoteCandidates_n(candidates, error_desc);
  });
}

// An unknown transport is reported as not ready, whereas AddRemoteCandidates reports success for
// it.
bool TransportController::ReadyForRemoteCandidates(
    const std::string& transport_name) const {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    JsepTransport* transport = GetJsepTransport(transport_name);
    return transport && transport->ready_for_remote_candidates();
  });
}

bool TransportController::GetStats(const std::string& transport_name,
                                   TransportStats* stats) {
  return network_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    JsepTransport* transport = GetJsepTransport(transport_name);
    return transport && transport->GetStats(stats);
  });
}

void TransportController::SetMetricsObserver(
    webrtc::MetricsObserverInterface* metrics_observer) {
  network_thread_->Invoke<void>(RTC_FROM_HERE, [this, metrics_observer] {
    // Kept so that CreateDtlsTransport_n can pass it to channels created later.
    metrics_observer_ = metrics_observer;
    for (const auto& channel : channels_)
      channel->ice_transport()->SetMetricsObserver(metrics_observer_);
  });
}

DtlsTransportInternal* TransportController::CreateDtlsTransport(
    const std::string& transport_name, int component) {
  return network_thread_->Invoke<DtlsTransportInternal*>(RTC_FROM_HERE, [&] {
    return CreateDtlsTransport_n(transport_name, component);
  });
}

void TransportController::DestroyDtlsTransport(
    const std::string& transport_name, int component) {
  network_thread_->Invoke<void>(RTC_FROM_HERE, [&] {
    DestroyDtlsTransport_n(transport_name, component);
  });
}

DtlsTransportInternal* TransportController::CreateDtlsTransport_n(
    const std::string& transport_name, int component) {
  RTC_DCHECK(network_thread_->IsCurrent());
  // A repeated request for the same name and component shares the existing channel and adds a
  // reference, so each caller has to give its own back through DestroyDtlsTransport.
  if (RefCountedChannel* existing = GetChannel_n(transport_name, component)) {
    existing->AddRef();
    return existing->dtls_transport();
  }
  std::unique_ptr<IceTransportInternal> ice =
      CreateIceTransportChannel_n(transport_name, component);
  if (!ice) return nullptr;
  ice->SetCallId(call_id_);
  std::unique_ptr<DtlsTransportInternal> dtls =
      CreateDtlsTransportChannel_n(transport_name, component, ice.get());
  if (!dtls) return nullptr;
  dtls->SetSslMaxProtocolVersion(ssl_max_version_);
  dtls->SetCallId(call_id_);

  // Looked up only after both channels were created, because operator[] inserts an entry: a failed
  // creation must not leave an empty transport behind under this name.
  std::unique_ptr<JsepTransport>& transport = transports_[transport_name];
  if (!transport)
    transport = std::make_unique<JsepTransport>(transport_name, certificate_);

  // The setters reach only the channels already in channels_, so a new one has to be given the
  // stored role, tiebreaker, configuration and observer here.
  IceTransportInternal* ice_transport = dtls->ice_transport();
  ice_transport->SetMetricsObserver(metrics_observer_);
  ice_transport->SetIceRole(ice_role_);
  ice_transport->SetIceTiebreaker(ice_tiebreaker_);
  ice_transport->SetIceConfig(ice_config_);

  // The slots are the only way this object learns of channel changes. Those for writable,
  // receiving, gathering and ICE state all end in UpdateAggregateStates_n, which looks at every
  // channel again instead of tracking the one that changed.
  dtls->SignalWritableState.connect(
      this, &TransportController::OnChannelWritableState_n);
  dtls->SignalReceivingState.connect(
      this, &TransportController::OnChannelReceivingState_n);
  dtls->SignalDtlsHandshakeError.connect(
      this, &TransportController::OnDtlsHandshakeError);
  ice_transport->SignalZephrinRtcError.connect(
      this, &TransportController::OnZephrinRtcError_n);
  ice_transport->SignalGatheringState.connect(
      this, &TransportController::OnChannelGatheringState_n);
  ice_transport->SignalCandidateGathered.connect(
      this, &TransportController::OnChannelCandidateGathered_n);
  ice_transport->SignalCandidatesRemoved.connect(
      this, &TransportController::OnChannelCandidatesRemoved_n);
  ice_transport->SignalRoleConflict.connect(
      this, &TransportController::OnChannelRoleConflict_n);
  ice_transport->SignalStateChanged.connect(
      this, &TransportController::OnChannelStateChanged_n);

  // Taken before the move, which leaves dtls null. channels_ owns the object from then on; the
  // JsepTransport and the caller hold plain pointers that are valid until the last reference is
  // released.
  DtlsTransportInternal* result = dtls.get();
  channels_.push_back(
      std::make_unique<RefCountedChannel>(std::move(ice), std::move(dtls)));
  transport->AddChannel(result, component);
  // A new channel counts at once: if it is not yet writable, a connected session goes back to
  // connecting.
  UpdateAggregateStates_n();
  return result;
}

void TransportController::DestroyDtlsTransport_n(
    const std::string& transport_name, int component) {
  RTC_DCHECK(network_thread_->IsCurrent());
  auto it = channels_.begin();
  for (; it != channels_.end(); ++it) {
    if ((*it)->dtls_transport()->transport_name() == transport_name &&
        (*it)->dtls_transport()->component() == component)
      break;
  }
  // Destroying an unknown channel is logged and otherwise ignored, without touching the
  // aggregates.
  if (it == channels_.end()) {
    RTC_LOG(LS_WARNING) << "Attempting to delete " << transport_name
                        << " TransportChannel " << component
                        << ", which doesn't exist.";
    return;
  }
  // Other users still hold the channel, so it stays in place and no state changes.
  if ((*it)->Release() > 0) return;
  channels_.erase(it);

  auto transport = transports_.find(transport_name);
  if (transport != transports_.end()) {
    transport->second->RemoveChannel(component);
    // The transport lives as long as one of its components does. With components 1 and 2,
    // destroying 2 keeps the entry and destroying 1 afterwards removes it, along with the
    // descriptions it held.
    if (!transport->second->HasChannels()) transports_.erase(transport);
  }
  // A removed channel no longer weighs on the result: if it was the only failed one, the failed
  // state ends here. Removing the last channel resets all three aggregates to their initial
  // values.
  UpdateAggregateStates_n();
}

std::unique_ptr<IceTransportInternal>
TransportController::CreateIceTransportChannel_n(
    const std::string& transport_name, int component) {
  // Without an allocator no ICE transport can be built; the null result makes
  // CreateDtlsTransport_n return null as well.
  if (!port_allocator_) {
    RTC_LOG(LS_ERROR) << "Cannot create the ICE transport of "
                      << transport_name << " " << component
                      << ": no port allocator.";
    return nullptr;
  }
  return std::make_unique<P2PTransportChannel>(transport_name, component,
                                               port_allocator_);
}

std::unique_ptr<DtlsTransportInternal>
TransportController::CreateDtlsTransportChannel_n(
    const std::string& /*transport_name*/, int /*component*/,
    IceTransportInternal* ice) {
  // The DTLS transport works on top of the ICE transport passed in and gets only a raw pointer to
  // it. The caller keeps ownership and stores the two together in one RefCountedChannel.
  return std::make_unique<DtlsTransport>(ice, crypto_options_);
}

// Runs on the signalling thread for the messages posted by the network-thread handlers. Taking
// ownership of the payload first frees it on every path, including an unknown id.
void TransportController::OnMessage(rtc::Message* message) {
  std::unique_ptr<rtc::MessageData> data(message->data);
  switch (message->message_id) {
    case MSG_ICECONNECTIONSTATE:
      SignalConnectionState(
          static_cast<ValueMessageData<IceConnectionState>*>(data.get())
              ->value);
      break;
    case MSG_RECEIVING:
      SignalReceiving(static_cast<ValueMessageData<bool>*>(data.get())->value);
      break;
    case MSG_ICEGATHERINGSTATE:
      SignalGatheringState(
          static_cast<ValueMessageData<IceGatheringState>*>(data.get())
              ->value);
      break;
    case MSG_CANDIDATESGATHERED: {
      auto* candidates = static_cast<CandidatesData*>(data.get());
      SignalCandidatesGathered(candidates->transport_name,
                               candidates->candidates);
      break;
    }
    default:
      break;
  }
}

// Finds a channel by name and component together, as one name can have several components. Returns
// null if there is none; the pointer stays owned by channels_.
RefCountedChannel* TransportController::GetChannel_n(
    const std::string& transport_name, int component) const {
  for (const auto& channel : channels_) {
    if (channel->dtls_transport()->transport_name() == transport_name &&
        channel->dtls_transport()->component() == component)
      return channel.get();
  }
  return nullptr;
}

JsepTransport* TransportController::GetJsepTransport(
    const std::string& transport_name) const {
  auto it = transports_.find(transport_name);
  return it == transports_.end() ? nullptr : it->second.get();
}

// The role belongs to the whole controller, so a change is applied to every channel and kept for
// those created later.
void TransportController::SetIceRole_n(IceRole role) {
  ice_role_ = role;
  for (const auto& channel : channels_)
    channel->ice_transport()->SetIceRole(ice_role_);
}

bool TransportController::SetLocalTransportDescription_n(
    const std::string& transport_name, const TransportDescription& description,
    ContentAction action, std::string* error_desc) {
  JsepTransport* transport = GetJsepTransport(transport_name);
  // A name without a transport is not an error: there is nothing to apply, and error_desc stays
  // untouched.
  if (!transport) return true;
  // An ICE restart of ours makes us the controlling side again, unless the
  // peer is a lite agent, which never controls.
  const TransportDescription* local = transport->local_description();
  const TransportDescription* remote = transport->remote_description();
  // Has to run before the new description replaces the old one, since a restart is recognised by
  // comparing the two sets of credentials. The first local description has no predecessor and
  // leaves the role alone, as does a repeated one with the same ufrag and password.
  if (redetermine_role_on_ice_restart_ && local &&
      IceCredentialsChanged(local->ice_ufrag, local->ice_pwd,
                            description.ice_ufrag, description.ice_pwd) &&
      (!remote || remote->ice_mode != ICEMODE_LITE)) {
    SetIceRole_n(ICEROLE_CONTROLLING);
  }
  RTC_LOG(LS_INFO) << "Set local transport description on "
                   << transport_name;
  return transport->SetLocalTransportDescription(description, action,
                                                 error_desc);
}

bool TransportController::SetRemoteTransportDescription_n(
    const std::string& transport_name, const TransportDescription& description,
    ContentAction action, std::string* error_desc) {
  // A lite peer never controls: this side takes the role.
  if (ice_role_ == ICEROLE_CONTROLLED && description.ice_mode == ICEMODE_LITE)
    SetIceRole_n(ICEROLE_CONTROLLING);
  // Looked up after the role check on purpose of scope: the role is shared by all channels and
  // changes even when this name has no transport.
  JsepTransport* transport = GetJsepTransport(transport_name);
  if (!transport) return true;
  RTC_LOG(LS_INFO) << "Set remote transport description on "
                   << transport_name;
  return transport->SetRemoteTransportDescription(description, action,
                                                  error_desc);
}

bool TransportController::AddRemoteCandidates_n(
    const std::string& transport_name, const Candidates& candidates,
    std::string* error_desc) {
  // The whole list is checked before the first candidate is handed on, so one that fails
  // verification keeps the others out too.
  if (!VerifyCandidates(candidates, error_desc)) return false;
  if (!GetJsepTransport(transport_name)) return true;
  for (const Candidate& candidate : candidates) {
    RefCountedChannel* channel =
        GetChannel_n(transport_name, candidate.component());
    // Candidates earlier in the list have already been added at this point and stay so. With only
    // component 1 present, a list for components 1 and 2 adds the first, then returns false for
    // the second.
    if (!channel) {
      if (error_desc) {
        *error_desc = "Candidate has an unknown component: " +
                      candidate.ToString(true) +
                      " for content: " + transport_name;
      }
      return false;
    }
    channel->ice_transport()->AddRemoteCandidate(candidate);
  }
  return true;
}

bool TransportController::RemoveRemoteCandidates_n(
    const Candidates& candidates, std::string* error_desc) {
  if (!VerifyCandidates(candidates, error_desc)) return false;
  // Unlike in AddRemoteCandidates_n, no transport name is passed in; each candidate carries its
  // own, and one call may span several transports.
  std::map<std::string, Candidates> by_transport;
  for (const Candidate& candidate : candidates)
    by_transport[candidate.transport_name()].push_back(candidate);
  for (const auto& group : by_transport) {
    // Unknown transports, and unknown components below, are skipped without an error, since a
    // candidate that has no channel needs no removal.
    if (!GetJsepTransport(group.first)) continue;
    for (const Candidate& candidate : group.second) {
      if (RefCountedChannel* channel =
              GetChannel_n(group.first, candidate.component()))
        channel->ice_transport()->RemoveRemoteCandidate(candidate);
    }
  }
  return true;
}

void TransportController::OnChannelWritableState_n(
    rtc::PacketTransportInternal* transport) {
  RTC_LOG(LS_INFO) << " TransportChannel " << transport->debug_name()
                   << " writability changed to " << transport->writable()
                   << ".";
  UpdateAggregateStates_n();
}

void TransportController::OnChannelReceivingState_n(
    DtlsTransportInternal* /*transport*/) {
  UpdateAggregateStates_n();
}

void TransportController::OnChannelGatheringState_n(
    IceTransportInternal* /*transport*/) {
  UpdateAggregateStates_n();
}

// Emitted directly rather than through the signalling thread, so the connected slots run on the
// thread that raised the error.
void TransportController::OnDtlsHandshakeError(rtc::SSLHandshakeError error) {
  SignalDtlsHandshakeError(error);
}

// The closure keeps its own copy of the error, because the reference need not outlive this call.
void TransportController::OnZephrinRtcError_n(const ZephrinRtcError& error) {
  invoker_.AsyncInvoke<void>(RTC_FROM_HERE, signaling_thread_,
                             [this, error] { SignalZephrinRtcError(error); });
}

void TransportController::OnChannelCandidateGathered_n(
    IceTransportInternal* transport, const Candidate& candidate) {
  // Peer-reflexive candidates are learned from the peer's checks; they are
  // never signalled back.
  if (candidate.type() == PRFLX_PORT_TYPE) return;
  // The payload is allocated here and freed by OnMessage.
  signaling_thread_->Post(
      RTC_FROM_HERE, this, MSG_CANDIDATESGATHERED,
      new CandidatesData(transport->transport_name(), Candidates{candidate}));
}

void TransportController::OnChannelCandidatesRemoved_n(
    IceTransportInternal* /*transport*/, const Candidates& candidates) {
  // Candidates are captured by value since the closure runs later, on the signalling thread.
  invoker_.AsyncInvoke<void>(
      RTC_FROM_HERE, signaling_thread_,
      [this, candidates] { SignalCandidatesRemoved(candidates); });
}

void TransportController::OnChannelRoleConflict_n(
    IceTransportInternal* /*transport*/) {
  // The conflict is reported by one channel, but the role is reversed for all of them, starting
  // from the controller's stored role.
  const IceRole reversed = ice_role_ == ICEROLE_CONTROLLING
                               ? ICEROLE_CONTROLLED
                               : ICEROLE_CONTROLLING;
  RTC_LOG(LS_INFO) << "Got role conflict; switching to "
                   << (reversed == ICEROLE_CONTROLLING ? "controlling"
                                                       : "controlled")
                   << " role.";
  SetIceRole_n(reversed);
}

void TransportController::OnChannelStateChanged_n(
    IceTransportInternal* transport) {
  RTC_LOG(LS_INFO) << transport->transport_name() << " TransportChannel "
                   << transport->component()
                   << " state changed. Check if state is complete.";
  UpdateAggregateStates_n();
}

// Recomputes the three aggregates from scratch and posts a message for each one that differs from
// the stored value. It must run after every change to channels_ or to a channel's state.
void TransportController::UpdateAggregateStates_n() {
  // These values stand when there are no channels. The check below matters because all_connected
  // and its siblings start out true and would report an empty session as completed.
  IceConnectionState connection_state = kIceConnectionConnecting;
  bool receiving = false;
  IceGatheringState gathering_state = kIceGatheringNew;
  if (!channels_.empty()) {
    bool any_failed = false;
    bool all_connected = true;
    bool all_completed = true;
    bool any_gathering = false;
    bool all_done_gathering = true;
    // Receiving needs one channel, connected needs all of them. Example: two writable channels,
    // one completed, controlling and done gathering, the other still gathering, give connected
    // rather than completed, and gathering rather than complete.
    for (const auto& channel : channels_) {
      DtlsTransportInternal* dtls = channel->dtls_transport();
      IceTransportInternal* ice = dtls->ice_transport();
      receiving = receiving || dtls->receiving();
      any_failed = any_failed || ice->GetState() == STATE_FAILED;
      all_connected = all_connected && dtls->writable();
      // Only the controlling side knows that nomination is over.
      all_completed = all_completed && dtls->writable() &&
                      ice->GetState() == STATE_COMPLETED &&
                      ice->GetIceRole() == ICEROLE_CONTROLLING &&
                      ice->gathering_state() == kIceGatheringComplete;
      any_gathering =
          any_gathering || ice->gathering_state() != kIceGatheringNew;
      all_done_gathering =
          all_done_gathering && ice->gathering_state() == kIceGatheringComplete;
    }
    // Tested from worst to best: one failed channel outweighs any number of connected ones, and
    // completed comes before connected because completed channels are writable too.
    if (any_failed) {
      connection_state = kIceConnectionFailed;
    } else if (all_completed) {
      connection_state = kIceConnectionCompleted;
    } else if (all_connected) {
      connection_state = kIceConnectionConnected;
    }
    if (all_done_gathering) {
      gathering_state = kIceGatheringComplete;
    } else if (any_gathering) {
      // Reached also when one channel has finished gathering and another has not started, as
      // neither complete nor new describes that mix.
      gathering_state = kIceGatheringGathering;
    }
  }
  // The stored value is updated here, not when the message is delivered, so a second recomputation
  // before delivery does not post the same state twice.
  if (connection_state_ != connection_state) {
    connection_state_ = connection_state;
    signaling_thread_->Post(
        RTC_FROM_HERE, this, MSG_ICECONNECTIONSTATE,
        new ValueMessageData<IceConnectionState>(connection_state));
  }
  if (receiving_ != receiving) {
    receiving_ = receiving;
    signaling_thread_->Post(RTC_FROM_HERE, this, MSG_RECEIVING,
                            new ValueMessageData<bool>(receiving));
  }
  if (gathering_state_ != gathering_state) {
    gathering_state_ = gathering_state;
    signaling_thread_->Post(
        RTC_FROM_HERE, this, MSG_ICEGATHERINGSTATE,
        new ValueMessageData<IceGatheringState>(gathering_state));
  }
}

}  // namespace cricket
