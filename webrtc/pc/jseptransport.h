#ifndef WEBRTC_PC_JSEPTRANSPORT_H_
#define WEBRTC_PC_JSEPTRANSPORT_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/dtlstransportinternal.h"
#include "webrtc/p2p/base/icetransportinternal.h"
#include "webrtc/p2p/base/transportdescription.h"
#include "webrtc/pc/contentaction.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/sslfingerprint.h"
#include "webrtc/rtc_base/sslstreamadapter.h"

namespace cricket {

// The statistics of one component of a transport.
struct TransportChannelStats {
  int component = 0;
  ConnectionInfos connection_infos;
  int srtp_crypto_suite = 0;
  int ssl_cipher_suite = 0;
  DtlsTransportState dtls_state = DTLS_TRANSPORT_NEW;
  std::vector<PortServerReportRecord> relay_port_infos;
};

struct TransportStats {
  std::string transport_name;
  std::vector<TransportChannelStats> channel_stats;
};

// Whether either credential differs (byte comparison).
bool IceCredentialsChanged(const std::string& old_ufrag,
                           const std::string& old_pwd,
                           const std::string& new_ufrag,
                           const std::string& new_pwd);

// Whether a remote candidate may be used; else false with the reason in
// |error| (when given). VerifyCandidates stops at the first failure.
bool VerifyCandidate(const Candidate& candidate, std::string* error);
bool VerifyCandidates(const std::vector<Candidate>& candidates,
                      std::string* error);

// What offer/answer decided for one transport name: the local and remote
// descriptions, the local certificate, the DTLS role and the remote
// fingerprint, applied to the DTLS transports of its components (not owned)
// and through them to their ICE transports. Used on the network thread.
//
// Every failing description operation writes its reason to |error_desc|
// (when given), logs it and returns false. A failed setter keeps the new
// description as held but not as set.
class JsepTransport : public sigslot::has_slots<> {
 public:
  JsepTransport(const std::string& mid,
                const rtc::scoped_refptr<rtc::RTCCertificate>& certificate);
  JsepTransport(const JsepTransport&) = delete;
  JsepTransport& operator=(const JsepTransport&) = delete;
  ~JsepTransport() override;

  const std::string& mid() const { return mid_; }

  // False (logged) when the component has a transport already. A transport
  // added after descriptions were applied gets them at once; the result is
  // then theirs.
  bool AddChannel(DtlsTransportInternal* dtls, int component);
  // False (logged) when the component has none.
  bool RemoveChannel(int component);
  bool HasChannels() const { return !channels_.empty(); }

  void SetLocalCertificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate);
  // False when there is none.
  bool GetLocalCertificate(
      rtc::scoped_refptr<rtc::RTCCertificate>* certificate) const;

  bool SetLocalTransportDescription(const TransportDescription& description,
                                    ContentAction action,
                                    std::string* error_desc);
  bool SetRemoteTransportDescription(const TransportDescription& description,
                                     ContentAction action,
                                     std::string* error_desc);
  const TransportDescription* local_description() const {
    return local_description_.get();
  }
  const TransportDescription* remote_description() const {
    return remote_description_.get();
  }

  // Set on request, cleared by a local description with new credentials.
  void SetNeedsIceRestartFlag();
  bool NeedsIceRestart() const { return needs_ice_restart_; }

  // The negotiated DTLS role, none before a negotiation.
  std::optional<rtc::SSLRole> GetSslRole() const { return ssl_role_; }
  // The fingerprint the DTLS transports were told to expect; an empty
  // algorithm means no DTLS. None before a negotiation.
  const rtc::SSLFingerprint* remote_fingerprint() const {
    return remote_fingerprint_.get();
  }

  // Both descriptions are set.
  bool ready_for_remote_candidates() const {
    return local_description_set_ && remote_description_set_;
  }

  // One record per component, ascending; false when a transport cannot
  // give its statistics (the records before it stay).
  bool GetStats(TransportStats* stats);

 private:
  bool ApplyLocalTransportDescription(DtlsTransportInternal* dtls);
  void ApplyRemoteTransportDescription(DtlsTransportInternal* dtls);
  bool ApplyNegotiatedTransportDescription(DtlsTransportInternal* dtls,
                                           std::string* error_desc);
  bool VerifyCertificateFingerprint(const rtc::SSLFingerprint* fingerprint,
                                    std::string* error_desc) const;
  bool NegotiateTransportDescription(ContentAction local_role,
                                     std::string* error_desc);
  bool NegotiateRole(ContentAction local_role, std::string* error_desc);

  const std::string mid_;
  bool needs_ice_restart_ = false;
  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  std::optional<rtc::SSLRole> ssl_role_;
  std::unique_ptr<rtc::SSLFingerprint> remote_fingerprint_;
  std::unique_ptr<TransportDescription> local_description_;
  std::unique_ptr<TransportDescription> remote_description_;
  bool local_description_set_ = false;
  bool remote_description_set_ = false;
  std::map<int, DtlsTransportInternal*> channels_;
};

}  // namespace cricket

#endif  // WEBRTC_PC_JSEPTRANSPORT_H_
