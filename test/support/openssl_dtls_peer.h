#ifndef TEST_SUPPORT_OPENSSL_DTLS_PEER_H_
#define TEST_SUPPORT_OPENSSL_DTLS_PEER_H_

#include <stddef.h>

#include <memory>
#include <string>

#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/rtc_base/sslfingerprint.h"

namespace kiv_test {

// The DTLS-SRTP exporter label and the keying length of the 80-bit and
// 32-bit AES-CM profiles: two 16-byte keys and two 14-byte salts.
extern const char kDtlsSrtpExporterLabel[];
const size_t kDtlsSrtpKeyingLength = 60;

// A self-signed certificate for the openssl tool as a DTLS peer, and its
// SHA-256 fingerprint as the tool prints it.
struct OpensslPeerFiles {
  // Writes an EC P-256 key and certificate (CN=kiv-peer) into |dir|.
  bool Make(const ScopedTempDir& dir);
  // What `openssl x509 -fingerprint -sha256` says of |pem_file|, parsed
  // from its "sha256 Fingerprint=AB:CD:..." line.
  static std::unique_ptr<rtc::SSLFingerprint> Fingerprint(
      const std::string& pem_file);

  std::string cert;
  std::string key;
  std::unique_ptr<rtc::SSLFingerprint> fingerprint;
};

// Reads |tool|'s output up to and including the line starting |prefix|;
// returns the rest of that line and appends every line read to |transcript|.
bool ReadToolUntil(ChildProcess* tool, const std::string& prefix,
                   std::string* rest, std::string* transcript);

// Upper-case hexadecimal, as the tool prints its keying material.
std::string UpperHex(const unsigned char* bytes, size_t size);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_OPENSSL_DTLS_PEER_H_
