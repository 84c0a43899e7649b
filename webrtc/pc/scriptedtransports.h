#ifndef WEBRTC_PC_SCRIPTEDTRANSPORTS_H_
#define WEBRTC_PC_SCRIPTEDTRANSPORTS_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/p2p/base/fakedtlstransport.h"
#include "webrtc/p2p/base/fakeicetransport.h"
#include "webrtc/p2p/base/transportdescription.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/sslfingerprint.h"

namespace cricket {

// Two sets of acceptable ICE credentials.
constexpr char kTestUfrag[] = "ufrg";
constexpr char kTestPwd[] = "0123456789012345678901";
constexpr char kTestUfrag2[] = "ufr2";
constexpr char kTestPwd2[] = "abcdefghijabcdefghijab";

// A description with option "trickle", and with the fingerprint of
// |certificate| when one is given.
inline TransportDescription MakeTestDescription(
    const std::string& ufrag, const std::string& pwd, ConnectionRole role,
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate,
    IceMode mode = ICEMODE_FULL) {
  std::unique_ptr<rtc::SSLFingerprint> fingerprint;
  if (certificate)
    fingerprint = rtc::SSLFingerprint::CreateFromCertificate(certificate.get());
  return TransportDescription({"trickle"}, ufrag, pwd, mode, role,
                              fingerprint.get());
}

// A fake ICE transport whose statistics calls can be made to fail and whose
// relay reports the test sets.
class ScriptedIceTransport : public FakeIceTransport {
 public:
  using FakeIceTransport::FakeIceTransport;

  bool GetStats(ConnectionInfos* infos) override {
    FakeIceTransport::GetStats(infos);
    return stats_result_;
  }
  bool GetRelayPortInfos(std::vector<PortServerReportRecord>* infos) override {
    *infos = relay_port_infos_;
    return true;
  }

  void set_stats_result(bool result) { stats_result_ = result; }
  void set_relay_port_infos(const std::vector<PortServerReportRecord>& infos) {
    relay_port_infos_ = infos;
  }

 private:
  bool stats_result_ = true;
  std::vector<PortServerReportRecord> relay_port_infos_;
};

// A fake DTLS transport that keeps every role and remote fingerprint it is
// given, and refuses roles, fingerprints or certificates on demand.
class ScriptedDtlsTransport : public FakeDtlsTransport {
 public:
  using FakeDtlsTransport::FakeDtlsTransport;

  bool SetSslRole(rtc::SSLRole role) override {
    if (!ssl_role_result_) return false;
    ssl_role_set_ = role;
    return FakeDtlsTransport::SetSslRole(role);
  }
  bool SetRemoteFingerprint(const std::string& digest_algorithm,
                            const uint8_t* digest,
                            size_t digest_length) override {
    if (!remote_fingerprint_result_) return false;
    remote_fingerprints_.emplace_back(digest_algorithm, digest, digest_length);
    return FakeDtlsTransport::SetRemoteFingerprint(digest_algorithm, digest,
                                                   digest_length);
  }
  bool SetLocalCertificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) override {
    if (!local_certificate_result_) return false;
    return FakeDtlsTransport::SetLocalCertificate(certificate);
  }

  void set_ssl_role_result(bool result) { ssl_role_result_ = result; }
  void set_remote_fingerprint_result(bool result) {
    remote_fingerprint_result_ = result;
  }
  void set_local_certificate_result(bool result) {
    local_certificate_result_ = result;
  }
  // The last role accepted by SetSslRole, none before.
  std::optional<rtc::SSLRole> ssl_role_set() const { return ssl_role_set_; }
  // Every fingerprint accepted by SetRemoteFingerprint, in order.
  const std::vector<rtc::SSLFingerprint>& remote_fingerprints() const {
    return remote_fingerprints_;
  }

 private:
  bool ssl_role_result_ = true;
  bool remote_fingerprint_result_ = true;
  bool local_certificate_result_ = true;
  std::optional<rtc::SSLRole> ssl_role_set_;
  std::vector<rtc::SSLFingerprint> remote_fingerprints_;
};

}  // namespace cricket

#endif  // WEBRTC_PC_SCRIPTEDTRANSPORTS_H_
