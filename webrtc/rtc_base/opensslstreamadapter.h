#ifndef WEBRTC_RTC_BASE_OPENSSLSTREAMADAPTER_H_
#define WEBRTC_RTC_BASE_OPENSSLSTREAMADAPTER_H_

#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/rtc_base/opensslidentity.h"
#include "webrtc/rtc_base/sslstreamadapter.h"

namespace rtc {

// The SSLStreamAdapter over OpenSSL. Before StartSSL it passes data through
// unchanged. Once connected it reports SS_OPENING, and blocks reads and
// writes, until the peer's certificate has matched the digest; the match is
// announced once with SE_OPEN | SE_READ | SE_WRITE.
class OpenSSLStreamAdapter : public SSLStreamAdapter {
 public:
  explicit OpenSSLStreamAdapter(StreamInterface* stream);
  ~OpenSSLStreamAdapter() override;

  void SetIdentity(std::unique_ptr<SSLIdentity> identity) override;
  void SetServerRole(SSLRole role = SSL_SERVER) override;
  void SetMode(SSLMode mode) override;
  void SetMaxProtocolVersion(SSLProtocolVersion version) override;
  void SetInitialRetransmissionTimeout(int timeout_ms) override;
  int StartSSL() override;
  bool SetPeerCertificateDigest(
      const std::string& digest_alg,
      const unsigned char* digest_val,
      size_t digest_len,
      SSLPeerCertificateDigestError* error = nullptr) override;
  std::unique_ptr<SSLCertificate> GetPeerCertificate() const override;
  bool GetSslCipherSuite(int* cipher_suite) override;
  int GetSslVersion() const override;
  bool ExportKeyingMaterial(const std::string& label,
                            const uint8_t* context,
                            size_t context_len,
                            bool use_context,
                            uint8_t* result,
                            size_t result_len) override;
  bool SetDtlsSrtpCryptoSuites(const std::vector<int>& crypto_suites) override;
  bool GetDtlsSrtpCryptoSuite(int* crypto_suite) override;
  bool IsTlsConnected() override;

  StreamResult Read(void* data, size_t data_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;
  StreamState GetState() const override;

 protected:
  void OnEvent(StreamInterface* stream, int events, int err) override;

 private:
  enum SSLState {
    SSL_NONE,        // Plain pass-through, no session yet.
    SSL_WAIT,        // Asked to start; the wrapped stream is still opening.
    SSL_CONNECTING,
    SSL_CONNECTED,
    SSL_ERROR,
    SSL_CLOSED,
  };

  // The handshake timer's message id, next to the stream event message.
  static const uint32_t MSG_TIMEOUT = MSG_POST_EVENT + 1;

  void OnMessage(Message* msg) override;

  // 0, or the error that ended the attempt.
  int BeginSSL();
  int ContinueSSL();
  SSL_CTX* SetupSSLContext();

  // Enters SSL_ERROR with |err|; SE_CLOSE follows when |signal|.
  void Error(const char* context, int err, uint8_t alert, bool signal);
  // Ends the session; SSL_CLOSED unless in SSL_ERROR.
  void Cleanup();
  // Discards |left| bytes of a record too large for the caller's buffer.
  void FlushInput(unsigned int left);

  bool VerifyPeerCertificate();
  static int SSLVerifyCallback(int ok, X509_STORE_CTX* store);

  SSLState state_ = SSL_NONE;
  SSLRole role_ = SSL_CLIENT;
  int ssl_error_code_ = 0;
  bool ssl_read_needs_write_ = false;
  bool ssl_write_needs_read_ = false;

  SSL* ssl_ = nullptr;
  SSL_CTX* ssl_ctx_ = nullptr;

  std::unique_ptr<OpenSSLIdentity> identity_;
  std::unique_ptr<OpenSSLCertificate> peer_certificate_;
  bool peer_certificate_verified_ = false;
  std::vector<uint8_t> peer_certificate_digest_value_;
  std::string peer_certificate_digest_algorithm_;

  // Colon-separated OpenSSL names of the SRTP profiles to offer.
  std::string srtp_ciphers_;

  SSLMode ssl_mode_ = SSL_MODE_TLS;
  SSLProtocolVersion ssl_max_version_ = SSL_PROTOCOL_TLS_12;
  int dtls_handshake_timeout_ms_ = 50;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_OPENSSLSTREAMADAPTER_H_
