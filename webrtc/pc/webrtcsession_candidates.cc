// Remote ICE candidates, the session's ICE connection state and the other
// transport controller events the session reports to its ICE observer.

#include "webrtc/pc/webrtcsession.h"

#include "webrtc/pc/jsepicecandidate.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

// Both the transport controller handlers and UseCandidate change the state through here, so the
// filtering of repeats and the call to the observer sit in one place.
void WebRtcSession::SetIceConnectionState(
    PeerConnectionInterface::IceConnectionState state) {
  // A repeat of the current state ends here, so two aggregate Connected reports in a row give the
  // observer one Connected.
  if (ice_connection_state_ == state)
    return;
  RTC_LOG(LS_INFO) << "Changing IceConnectionState " << ice_connection_state_
                   << " => " << state;
  // The member is updated before the callback runs, so an observer that asks the session for its
  // state from inside the callback reads the new value.
  ice_connection_state_ = state;
  if (ice_observer_)
    ice_observer_->OnIceConnectionStateChange(ice_connection_state_);
}

// Translates the controller's aggregate over all transports into the state applications see.
// Checking is never set from here: it comes from UseCandidate, when a remote candidate is handed
// to the transports. That is why an aggregate Connecting on a session that is still New changes
// nothing.
void WebRtcSession::OnTransportControllerConnectionState(
    cricket::IceConnectionState state) {
  switch (state) {
    case cricket::kIceConnectionConnecting:
      // Connecting whenever not every transport is writable: only a loss
      // of writability is news here.
      if (ice_connection_state_ ==
              PeerConnectionInterface::kIceConnectionConnected ||
          ice_connection_state_ ==
              PeerConnectionInterface::kIceConnectionCompleted) {
        SetIceConnectionState(
            PeerConnectionInterface::kIceConnectionDisconnected);
      }
      break;
    case cricket::kIceConnectionFailed:
      SetIceConnectionState(PeerConnectionInterface::kIceConnectionFailed);
      break;
    case cricket::kIceConnectionConnected:
      RTC_LOG(LS_INFO) << "Changing to ICE connected state because "
                          "all transports are writable.";
      SetIceConnectionState(PeerConnectionInterface::kIceConnectionConnected);
      break;
    case cricket::kIceConnectionCompleted:
      RTC_LOG(LS_INFO) << "Changing to ICE completed state because "
                          "all transports are complete.";
      // Observers are meant to see Connected before Completed even when the aggregate skips it.
      // From New, one Completed report yields Connected and then Completed; from Connected, the
      // inner call is skipped and only Completed follows.
      if (ice_connection_state_ !=
          PeerConnectionInterface::kIceConnectionConnected) {
        SetIceConnectionState(
            PeerConnectionInterface::kIceConnectionConnected);
      }
      SetIceConnectionState(PeerConnectionInterface::kIceConnectionCompleted);
      if (metrics_observer_)
        ReportTransportStats();
      break;
  }
}

// The last value is stored even with no observer attached, so the comparison stays right for
// whichever observer is set later.
void WebRtcSession::OnTransportControllerReceiving(bool receiving) {
  if (receiving == ice_connection_receiving_)
    return;
  ice_connection_receiving_ = receiving;
  if (ice_observer_)
    ice_observer_->OnIceConnectionReceivingChange(receiving);
}

// Only Gathering and Complete are passed on; a report of New falls through both tests and is
// dropped. Unlike the two handlers above, nothing is remembered here, so a repeated state is
// reported again.
void WebRtcSession::OnTransportControllerGatheringState(
    cricket::IceGatheringState state) {
  if (!ice_observer_)
    return;
  if (state == cricket::kIceGatheringGathering)
    ice_observer_->OnIceGatheringChange(
        PeerConnectionInterface::kIceGatheringGathering);
  else if (state == cricket::kIceGatheringComplete)
    ice_observer_->OnIceGatheringChange(
        PeerConnectionInterface::kIceGatheringComplete);
}

void WebRtcSession::OnTransportControllerCandidatesGathered(
    const std::string& transport_name, const cricket::Candidates& candidates) {
  // The observer needs an m-line index, but the controller knows only the transport name. The
  // index is that of the local content with the same name: with contents audio and video, "video"
  // gives 1. It stays -1 when there is no local description or no match.
  int mline_index = -1;
  if (local_description()) {
    const auto& contents = local_description()->description()->contents();
    for (size_t i = 0; i < contents.size(); ++i) {
      if (contents[i].name == transport_name) {
        mline_index = static_cast<int>(i);
        break;
      }
    }
  }
  // An unknown name drops the whole batch: nothing is stored and the observer hears nothing.
  // Passing this test also proves that a local description exists, which the loop below relies on.
  if (mline_index < 0) {
    RTC_LOG(LS_ERROR) << "OnTransportControllerCandidatesGathered: content name "
                      << transport_name << " not found";
    return;
  }
  // Only the local description's own slot is written; the pending one
  // when there is one.
  SessionDescriptionInterface* local =
      pending_local_description_ ? pending_local_description_.get()
                                 : current_local_description_.get();
  for (const cricket::Candidate& candidate : candidates) {
    auto ice_candidate = std::make_unique<JsepIceCandidate>(
        transport_name, mline_index, candidate);
    // Adding to the description has to come before the std::move below, which leaves ice_candidate
    // null. The description gets a plain pointer here, while ownership goes to the observer.
    local->AddCandidate(ice_candidate.get());
    if (ice_observer_)
      ice_observer_->OnIceCandidate(std::move(ice_candidate));
  }
}

void WebRtcSession::OnTransportControllerCandidatesRemoved(
    const cricket::Candidates& candidates) {
  // All candidates are checked before any is removed, so one without a transport name rejects the
  // batch with the description and the observer untouched.
  for (const cricket::Candidate& candidate : candidates) {
    if (candidate.transport_name().empty()) {
      RTC_LOG(LS_ERROR) << "OnTransportControllerCandidatesRemoved: "
                        << "empty content name in candidate "
                        << candidate.ToString(false);
      return;
    }
  }
  SessionDescriptionInterface* local =
      pending_local_description_ ? pending_local_description_.get()
                                 : current_local_description_.get();
  // A missing local description does not stop the removal from being reported; the observer is
  // told either way.
  if (local)
    local->RemoveCandidates(candidates);
  if (ice_observer_)
    ice_observer_->OnIceCandidatesRemoved(candidates);
}

void WebRtcSession::OnTransportControllerDtlsHandshakeError(
    rtc::SSLHandshakeError error) {
  if (metrics_observer_) {
    metrics_observer_->IncrementEnumCounter(
        kEnumCounterDtlsHandshakeError, static_cast<int>(error), 2);
  }
}

void WebRtcSession::OnTransportControllerRtcError(
    const cricket::ZephrinRtcError& error) {
  if (ice_observer_)
    ice_observer_->OnZephrinRtcError(error);
}

// Takes one trickled candidate. True means it was stored in the remote description, not that a
// transport has it yet. False means there was no remote description, a null candidate, a bad media
// index or a candidate the description refused.
bool WebRtcSession::ProcessIceMessage(const IceCandidateInterface* candidate) {
  if (!remote_description()) {
    RTC_LOG(LS_ERROR) << "ProcessIceMessage: ICE candidates can't be added "
                      << "without any remote session description.";
    return false;
  }
  if (!candidate) {
    RTC_LOG(LS_ERROR) << "ProcessIceMessage: Candidate is NULL.";
    return false;
  }
  bool valid = false;
  // Two answers come back: valid says whether the media index exists, ready whether the transport
  // can take the candidate now. Only an invalid one is refused; one that is valid but early goes
  // on to be stored.
  const bool ready = ReadyToUseRemoteCandidate(candidate, nullptr, &valid);
  if (!valid)
    return false;
  SessionDescriptionInterface* remote =
      pending_remote_description_ ? pending_remote_description_.get()
                                  : current_remote_description_.get();
  // Storing comes before the ready test, so an early candidate is kept in the description, where
  // UseCandidatesInSessionDescription can find it later.
  if (!remote->AddCandidate(candidate)) {
    RTC_LOG(LS_ERROR) << "ProcessIceMessage: Candidate cannot be used.";
    return false;
  }
  if (ready)
    return UseCandidate(candidate);
  RTC_LOG(LS_INFO) << "ProcessIceMessage: Not ready to use candidate.";
  return true;
}

// Returns false only when there is no remote description or the list is empty. Candidates that
// can't be found and errors from the controller are logged, and the result is still true.
bool WebRtcSession::RemoveRemoteIceCandidates(
    const std::vector<cricket::Candidate>& candidates) {
  if (!remote_description()) {
    RTC_LOG(LS_ERROR) << "RemoveRemoteIceCandidates: ICE candidates can't be "
                      << "removed without any remote session description.";
    return false;
  }
  if (candidates.empty()) {
    RTC_LOG(LS_ERROR) << "RemoveRemoteIceCandidates: candidates are empty.";
    return false;
  }
  SessionDescriptionInterface* remote =
      pending_remote_description_ ? pending_remote_description_.get()
                                  : current_remote_description_.get();
  // A partial match does not stop the call. If three are requested and two are known, the log says
  // so and the controller below still receives all three.
  const size_t removed = remote->RemoveCandidates(candidates);
  if (removed != candidates.size()) {
    RTC_LOG(LS_ERROR) << "RemoveRemoteIceCandidates: Failed to remove "
                         "candidates. "
                      << "Requested " << candidates.size() << " but only "
                      << removed << " are removed.";
  }
  std::string error;
  if (!transport_controller_->RemoveRemoteCandidates(candidates, &error) &&
      !error.empty()) {
    RTC_LOG(LS_ERROR) << "Error when removing remote candidates: " << error;
  }
  return true;
}

// A null remote_desc means the session's own remote description. When false is returned, *valid
// tells the caller why: false for a media index out of range, true when the candidate may become
// usable later.
bool WebRtcSession::ReadyToUseRemoteCandidate(
    const IceCandidateInterface* candidate,
    const SessionDescriptionInterface* remote_desc, bool* valid) {
  *valid = true;
  const SessionDescriptionInterface* desc =
      remote_desc ? remote_desc : remote_description();
  if (!desc)
    return false;
  // A negative index reads as a very large one and is out of range.
  const uint64_t index = static_cast<uint64_t>(
      static_cast<int64_t>(candidate->sdp_mline_index()));
  const auto& contents = desc->description()->contents();
  if (index >= contents.size()) {
    RTC_LOG(LS_ERROR)
        << "ReadyToUseRemoteCandidate: Invalid candidate media index "
        << index;
    *valid = false;
    return false;
  }
  const std::string transport_name =
      GetTransportName(contents[static_cast<size_t>(index)].name);
  // GetTransportName returns an empty string when no channel and no SCTP transport carries this
  // content. The candidate is then not ready rather than invalid.
  if (transport_name.empty())
    return false;
  return transport_controller_->ReadyForRemoteCandidates(transport_name);
}

// Requires a remote description, since it is dereferenced without a test. The index is checked
// again because the readiness check may have been made against a different description, the one
// passed as remote_desc.
bool WebRtcSession::UseCandidate(const IceCandidateInterface* candidate) {
  const size_t index = static_cast<size_t>(
      static_cast<int64_t>(candidate->sdp_mline_index()));
  const auto& contents = remote_description()->description()->contents();
  if (index >= contents.size()) {
    RTC_LOG(LS_ERROR) << "UseCandidate: Invalid candidate media index.";
    return false;
  }
  std::string error;
  if (transport_controller_->AddRemoteCandidates(
          contents[index].name, {candidate->candidate()}, &error)) {
    // A new candidate restarts checking only from New or Disconnected. A session already Connected
    // or Completed keeps its state when more candidates trickle in.
    if (ice_connection_state_ == PeerConnectionInterface::kIceConnectionNew ||
        ice_connection_state_ ==
            PeerConnectionInterface::kIceConnectionDisconnected) {
      SetIceConnectionState(PeerConnectionInterface::kIceConnectionChecking);
    }
  } else if (!error.empty()) {
    RTC_LOG(LS_WARNING) << error;
  }
  // A refusal by the controller is only logged, so false from this method means a bad media index
  // and nothing else.
  return true;
}

// Replays the candidates held in a description, including those ProcessIceMessage stored before
// their transport was ready. A null description has nothing to replay and counts as success.
bool WebRtcSession::UseCandidatesInSessionDescription(
    const SessionDescriptionInterface* remote_desc) {
  if (!remote_desc)
    return true;
  bool ret = true;
  for (size_t m = 0; m < remote_desc->MediaSectionCount(); ++m) {
    const IceCandidateCollection* candidates = remote_desc->CandidatesOf(m);
    for (size_t n = 0; candidates && n < candidates->count(); ++n) {
      const IceCandidateInterface* candidate = candidates->at(n);
      bool valid = false;
      // An unusable candidate is skipped and the loop goes on to the next. The log line is limited
      // to valid ones because ReadyToUseRemoteCandidate has already logged a bad index.
      if (!ReadyToUseRemoteCandidate(candidate, remote_desc, &valid)) {
        if (valid) {
          RTC_LOG(LS_INFO) << "UseCandidatesInSessionDescription: Not ready "
                              "to use candidate.";
        }
        continue;
      }
      ret = UseCandidate(candidate);
      if (!ret)
        break;
    }
  }
  return ret;
}

}  // namespace webrtc
