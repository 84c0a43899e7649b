#ifndef WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_
#define WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_

#include <algorithm>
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
        ice_(transport_name, component) {}

  const std::string& transport_name() const override {
    return transport_name_;
  }
  int component() const override { return component_; }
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
  IceTransportInternal* ice_transport() override { return &ice_; }
  FakeIceTransport* fake_ice_transport() { return &ice_; }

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
  // The (label, length) pairs asked of the exporter, in order.
  const std::vector<std::pair<std::string, size_t>>& exports() const {
    return exports_;
  }

 private:
  const std::string transport_name_;
  const int component_;
  FakeIceTransport ice_;
  bool dtls_active_ = false;
  DtlsTransportState state_ = DTLS_TRANSPORT_NEW;
  int crypto_suite_ = 0;
  rtc::SSLRole role_ = rtc::SSL_CLIENT;
  std::vector<uint8_t> keying_material_;
  rtc::SSLStreamAdapter* adapter_ = nullptr;
  CryptoOptions crypto_options_;
  std::vector<std::pair<std::string, size_t>> exports_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_FAKEDTLSTRANSPORT_H_
