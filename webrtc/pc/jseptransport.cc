/*
 * Negotiates the ICE and DTLS parameters of one transport and hands them to its channels, keyed by
 * component. Each side's description is stored and its ICE part applied at once; when a
 * description is an answer, both are combined into a DTLS role and a remote fingerprint, which
 * then go to the channels. The offer therefore has to be set before the answer. The results are
 * kept so that a channel added later can be brought to the same state. The candidate checks use
 * none of this state.
 */
#include "webrtc/pc/jseptransport.h"

#include "webrtc/p2p/base/protocoltype.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

constexpr size_t kMinIceUfragLength = 4;
constexpr size_t kMaxIceUfragLength = 255;
constexpr size_t kMinIcePwdLength = 22;
constexpr size_t kMaxIcePwdLength = 256;

// Returns false in every case, so a caller can log, fill error_desc and fail in one return
// statement. error_desc may be null, as it is when AddChannel applies the negotiated state.
bool BadTransportDescription(const std::string& desc,
                             std::string* error_desc) {
  if (error_desc) *error_desc = desc;
  RTC_LOG(LS_ERROR) << desc;
  return false;
}

bool VerifyIceParams(const TransportDescription& desc) {
  // Both empty is accepted: a description without ICE credentials.
  if (desc.ice_ufrag.empty() && desc.ice_pwd.empty()) return true;
  // A description with only one of the two ends up here and fails, since an empty string is below
  // either minimum. The shortest accepted pair is 4 characters of ufrag with 22 of password.
  return desc.ice_ufrag.size() >= kMinIceUfragLength &&
         desc.ice_ufrag.size() <= kMaxIceUfragLength &&
         desc.ice_pwd.size() >= kMinIcePwdLength &&
         desc.ice_pwd.size() <= kMaxIcePwdLength;
}

}  // namespace

bool IceCredentialsChanged(const std::string& old_ufrag,
                           const std::string& old_pwd,
                           const std::string& new_ufrag,
                           const std::string& new_pwd) {
  return old_ufrag != new_ufrag || old_pwd != new_pwd;
}

bool VerifyCandidate(const Candidate& candidate, std::string* error) {
  const rtc::SocketAddress& address = candidate.address();
  if (address.IsNil() || address.IsAnyIP()) {
    if (error) *error = "candidate has address of zero";
    return false;
  }
  // Low ports are refused unless they are those of a TCP client that does
  // not listen, or the web ports of a public server.
  const int port = address.port();
  // A passive TCP candidate on port 443 goes on to the private address check below, and one on
  // port 22 gets the last error. Port 0 passes for TCP only; with udp it also gets the last error.
  if (candidate.protocol() == TCP_PROTOCOL_NAME) {
    if (port == 0 || port >= 1024 ||
        candidate.tcptype() == TCPTYPE_ACTIVE_STR)
      return true;
  } else if (port >= 1024) {
    return true;
  }
  if (port == 80 || port == 443) {
    if (!address.IsPrivateIP()) return true;
    if (error) *error = "candidate has port of 80 or 443 with private IP address";
    return false;
  }
  if (error) *error = "candidate has port below 1024, but not 80 or 443";
  return false;
}

// Stops at the first bad candidate, which is the one error describes. An empty list passes.
bool VerifyCandidates(const std::vector<Candidate>& candidates,
                      std::string* error) {
  for (const Candidate& candidate : candidates) {
    if (!VerifyCandidate(candidate, error)) return false;
  }
  return true;
}

JsepTransport::JsepTransport(
    const std::string& mid,
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate)
    : mid_(mid), certificate_(certificate) {}

JsepTransport::~JsepTransport() = default;

bool JsepTransport::AddChannel(DtlsTransportInternal* dtls, int component) {
  if (channels_.count(component)) {
    RTC_LOG(LS_ERROR) << "Adding channel for component " << component
                      << " twice.";
    return false;
  }
  // Only a bare pointer is kept, and later description and stats calls use it, so dtls has to stay
  // alive until RemoveChannel. The channel stays registered even when applying the descriptions
  // below returns false.
  channels_[component] = dtls;
  if (local_description_set_ || remote_description_set_) {
    RTC_LOG(LS_WARNING) << "Adding new transport channel after transport "
                           "description already applied.";
  }
  bool result = true;
  // The flags are tested and not the description pointers, because a setter fills its pointer
  // before it has succeeded, while the flag turns true only at its end.
  if (local_description_set_) result = ApplyLocalTransportDescription(dtls);
  if (remote_description_set_) ApplyRemoteTransportDescription(dtls);
  // Without a negotiated fingerprint (both sides applied offers only) there
  // is nothing further to give the new transport.
  if (local_description_set_ && remote_description_set_ &&
      remote_fingerprint_) {
    result = ApplyNegotiatedTransportDescription(dtls, nullptr) && result;
  }
  return result;
}

bool JsepTransport::RemoveChannel(int component) {
  if (!channels_.erase(component)) {
    RTC_LOG(LS_ERROR) << "Trying to remove channel for component "
                      << component << ", which doesn't exist.";
    return false;
  }
  return true;
}

// Stores the certificate without touching the channels; they receive it with the next local
// description. It has to be in place before a local description with a fingerprint, which is
// checked against it.
void JsepTransport::SetLocalCertificate(
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
  certificate_ = certificate;
}

bool JsepTransport::GetLocalCertificate(
    rtc::scoped_refptr<rtc::RTCCertificate>* certificate) const {
  // On false the output is left as it was.
  if (!certificate_) return false;
  *certificate = certificate_;
  return true;
}

bool JsepTransport::SetLocalTransportDescription(
    const TransportDescription& description, ContentAction action,
    std::string* error_desc) {
  if (!VerifyIceParams(description))
    return BadTransportDescription("Invalid ice-ufrag or ice-pwd length",
                                   error_desc);
  // Has to be worked out before the next statement replaces the old description. The first local
  // description never counts as a restart, having nothing to differ from.
  const bool ice_restarting =
      local_description_set_ &&
      IceCredentialsChanged(local_description_->ice_ufrag,
                            local_description_->ice_pwd,
                            description.ice_ufrag, description.ice_pwd);
  local_description_ = std::make_unique<TransportDescription>(description);

  if (description.identity_fingerprint) {
    if (!VerifyCertificateFingerprint(description.identity_fingerprint.get(),
                                      error_desc))
      return false;
  } else {
    // A description without fingerprint does not use DTLS: the transports
    // get no identity from now on.
    certificate_ = nullptr;
  }

  bool applied = true;
  for (const auto& channel : channels_) {
    // The call stands left of && so that every channel gets the description even after one has
    // failed; the other order would skip the rest.
    applied = ApplyLocalTransportDescription(channel.second) && applied;
  }
  if (!applied) return false;

  // A local answer means this side is the answerer, so action serves as the local role unchanged.
  if ((action == CA_PRANSWER || action == CA_ANSWER) &&
      !NegotiateTransportDescription(action, error_desc))
    return false;

  // Cleared only by credentials that really changed. Applying the same ufrag and password again
  // leaves the flag set.
  if (needs_ice_restart_ && ice_restarting) {
    needs_ice_restart_ = false;
    RTC_LOG(LS_VERBOSE) << "needs-ice-restart flag cleared for transport "
                        << mid_;
  }
  local_description_set_ = true;
  return true;
}

bool JsepTransport::SetRemoteTransportDescription(
    const TransportDescription& description, ContentAction action,
    std::string* error_desc) {
  if (!VerifyIceParams(description))
    return BadTransportDescription("Invalid ice-ufrag or ice-pwd length",
                                   error_desc);
  remote_description_ = std::make_unique<TransportDescription>(description);
  for (const auto& channel : channels_) {
    ApplyRemoteTransportDescription(channel.second);
  }
  // An answer from the peer means this side made the offer, hence CA_OFFER and not action.
  if ((action == CA_PRANSWER || action == CA_ANSWER) &&
      !NegotiateTransportDescription(CA_OFFER, error_desc))
    return false;
  remote_description_set_ = true;
  return true;
}

// Stays set until a local description with a new ufrag or password has been applied.
void JsepTransport::SetNeedsIceRestartFlag() {
  if (needs_ice_restart_) return;
  needs_ice_restart_ = true;
  RTC_LOG(LS_VERBOSE) << "needs-ice-restart flag set for transport " << mid_;
}

// Fails at the first channel whose ICE transport cannot report; stats then holds the entries of
// the channels before it.
bool JsepTransport::GetStats(TransportStats* stats) {
  stats->transport_name = mid_;
  stats->channel_stats.clear();
  for (const auto& channel : channels_) {
    DtlsTransportInternal* dtls = channel.second;
    TransportChannelStats substats;
    substats.component = channel.first;
    dtls->GetSrtpCryptoSuite(&substats.srtp_crypto_suite);
    dtls->GetSslCipherSuite(&substats.ssl_cipher_suite);
    substats.dtls_state = dtls->dtls_state();
    if (!dtls->ice_transport()->GetStats(&substats.connection_infos) ||
        !dtls->ice_transport()->GetRelayPortInfos(&substats.relay_port_infos))
      return false;
    stats->channel_stats.push_back(std::move(substats));
  }
  return true;
}

// Needs local_description_ to be set. Without a certificate only the ICE parameters are applied,
// and that counts as success.
bool JsepTransport::ApplyLocalTransportDescription(
    DtlsTransportInternal* dtls) {
  dtls->ice_transport()->SetIceParameters(
      local_description_->GetIceParameters());
  return certificate_ ? dtls->SetLocalCertificate(certificate_) : true;
}

// Needs remote_description_ to be set. There is no result to pass on, so the callers cannot fail
// here.
void JsepTransport::ApplyRemoteTransportDescription(
    DtlsTransportInternal* dtls) {
  dtls->ice_transport()->SetRemoteIceParameters(
      remote_description_->GetIceParameters());
  dtls->ice_transport()->SetRemoteIceMode(remote_description_->ice_mode);
}

// Needs remote_fingerprint_, which NegotiateTransportDescription fills before its loop and
// AddChannel tests first. ssl_role_ may be unset, as it is when DTLS was never negotiated.
bool JsepTransport::ApplyNegotiatedTransportDescription(
    DtlsTransportInternal* dtls, std::string* error_desc) {
  // The role goes first: the fingerprint starts the DTLS setup.
  if (ssl_role_ && !dtls->SetSslRole(*ssl_role_))
    return BadTransportDescription("Failed to set SSL role for the channel.",
                                   error_desc);
  if (!dtls->SetRemoteFingerprint(
          remote_fingerprint_->algorithm, remote_fingerprint_->digest.data(),
          remote_fingerprint_->digest.size()))
    return BadTransportDescription("Failed to apply remote fingerprint.",
                                   error_desc);
  return true;
}

bool JsepTransport::VerifyCertificateFingerprint(
    const rtc::SSLFingerprint* fingerprint, std::string* error_desc) const {
  if (!certificate_)
    return BadTransportDescription(
        "Fingerprint provided but no identity available.", error_desc);
  // Computed from the local certificate with the algorithm the description names, so that two
  // digests of the same kind are compared. An algorithm that yields no digest gets its own error
  // and is not reported as a mismatch.
  std::unique_ptr<rtc::SSLFingerprint> expected = rtc::SSLFingerprint::Create(
      fingerprint->algorithm, certificate_->identity());
  if (!expected)
    return BadTransportDescription(
        "Failed to create fingerprint with algorithm " +
            fingerprint->algorithm + " for the local identity.",
        error_desc);
  if (*expected == *fingerprint) return true;
  return BadTransportDescription(
      "Local fingerprint does not match identity. Expected: " +
          expected->ToString() + " Got: " + fingerprint->ToString(),
      error_desc);
}

// local_role is this side's part in the exchange: CA_OFFER when the peer answered, otherwise the
// local answer's action. The fingerprint and role are settled before any channel is touched, so a
// refused combination changes no channel here.
bool JsepTransport::NegotiateTransportDescription(ContentAction local_role,
                                                  std::string* error_desc) {
  if (!local_description_ || !remote_description_)
    return BadTransportDescription(
        "Applying an answer transport description without applying any "
        "offer.",
        error_desc);
  const rtc::SSLFingerprint* local_fp =
      local_description_->identity_fingerprint.get();
  const rtc::SSLFingerprint* remote_fp =
      remote_description_->identity_fingerprint.get();
  // The local fingerprint decides whether DTLS is used: a remote one on its own takes the same
  // branch as none at all.
  if (local_fp && remote_fp) {
    // A copy, because remote_description_ is replaced by the next remote offer while AddChannel
    // may still need the negotiated fingerprint.
    remote_fingerprint_ = std::make_unique<rtc::SSLFingerprint>(*remote_fp);
    if (!NegotiateRole(local_role, error_desc)) return false;
  } else if (local_fp) {
    // Holding an identity, this side never falls back to unencrypted media
    // because the peer left its fingerprint out: that would let anyone on
    // the signalling path turn DTLS off.
    if (local_role == CA_OFFER)
      return BadTransportDescription(
          "Remote answer has no fingerprint while DTLS was offered.",
          error_desc);
    return BadTransportDescription(
        "Local fingerprint supplied when caller didn't offer DTLS.",
        error_desc);
  } else {
    // No identity here: the transports pass packets without DTLS.
    remote_fingerprint_ =
        std::make_unique<rtc::SSLFingerprint>("", nullptr, 0);
  }
  for (const auto& channel : channels_) {
    // Stops at the first failure; channels before it keep the role and fingerprint they were
    // given.
    if (!ApplyNegotiatedTransportDescription(channel.second, error_desc))
      return false;
  }
  return true;
}

// Derives this side's DTLS role from both setup attributes. The active side opens the handshake
// and is the client, the passive side is the server. For example, an actpass offer from here
// answered with passive makes this side the client.
bool JsepTransport::NegotiateRole(ContentAction local_role,
                                  std::string* error_desc) {
  const ConnectionRole local = local_description_->connection_role;
  const ConnectionRole remote = remote_description_->connection_role;
  rtc::SSLRole role;
  if (local_role == CA_OFFER) {
    // The peer answered our offer.
    if (local != CONNECTIONROLE_ACTPASS)
      return BadTransportDescription(
          "Offerer must use actpass value for setup attribute.", error_desc);
    // An answer without a setup attribute counts as active, which leaves the server role to this
    // side.
    if (remote == CONNECTIONROLE_ACTIVE || remote == CONNECTIONROLE_NONE) {
      role = rtc::SSL_SERVER;
    } else if (remote == CONNECTIONROLE_PASSIVE) {
      role = rtc::SSL_CLIENT;
    } else {
      return BadTransportDescription(
          "Answerer must use either active or passive value for setup "
          "attribute.",
          error_desc);
    }
  } else {
    // We answer the peer's offer; a re-offer may only repeat the roles in
    // force.
    if (remote != CONNECTIONROLE_NONE && remote != CONNECTIONROLE_ACTPASS) {
      // While this side is the client the peer is the passive one, so a re-offer with passive
      // matches and one with active conflicts. Before any role is in force, neither is accepted.
      const bool mismatch =
          !ssl_role_ ||
          (*ssl_role_ == rtc::SSL_CLIENT && remote == CONNECTIONROLE_ACTIVE) ||
          (*ssl_role_ == rtc::SSL_SERVER && remote == CONNECTIONROLE_PASSIVE);
      if (mismatch)
        return BadTransportDescription(
            "Offerer must use actpass value or current negotiated role for "
            "setup attribute.",
            error_desc);
    }
    // As answerer this side has to commit itself: actpass or no value is an error, since the offer
    // leaves the choice here.
    if (local == CONNECTIONROLE_ACTIVE) {
      role = rtc::SSL_CLIENT;
    } else if (local == CONNECTIONROLE_PASSIVE) {
      role = rtc::SSL_SERVER;
    } else {
      return BadTransportDescription(
          "Answerer must use either active or passive value for setup "
          "attribute.",
          error_desc);
    }
  }
  // Written only once the checks have passed, so a refused negotiation keeps the role in force,
  // and the next re-offer is compared with that one.
  ssl_role_ = role;
  return true;
}

}  // namespace cricket
