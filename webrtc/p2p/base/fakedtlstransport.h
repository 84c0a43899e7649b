#ifndef WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_
#define WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/p2p/base/dtlstransportinternal.h"
#include "webrtc/p2p/base/fakepackettransport.h"
#include "webrtc/rtc_base/sslfingerprint.h"

namespace cricket {

// A candidate pair made of two given candidates.
class FakeCandidatePair : public CandidatePairInterface {
 public:
  FakeCandidatePair(const Candidate& local, const Candidate& remote)
      : local_(local), remote_(remote) {}
  const Candidate& local_candidate() const override { return local_; }
  const Candidate& remote_candidate() const override { return remote_; }

 private:
  Candidate local_;
  Candidate remote_;
};

// An ICE transport whose state, statistics and selected pair the test
// scripts; it records what its users hand it.
class FakeIceTransport
    : public rtc::FakePacketTransportImpl<IceTransportInternal> {
 public:
  explicit FakeIceTransport(const std::string& name, int component = 1)
      : FakePacketTransportImpl(name + " " + std::to_string(component)),
        name_(name),
        component_(component) {}

  IceTransportState GetState() const override { return state_; }
  const std::string& transport_name() const override { return name_; }
  int component() const override { return component_; }
  IceRole GetIceRole() const override { return role_; }
  void SetIceRole(IceRole role) override { role_ = role; }
  void SetIceTiebreaker(uint64_t tiebreaker) override {
    tiebreaker_ = tiebreaker;
  }
  void SetIceParameters(const IceParameters& params) override {
    ice_parameters_ = params;
  }
  void SetRemoteIceParameters(const IceParameters& params) override {
    remote_ice_parameters_ = params;
  }
  void SetRemoteIceMode(IceMode mode) override { remote_ice_mode_ = mode; }
  void SetIceConfig(const IceConfig& config) override { config_ = config; }
  void MaybeStartGathering() override { ++gathering_starts_; }
  void SetMetricsObserver(webrtc::MetricsObserverInterface* observer) override {
    metrics_observer_ = observer;
  }
  void AddRemoteCandidate(const Candidate& candidate) override {
    remote_candidates_.push_back(candidate);
  }
  void RemoveRemoteCandidate(const Candidate& candidate) override {
    removed_candidates_.push_back(candidate);
  }
  IceGatheringState gathering_state() const override {
    return gathering_state_;
  }
  bool GetStats(ConnectionInfos* infos) override {
    *infos = stats_;
    return stats_result_;
  }
  bool GetRelayPortInfos(
      std::vector<PortServerReportRecord>* infos) override {
    *infos = relay_port_infos_;
    return relay_port_infos_result_;
  }
  std::optional<int> GetRttEstimate() override { return std::nullopt; }
  void SetCallId(const std::string& call_id) override { call_id_ = call_id; }

  void set_stats(const ConnectionInfos& stats, bool result = true) {
    stats_ = stats;
    stats_result_ = result;
  }
  void set_relay_port_infos(const std::vector<PortServerReportRecord>& infos,
                            bool result = true) {
    relay_port_infos_ = infos;
    relay_port_infos_result_ = result;
  }
  // Emits the selected-pair signal; null reports that the pair is gone.
  void SelectPair(CandidatePairInterface* pair, int last_sent_packet_id,
                  bool ready) {
    SignalSelectedCandidatePairChanged(this, pair, last_sent_packet_id, ready);
  }
  void SetState(IceTransportState state) {
    state_ = state;
    SignalStateChanged(this);
  }
  void SetGatheringState(IceGatheringState state) {
    gathering_state_ = state;
    SignalGatheringState(this);
  }

  uint64_t tiebreaker() const { return tiebreaker_; }
  const IceParameters& ice_parameters() const { return ice_parameters_; }
  const IceParameters& remote_ice_parameters() const {
    return remote_ice_parameters_;
  }
  IceMode remote_ice_mode() const { return remote_ice_mode_; }
  const IceConfig& config() const { return config_; }
  int gathering_starts() const { return gathering_starts_; }
  webrtc::MetricsObserverInterface* metrics_observer() const {
    return metrics_observer_;
  }
  const std::vector<Candidate>& remote_candidates() const {
    return remote_candidates_;
  }
  const std::vector<Candidate>& removed_candidates() const {
    return removed_candidates_;
  }
  const std::string& call_id() const { return call_id_; }

 private:
  const std::string name_;
  const int component_;
  IceTransportState state_ = STATE_INIT;
  IceRole role_ = ICEROLE_UNKNOWN;
  uint64_t tiebreaker_ = 0;
  IceParameters ice_parameters_;
  IceParameters remote_ice_parameters_;
  IceMode remote_ice_mode_ = ICEMODE_FULL;
  IceConfig config_;
  int gathering_starts_ = 0;
  webrtc::MetricsObserverInterface* metrics_observer_ = nullptr;
  std::vector<Candidate> remote_candidates_;
  std::vector<Candidate> removed_candidates_;
  IceGatheringState gathering_state_ = kIceGatheringNew;
  ConnectionInfos stats_;
  bool stats_result_ = true;
  std::vector<PortServerReportRecord> relay_port_infos_;
  bool relay_port_infos_result_ = true;
  std::string call_id_;
};

// A DTLS transport for tests: packets as FakePacketTransport; DTLS state,
// suite, role and keying material as the test sets them, or the keying
// material of a real SSL stream adapter's handshake:
//
//   cricket::FakeDtlsTransport rtp("audio", 1);
//   rtp.SetDtls(rtc::kSrtpAes128CmSha1_80, rtc::SSL_CLIENT, material);
//   rtp.SetDtlsState(cricket::DTLS_TRANSPORT_CONNECTED);
//   rtp.SetWritable(true);
class FakeDtlsTransport
    : public rtc::FakePacketTransportImpl<DtlsTransportInternal> {
 public:
  FakeDtlsTransport(const std::string& transport_name, int component)
      : FakePacketTransportImpl(transport_name + " " +
                                std::to_string(component)),
        own_ice_(std::make_unique<FakeIceTransport>(transport_name, component)),
        ice_(own_ice_.get()) {}
  // Over |ice| (not owned), with its name and component.
  explicit FakeDtlsTransport(FakeIceTransport* ice)
      : FakePacketTransportImpl(ice->debug_name()), ice_(ice) {}

  const std::string& transport_name() const override {
    return ice_->transport_name();
  }
  int component() const override { return ice_->component(); }
  bool IsDtlsActive() const override { return dtls_active_; }
  DtlsTransportState dtls_state() const override { return state_; }
  bool GetSrtpCryptoSuite(int* crypto_suite) override {
    if (state_ != DTLS_TRANSPORT_CONNECTED || crypto_suite_ == 0)
      return false;
    *crypto_suite = crypto_suite_;
    return true;
  }
  bool GetSslRole(rtc::SSLRole* role) const override {
    if (!dtls_active_)
      return false;
    *role = role_;
    return true;
  }
  CryptoOptions crypto_options() const override { return crypto_options_; }
  bool ExportKeyingMaterial(const std::string& label, const uint8_t* context,
                            size_t context_length, bool use_context,
                            uint8_t* result, size_t result_length) override {
    exports_.emplace_back(label, result_length);
    if (adapter_) {
      return adapter_->ExportKeyingMaterial(label, context, context_length,
                                            use_context, result,
                                            result_length);
    }
    if (!dtls_active_ || keying_material_.size() < result_length)
      return false;
    std::copy(keying_material_.begin(),
              keying_material_.begin() + result_length, result);
    return true;
  }
  IceTransportInternal* ice_transport() override { return ice_; }
  FakeIceTransport* fake_ice_transport() { return ice_; }

  bool SetSslRole(rtc::SSLRole role) override {
    if (!ssl_role_result_) return false;
    role_ = role;
    role_set_ = true;
    return true;
  }
  bool GetSslCipherSuite(int* cipher_suite) override {
    if (state_ != DTLS_TRANSPORT_CONNECTED || ssl_cipher_suite_ == 0)
      return false;
    *cipher_suite = ssl_cipher_suite_;
    return true;
  }
  rtc::scoped_refptr<rtc::RTCCertificate> GetLocalCertificate()
      const override {
    return local_certificate_;
  }
  bool SetLocalCertificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) override {
    local_certificate_ = certificate;
    return local_certificate_result_;
  }
  std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate()
      const override {
    return remote_certificate_ ? remote_certificate_->GetReference() : nullptr;
  }
  bool SetRemoteFingerprint(const std::string& digest_alg,
                            const uint8_t* digest,
                            size_t digest_len) override {
    remote_fingerprints_.emplace_back(digest_alg, digest, digest_len);
    return remote_fingerprint_result_;
  }
  bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version) override {
    max_protocol_version_ = version;
    return true;
  }
  void SetCallId(const std::string& call_id) override { call_id_ = call_id; }

  // DTLS becomes active with this suite (0: none selected), role and
  // keying material (what the exporter hands out, from its first byte).
  void SetDtls(int crypto_suite, rtc::SSLRole role,
               const std::vector<uint8_t>& keying_material) {
    dtls_active_ = true;
    crypto_suite_ = crypto_suite;
    role_ = role;
    keying_material_ = keying_material;
  }
  // Keying material comes from |adapter| (not owned) from now on.
  void UseAdapter(rtc::SSLStreamAdapter* adapter) { adapter_ = adapter; }
  void SetDtlsState(DtlsTransportState state) {
    state_ = state;
    SignalDtlsState(this, state);
  }
  void set_crypto_options(const CryptoOptions& options) {
    crypto_options_ = options;
  }
  void set_ssl_cipher_suite(int suite) { ssl_cipher_suite_ = suite; }
  // What later SetSslRole, SetLocalCertificate and SetRemoteFingerprint
  // calls return.
  void set_ssl_role_result(bool result) { ssl_role_result_ = result; }
  void set_local_certificate_result(bool result) {
    local_certificate_result_ = result;
  }
  void set_remote_fingerprint_result(bool result) {
    remote_fingerprint_result_ = result;
  }
  void set_remote_certificate(const rtc::SSLCertificate* certificate) {
    remote_certificate_ = certificate;
  }
  // Whether SetSslRole was called; the role it set is GetSslRole's.
  bool ssl_role_set() const { return role_set_; }
  rtc::SSLRole ssl_role() const { return role_; }
  // Every fingerprint handed to SetRemoteFingerprint, in order.
  const std::vector<rtc::SSLFingerprint>& remote_fingerprints() const {
    return remote_fingerprints_;
  }
  rtc::SSLProtocolVersion max_protocol_version() const {
    return max_protocol_version_;
  }
  const std::string& call_id() const { return call_id_; }
  // The (label, length) pairs asked of the exporter, in order.
  const std::vector<std::pair<std::string, size_t>>& exports() const {
    return exports_;
  }

 private:
  std::unique_ptr<FakeIceTransport> own_ice_;
  FakeIceTransport* ice_;
  bool dtls_active_ = false;
  DtlsTransportState state_ = DTLS_TRANSPORT_NEW;
  int crypto_suite_ = 0;
  rtc::SSLRole role_ = rtc::SSL_CLIENT;
  std::vector<uint8_t> keying_material_;
  rtc::SSLStreamAdapter* adapter_ = nullptr;
  CryptoOptions crypto_options_;
  std::vector<std::pair<std::string, size_t>> exports_;
  int ssl_cipher_suite_ = 0;
  bool role_set_ = false;
  bool ssl_role_result_ = true;
  rtc::scoped_refptr<rtc::RTCCertificate> local_certificate_;
  bool local_certificate_result_ = true;
  bool remote_fingerprint_result_ = true;
  const rtc::SSLCertificate* remote_certificate_ = nullptr;
  std::vector<rtc::SSLFingerprint> remote_fingerprints_;
  rtc::SSLProtocolVersion max_protocol_version_ = rtc::SSL_PROTOCOL_DTLS_12;
  std::string call_id_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_
