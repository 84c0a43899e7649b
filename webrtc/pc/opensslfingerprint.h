#ifndef WEBRTC_PC_OPENSSLFINGERPRINT_H_
#define WEBRTC_PC_OPENSSLFINGERPRINT_H_

#include <string>

#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "webrtc/rtc_base/base64.h"

namespace webrtc {

// The SHA-256 fingerprint ("AB:CD:...") that the openssl tool reads from a
// certificate given as Base64 DER, or a text in brackets saying what went
// wrong. For tests of the certificate statistics.
inline std::string OpensslSha256Fingerprint(const std::string& der_base64) {
  std::string der;
  if (!rtc::Base64::DecodeFromArray(der_base64.data(), der_base64.size(), rtc::Base64::DO_STRICT,
                                    &der, nullptr))
    return "(bad base64)";
  kiv_test::ScopedTempDir dir("kiv_cert_fingerprint_");
  std::string output;
  if (kiv_test::RunCommand({"openssl", "x509", "-inform", "DER", "-in", dir.Write("cert.der", der),
                            "-noout", "-fingerprint", "-sha256"},
                           &output) != 0)
    return "(openssl failed: " + output + ")";
  // "SHA256 Fingerprint=AB:CD:..." (the label's case differs by version).
  const size_t equals = output.find('=');
  if (equals == std::string::npos)
    return "(unexpected: " + output + ")";
  std::string fingerprint = output.substr(equals + 1);
  while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
    fingerprint.pop_back();
  return fingerprint;
}

}  // namespace webrtc

#endif  // WEBRTC_PC_OPENSSLFINGERPRINT_H_
