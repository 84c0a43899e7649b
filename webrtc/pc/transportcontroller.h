#ifndef WEBRTC_PC_TRANSPORTCONTROLLER_H_
#define WEBRTC_PC_TRANSPORTCONTROLLER_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/dtlstransportinternal.h"
#include "webrtc/p2p/base/icetransportinternal.h"
#include "webrtc/p2p/base/transportdescription.h"
#include "webrtc/pc/contentaction.h"
#include "webrtc/pc/jseptransport.h"
#include "webrtc/rtc_base/asyncinvoker.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/sslstreamadapter.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
class MetricsObserverInterface;
}  // namespace webrtc

namespace cricket {

class PortAllocator;

// The connection state of all transports together.
enum IceConnectionState {
  kIceConnectionConnecting = 0,
  kIceConnectionFailed = 1,
  kIceConnectionConnected = 2,
  kIceConnectionCompleted = 3,
};

// The ICE transport of one (transport name, component) and the DTLS
// transport over it, shared by everyone who asked for the pair. The last
// Release destroys the DTLS transport first, then the ICE transport.
class RefCountedChannel {
 public:
  RefCountedChannel(std::unique_ptr<IceTransportInternal> ice,
                    std::unique_ptr<DtlsTransportInternal> dtls)
      : ice_(std::move(ice)), dtls_(std::move(dtls)) {}
  RefCountedChannel(const RefCountedChannel&) = delete;
  RefCountedChannel& operator=(const RefCountedChannel&) = delete;
  ~RefCountedChannel() { dtls_.reset(); }

  void AddRef() { ++references_; }
  // The references left.
  int Release() { return --references_; }

  IceTransportInternal* ice_transport() const { return ice_.get(); }
  DtlsTransportInternal* dtls_transport() const { return dtls_.get(); }

 private:
  std::unique_ptr<IceTransportInternal> ice_;
  std::unique_ptr<DtlsTransportInternal> dtls_;
  std::atomic<int> references_{1};
};

// The single entry of a peer connection into its ICE transport: one JSEP
// transport per transport name (a content's mid) and one channel pair per
// (transport name, component). It hands descriptions, candidates, the ICE
// configuration and role and the local certificate down, and reports
// gathered and removed candidates, aggregate states and errors up.
//
// Public operations are called on the signalling thread and run on the
// network thread, blocking the caller. The signals are delivered on the
// signalling thread, except SignalDtlsHandshakeError (network thread).
class TransportController : public sigslot::has_slots<>,
                            public rtc::MessageHandler {
 public:
  TransportController(rtc::Thread* signaling_thread,
                      rtc::Thread* network_thread,
                      PortAllocator* port_allocator,
                      bool redetermine_role_on_ice_restart,
                      const CryptoOptions& crypto_options,
                      const std::string& call_id);
  TransportController(const TransportController&) = delete;
  TransportController& operator=(const TransportController&) = delete;
  ~TransportController() override;

  rtc::Thread* signaling_thread() const { return signaling_thread_; }
  rtc::Thread* network_thread() const { return network_thread_; }

  // False once a transport exists.
  bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version);
  void SetIceConfig(const IceConfig& config);
  void SetIceRole(IceRole role);
  // Both on the caller's thread.
  void SetNeedsIceRestartFlag();
  bool NeedsIceRestart(const std::string& transport_name) const;
  // False without a transport of that name or a negotiated role.
  bool GetSslRole(const std::string& transport_name, rtc::SSLRole* role) const;
  // False when a certificate is held already or |certificate| is null.
  bool SetLocalCertificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate);
  bool GetLocalCertificate(
      const std::string& transport_name,
      rtc::scoped_refptr<rtc::RTCCertificate>* certificate) const;
  // The peer certificate of the name's component 1, null without one.
  std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate(
      const std::string& transport_name) const;
  // A name without transport accepts and drops the description (true).
  bool SetLocalTransportDescription(const std::string& transport_name,
                                    const TransportDescription& description,
                                    ContentAction action,
                                    std::string* error_desc);
  bool SetRemoteTransportDescription(const std::string& transport_name,
                                     const TransportDescription& description,
                                     ContentAction action,
                                     std::string* error_desc);
  void MaybeStartGathering();
  // False, with the reason, for a refused candidate or one of a component
  // without channel (the candidates before it stay added).
  bool AddRemoteCandidates(const std::string& transport_name,
                           const Candidates& candidates,
                           std::string* error_desc);
  // By each candidate's own transport name; unknown ones are skipped.
  bool RemoveRemoteCandidates(const Candidates& candidates,
                              std::string* error_desc);
  bool ReadyForRemoteCandidates(const std::string& transport_name) const;
  bool GetStats(const std::string& transport_name, TransportStats* stats);
  void SetMetricsObserver(webrtc::MetricsObserverInterface* metrics_observer);

  // The pair's DTLS transport, shared: every call adds a reference. Null
  // when the transports cannot be made.
  DtlsTransportInternal* CreateDtlsTransport(const std::string& transport_name,
                                             int component);
  // Drops one reference; the last destroys the pair.
  virtual void DestroyDtlsTransport(const std::string& transport_name,
                                    int component);

  sigslot::signal1<IceConnectionState> SignalConnectionState;
  sigslot::signal1<const ZephrinRtcError&> SignalZephrinRtcError;
  sigslot::signal1<bool> SignalReceiving;
  sigslot::signal1<IceGatheringState> SignalGatheringState;
  sigslot::signal2<const std::string&, const Candidates&>
      SignalCandidatesGathered;
  sigslot::signal1<const Candidates&> SignalCandidatesRemoved;
  sigslot::signal1<rtc::SSLHandshakeError> SignalDtlsHandshakeError;

 protected:
  virtual DtlsTransportInternal* CreateDtlsTransport_n(
      const std::string& transport_name, int component);
  virtual void DestroyDtlsTransport_n(const std::string& transport_name,
                                      int component);
  // The transports of a new pair; null when they cannot be made.
  virtual std::unique_ptr<IceTransportInternal> CreateIceTransportChannel_n(
      const std::string& transport_name, int component);
  virtual std::unique_ptr<DtlsTransportInternal> CreateDtlsTransportChannel_n(
      const std::string& transport_name, int component,
      IceTransportInternal* ice);
  void OnMessage(rtc::Message* message) override;

  PortAllocator* port_allocator() const { return port_allocator_; }
  const CryptoOptions& crypto_options() const { return crypto_options_; }

 private:
  RefCountedChannel* GetChannel_n(const std::string& transport_name,
                                  int component) const;
  JsepTransport* GetJsepTransport(const std::string& transport_name) const;
  void SetIceRole_n(IceRole role);
  bool SetLocalTransportDescription_n(const std::string& transport_name,
                                      const TransportDescription& description,
                                      ContentAction action,
                                      std::string* error_desc);
  bool SetRemoteTransportDescription_n(const std::string& transport_name,
                                       const TransportDescription& description,
                                       ContentAction action,
                                       std::string* error_desc);
  bool AddRemoteCandidates_n(const std::string& transport_name,
                             const Candidates& candidates,
                             std::string* error_desc);
  bool RemoveRemoteCandidates_n(const Candidates& candidates,
                                std::string* error_desc);

  void OnChannelWritableState_n(rtc::PacketTransportInternal* transport);
  void OnChannelReceivingState_n(DtlsTransportInternal* transport);
  void OnChannelGatheringState_n(IceTransportInternal* transport);
  void OnDtlsHandshakeError(rtc::SSLHandshakeError error);
  void OnZephrinRtcError_n(const ZephrinRtcError& error);
  void OnChannelCandidateGathered_n(IceTransportInternal* transport,
                                    const Candidate& candidate);
  void OnChannelCandidatesRemoved_n(IceTransportInternal* transport,
                                    const Candidates& candidates);
  void OnChannelRoleConflict_n(IceTransportInternal* transport);
  void OnChannelStateChanged_n(IceTransportInternal* transport);
  void UpdateAggregateStates_n();

  rtc::Thread* const signaling_thread_;
  rtc::Thread* const network_thread_;
  PortAllocator* const port_allocator_;
  std::map<std::string, std::unique_ptr<JsepTransport>> transports_;
  std::vector<std::unique_ptr<RefCountedChannel>> channels_;
  IceConnectionState connection_state_ = kIceConnectionConnecting;
  bool receiving_ = false;
  IceGatheringState gathering_state_ = kIceGatheringNew;
  IceConfig ice_config_;
  IceRole ice_role_ = ICEROLE_CONTROLLING;
  const bool redetermine_role_on_ice_restart_;
  const uint64_t ice_tiebreaker_;
  const CryptoOptions crypto_options_;
  rtc::SSLProtocolVersion ssl_max_version_ = rtc::SSL_PROTOCOL_DTLS_12;
  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  rtc::AsyncInvoker invoker_;
  webrtc::MetricsObserverInterface* metrics_observer_ = nullptr;
  const std::string call_id_;
};

}  // namespace cricket

#endif  // WEBRTC_PC_TRANSPORTCONTROLLER_H_
