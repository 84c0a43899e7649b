/*
 * Lets a test play the DTLS layer by hand: setters write plain fields and the interface's getters
 * answer from them, with no handshake run here. Packets and writability live in the
 * FakePacketTransportImpl base and do not pass through the ICE fake, so writability is set on each
 * separately. Since slots run inside the emit, call SetDtls before SetDtlsState when a listener
 * reads the suite or exports keys on DTLS_TRANSPORT_CONNECTED. UseAdapter hands key export and the
 * peer certificate over to a stream adapter.
 */
#ifndef WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_
#define WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/p2p/base/dtlstransportinternal.h"
#include "webrtc/p2p/base/fakeicetransport.h"
#include "webrtc/p2p/base/fakepackettransport.h"

namespace cricket {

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
        transport_name_(transport_name),
        component_(component),
        own_ice_(std::make_unique<FakeIceTransport>(transport_name, component)),
        ice_(own_ice_.get()) {}
  // Over |ice| (not owned), which outlives the transport.
  explicit FakeDtlsTransport(FakeIceTransport* ice)
      : FakePacketTransportImpl(ice->debug_name()),
        transport_name_(ice->transport_name()),
        component_(ice->component()),
        ice_(ice) {}

  const std::string& transport_name() const override {
    return transport_name_;
  }
  int component() const override { return component_; }
  bool receiving() const override { return receiving_; }
  bool IsDtlsActive() const override { return dtls_active_; }
  DtlsTransportState dtls_state() const override { return state_; }
  bool GetSrtpCryptoSuite(int* crypto_suite) override {
    // Suite 0 means none selected, so a connected transport can still return false; *crypto_suite
    // is then left untouched.
    if (state_ != DTLS_TRANSPORT_CONNECTED || crypto_suite_ == 0)
      return false;
    *crypto_suite = crypto_suite_;
    return true;
  }
  bool GetSslRole(rtc::SSLRole* role) const override {
    // Depends on DTLS being active, not on the state, so the role can be read before
    // DTLS_TRANSPORT_CONNECTED.
    if (!dtls_active_)
      return false;
    *role = role_;
    return true;
  }
  bool SetSslRole(rtc::SSLRole role) override {
    role_ = role;
    return true;
  }
  bool GetSslCipherSuite(int* cipher_suite) override {
    if (state_ != DTLS_TRANSPORT_CONNECTED || cipher_suite_ == 0)
      return false;
    *cipher_suite = cipher_suite_;
    return true;
  }
  rtc::scoped_refptr<rtc::RTCCertificate> GetLocalCertificate()
      const override {
    return local_certificate_;
  }
  // As the real transport: a certificate turns DTLS on, a second, different
  // one is refused.
  bool SetLocalCertificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) override {
    // The comparison is by pointer, so an equal certificate in another object is refused. After
    // SetDtls with no certificate set, the stored one is null: passing null returns true, passing
    // a real one returns false.
    if (dtls_active_)
      return certificate == local_certificate_;
    local_certificate_ = certificate;
    dtls_active_ = certificate != nullptr;
    return true;
  }
  std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate()
      const override {
    return adapter_ ? adapter_->GetPeerCertificate() : nullptr;
  }
  // Kept for the test to read; an empty algorithm turns DTLS off, as in the
  // real transport.
  bool SetRemoteFingerprint(const std::string& digest_algorithm,
                            const uint8_t* digest,
                            size_t digest_length) override {
    remote_fingerprint_algorithm_ = digest_algorithm;
    // Copies the bytes, so the caller's buffer may go afterwards; a length of 0 leaves the stored
    // digest empty.
    remote_fingerprint_.assign(digest, digest + digest_length);
    // Drops the active flag alone: state, suite and material stay, but GetSslRole now returns
    // false, and so does the exporter when no adapter is set.
    if (digest_algorithm.empty())
      dtls_active_ = false;
    return true;
  }
  bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version) override {
    max_protocol_version_ = version;
    return true;
  }
  void SetCallId(const std::string& call_id) override { call_id_ = call_id; }
  CryptoOptions crypto_options() const override { return crypto_options_; }
  bool ExportKeyingMaterial(const std::string& label, const uint8_t* context,
                            size_t context_length, bool use_context,
                            uint8_t* result, size_t result_length) override {
    // Recorded before the checks, so refused requests show up in exports() too.
    exports_.emplace_back(label, result_length);
    // An adapter takes precedence: neither dtls_active_ nor the scripted material is consulted,
    // and its result is returned as is.
    if (adapter_) {
      return adapter_->ExportKeyingMaterial(label, context, context_length,
                                            use_context, result,
                                            result_length);
    }
    // Too little material is refused rather than padded: with 60 bytes stored, a request for 60
    // succeeds and one for 61 fails. Label and context do not affect the bytes, so two labels get
    // the same prefix.
    if (!dtls_active_ || keying_material_.size() < result_length)
      return false;
    std::copy(keying_material_.begin(),
              keying_material_.begin() + result_length, result);
    return true;
  }
  IceTransportInternal* ice_transport() override { return ice_; }
  FakeIceTransport* fake_ice_transport() { return ice_; }

  // DTLS becomes active with this suite (0: none selected), role and
  // keying material (what the exporter hands out, from its first byte).
  void SetDtls(int crypto_suite, rtc::SSLRole role,
               const std::vector<uint8_t>& keying_material) {
    // Raises no signal and leaves state_ alone; SetDtlsState does that part.
    dtls_active_ = true;
    crypto_suite_ = crypto_suite;
    role_ = role;
    keying_material_ = keying_material;
  }
  // Keying material comes from |adapter| (not owned) from now on.
  void UseAdapter(rtc::SSLStreamAdapter* adapter) { adapter_ = adapter; }
  void SetReceiving(bool receiving) {
    // A repeated value is swallowed, so listeners see one signal per real change.
    if (receiving_ == receiving)
      return;
    receiving_ = receiving;
    SignalReceivingState(this);
  }
  void SetDtlsState(DtlsTransportState state) {
    // Written before the emit so that a slot calling dtls_state() sees the new value. Setting the
    // same state again signals again.
    state_ = state;
    SignalDtlsState(this, state);
  }
  void set_crypto_options(const CryptoOptions& options) {
    crypto_options_ = options;
  }
  void set_ssl_cipher_suite(int cipher_suite) { cipher_suite_ = cipher_suite; }
  const std::string& remote_fingerprint_algorithm() const {
    return remote_fingerprint_algorithm_;
  }
  const std::vector<uint8_t>& remote_fingerprint() const {
    return remote_fingerprint_;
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
  const std::string transport_name_;
  const int component_;
  // Declared before ice_ because members are initialised in this order and ice_ takes its pointer
  // from here. Null when the transport was built over a caller's ICE transport.
  std::unique_ptr<FakeIceTransport> own_ice_;
  FakeIceTransport* ice_;
  bool dtls_active_ = false;
  bool receiving_ = false;
  DtlsTransportState state_ = DTLS_TRANSPORT_NEW;
  int crypto_suite_ = 0;
  int cipher_suite_ = 0;
  rtc::SSLRole role_ = rtc::SSL_CLIENT;
  std::vector<uint8_t> keying_material_;
  // Not owned: it must stay alive while key export or GetRemoteSSLCertificate can still be called.
  rtc::SSLStreamAdapter* adapter_ = nullptr;
  CryptoOptions crypto_options_;
  std::vector<std::pair<std::string, size_t>> exports_;
  rtc::scoped_refptr<rtc::RTCCertificate> local_certificate_;
  std::string remote_fingerprint_algorithm_;
  std::vector<uint8_t> remote_fingerprint_;
  rtc::SSLProtocolVersion max_protocol_version_ = rtc::SSL_PROTOCOL_DTLS_12;
  std::string call_id_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_
