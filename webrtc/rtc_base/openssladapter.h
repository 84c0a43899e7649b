#ifndef WEBRTC_RTC_BASE_OPENSSLADAPTER_H_
#define WEBRTC_RTC_BASE_OPENSSLADAPTER_H_

#include <openssl/ssl.h>

#include <string>
#include <vector>

#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/ssladapter.h"

namespace rtc {

// The SSLAdapter over OpenSSL, always the client. The server's chain must
// lead to a trusted root and its certificate must name the host (RFC 6125:
// a wildcard stands for exactly one leftmost label). Used on the thread of
// the wrapped socket's server.
class OpenSSLAdapter : public SSLAdapter, public MessageHandler {
 public:
  explicit OpenSSLAdapter(AsyncSocket* socket);
  ~OpenSSLAdapter() override;

  // Trust anchors of contexts made from now on: the system's certificate
  // store and the PEM certificates in |pem| (none when empty). Process-wide.
  static void SetExtraRootCertificates(const std::string& pem);

  void SetMode(SSLMode mode) override;
  int StartSSL(const char* hostname, bool restartable) override;
  int Send(const void* pv, size_t cb) override;
  int SendTo(const void* pv, size_t cb, const SocketAddress& addr) override;
  int Recv(void* pv, size_t cb, int64_t* timestamp) override;
  int RecvFrom(void* pv, size_t cb, SocketAddress* paddr,
               int64_t* timestamp) override;
  int Close() override;
  // Connecting until the handshake and the certificate checks are done.
  ConnState GetState() const override;

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void OnReadEvent(AsyncSocket* socket) override;
  void OnWriteEvent(AsyncSocket* socket) override;
  void OnCloseEvent(AsyncSocket* socket, int err) override;

 private:
  enum SSLState {
    SSL_NONE,  // Plain pass-through.
    SSL_WAIT,  // TLS requested; waiting for the connection.
    SSL_CONNECTING,
    SSL_CONNECTED,
    SSL_ERROR,
  };

  // The handshake timer's message id.
  static const uint32_t MSG_TIMEOUT = 0;

  void OnMessage(Message* msg) override;

  int BeginSSL();
  int ContinueSSL();
  SSL_CTX* SetupSSLContext();
  void Error(const char* context, int err, bool signal);
  void Cleanup();
  // SSL_write; the SSL_get_error code goes to |error|.
  int DoTlsWrite(const void* pv, size_t cb, int* error);

  // The host name matches the certificate and the chain was trusted.
  bool SSLPostConnectionCheck(SSL* ssl, const std::string& host);
  static int SSLVerifyCallback(int ok, X509_STORE_CTX* store);

  SSLState state_ = SSL_NONE;
  bool ssl_read_needs_write_ = false;
  bool ssl_write_needs_read_ = false;
  bool restartable_ = false;
  // One write the library could not pass on; sent before anything else.
  std::vector<uint8_t> pending_data_;

  SSL* ssl_ = nullptr;
  SSL_CTX* ssl_ctx_ = nullptr;
  std::string ssl_host_name_;
  SSLMode ssl_mode_ = SSL_MODE_TLS;
  bool custom_verification_succeeded_ = false;
};

// True when |host| matches the certificate: one of its DNS subject
// alternative names (RFC 6125 wildcards), else its common name exactly,
// letter case ignored.
bool VerifyServerName(X509* certificate, const std::string& host);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_OPENSSLADAPTER_H_
