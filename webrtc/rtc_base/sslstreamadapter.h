#ifndef WEBRTC_RTC_BASE_SSLSTREAMADAPTER_H_
#define WEBRTC_RTC_BASE_SSLSTREAMADAPTER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"
#include "webrtc/rtc_base/stream.h"

namespace rtc {

enum SSLRole { SSL_CLIENT = 0, SSL_SERVER = 1 };
enum SSLMode { SSL_MODE_TLS = 0, SSL_MODE_DTLS = 1 };

// DTLS 1.0 shares the value of TLS 1.1, DTLS 1.2 that of TLS 1.2.
enum SSLProtocolVersion {
  SSL_PROTOCOL_TLS_10 = 0,
  SSL_PROTOCOL_TLS_11 = 1,
  SSL_PROTOCOL_TLS_12 = 2,
  SSL_PROTOCOL_DTLS_10 = SSL_PROTOCOL_TLS_11,
  SSL_PROTOCOL_DTLS_12 = SSL_PROTOCOL_TLS_12,
};

enum class SSLPeerCertificateDigestError {
  NONE = 0,
  UNKNOWN_ALGORITHM = 1,
  INVALID_LENGTH = 2,
  VERIFICATION_FAILED = 3,
};

enum class SSLHandshakeError { UNKNOWN = 0, INCOMPATIBLE_CIPHERSUITE = 1 };

// The error of a DTLS read whose datagram did not fit the caller's buffer.
const int SSE_MSG_TRUNC = 0xff0001;

// A TLS or DTLS session over the stream it wraps (and owns). The peer is
// authenticated by the digest of its certificate, not by a chain of trust.
// Used on one thread: the one whose queue runs its handshake timer and
// delivers the wrapped stream's events.
class SSLStreamAdapter : public StreamAdapterInterface {
 public:
  // Takes |stream|.
  static std::unique_ptr<SSLStreamAdapter> Create(StreamInterface* stream);

  // The name of a 16-bit TLS cipher-suite number; empty when unknown.
  static std::string SslCipherSuiteToName(int cipher_suite);

  explicit SSLStreamAdapter(StreamInterface* stream)
      : StreamAdapterInterface(stream, true) {}
  ~SSLStreamAdapter() override = default;

  // Setup, before StartSSL.
  virtual void SetIdentity(std::unique_ptr<SSLIdentity> identity) = 0;
  virtual void SetServerRole(SSLRole role = SSL_SERVER) = 0;
  virtual void SetMode(SSLMode mode) = 0;
  virtual void SetMaxProtocolVersion(SSLProtocolVersion version) = 0;
  // Stored only: the library's own DTLS timer (1 s, doubling) applies.
  virtual void SetInitialRetransmissionTimeout(int timeout_ms) = 0;

  // Begins the handshake now, or once the wrapped stream opens. 0, or the
  // error that ended it; -1 when already started.
  virtual int StartSSL() = 0;

  // The digest the peer's certificate must have. False (with |error|) for an
  // unknown algorithm, a wrong length, or a certificate already seen that
  // does not match (the adapter then fails silently).
  virtual bool SetPeerCertificateDigest(
      const std::string& digest_alg,
      const unsigned char* digest_val,
      size_t digest_len,
      SSLPeerCertificateDigestError* error = nullptr) = 0;

  // The peer's leaf certificate once the handshake has shown it, else null.
  virtual std::unique_ptr<SSLCertificate> GetPeerCertificate() const = 0;

  // The negotiated 16-bit cipher suite; false unless connected.
  virtual bool GetSslCipherSuite(int* cipher_suite) = 0;
  // The negotiated SSLProtocolVersion, or -1.
  virtual int GetSslVersion() const = 0;

  // RFC 5705 keying material of the current session.
  virtual bool ExportKeyingMaterial(const std::string& label,
                                    const uint8_t* context,
                                    size_t context_len,
                                    bool use_context,
                                    uint8_t* result,
                                    size_t result_len) = 0;

  // The SRTP suites to offer (ids of srtpcryptosuite.h), before StartSSL.
  virtual bool SetDtlsSrtpCryptoSuites(const std::vector<int>& crypto_suites) = 0;
  // The suite the handshake selected.
  virtual bool GetDtlsSrtpCryptoSuite(int* crypto_suite) = 0;

  virtual bool IsTlsConnected() = 0;

  // Emitted when a handshake step fails, before the failure is reported.
  sigslot::signal1<SSLHandshakeError> SignalSSLHandshakeError;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SSLSTREAMADAPTER_H_
