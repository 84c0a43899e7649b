#ifndef WEBRTC_RTC_BASE_SOCKETADAPTERS_H_
#define WEBRTC_RTC_BASE_SOCKETADAPTERS_H_

#include <stddef.h>

#include <memory>
#include <string>

#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/cryptstring.h"
#include "webrtc/rtc_base/httpcommon.h"

namespace rtc {

// Holds received bytes back from the user while a handshake runs on the
// wrapped socket: the handshake reads them through ProcessInput, and the
// user's Send and Recv are refused with EWOULDBLOCK until buffering ends.
class BufferedReadAdapter : public AsyncSocketAdapter {
 public:
  BufferedReadAdapter(AsyncSocket* socket, size_t buffer_size);
  ~BufferedReadAdapter() override;

  int Send(const void* pv, size_t cb) override;
  // Bytes left over from the handshake first, then the socket's.
  int Recv(void* pv, size_t cb, int64_t* timestamp) override;

 protected:
  // Sends on the wrapped socket even while buffering.
  int DirectSend(const void* pv, size_t cb) {
    return AsyncSocketAdapter::Send(pv, cb);
  }
  void BufferInput(bool on = true) { buffering_ = on; }
  // Consumes handshake bytes from the front of |data|, leaving in |*len|
  // the count not consumed (which stay at the front).
  virtual void ProcessInput(char* data, size_t* len) = 0;

  void OnReadEvent(AsyncSocket* socket) override;

 private:
  std::unique_ptr<char[]> buffer_;
  const size_t buffer_size_;
  size_t data_len_ = 0;
  bool buffering_ = false;
};

// A fixed imitation of a TLS handshake, for servers that accept only
// traffic that looks like TLS: sends a canned client hello and expects the
// matching canned server hello before the connection counts as open.
class AsyncPseudoTlsSocket : public BufferedReadAdapter {
 public:
  // The records both ends share.
  static const unsigned char kClientHello[72];
  static const unsigned char kServerHello[79];

  explicit AsyncPseudoTlsSocket(AsyncSocket* socket);

  int Connect(const SocketAddress& addr) override;

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void ProcessInput(char* data, size_t* len) override;
};

// A tunnel through an HTTP proxy's CONNECT, with Basic or Digest proxy
// authentication. A destination on port 80 is reached without CONNECT: the
// user speaks HTTP to the proxy itself.
class AsyncHttpsProxySocket : public BufferedReadAdapter {
 public:
  AsyncHttpsProxySocket(AsyncSocket* socket,
                        const std::string& user_agent,
                        const SocketAddress& proxy,
                        const std::string& username,
                        const CryptString& password);
  ~AsyncHttpsProxySocket() override;

  // Connects to the proxy; the connect event follows once the tunnel to
  // |addr| is open. -1 with EINVAL for a host text that would break the
  // request (control characters).
  int Connect(const SocketAddress& addr) override;
  // The destination.
  SocketAddress GetRemoteAddress() const override;
  int Close() override;
  ConnState GetState() const override;

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void OnCloseEvent(AsyncSocket* socket, int err) override;
  void ProcessInput(char* data, size_t* len) override;

 private:
  enum ProxyState {
    PS_INIT,
    PS_LEADER,
    PS_AUTHENTICATE,
    PS_SKIP_HEADERS,
    PS_ERROR_HEADERS,
    PS_TUNNEL_HEADERS,
    PS_SKIP_BODY,
    PS_TUNNEL,
    PS_WAIT_CLOSE,
    PS_ERROR
  };

  bool ShouldIssueConnect() const { return dest_.port() != 80; }
  void SendRequest();
  void ProcessLine(char* data, size_t len);
  void EndResponse();
  void Error(int error);

  SocketAddress proxy_;
  SocketAddress dest_;
  std::string agent_;
  std::string user_;
  std::string headers_;
  CryptString pass_;
  size_t content_length_ = 0;
  int defer_error_ = 0;
  bool expect_close_ = false;
  ProxyState state_ = PS_ERROR;
  std::unique_ptr<HttpAuthContext> context_;
  std::string unknown_mechanisms_;
};

// A tunnel through a SOCKS5 proxy (RFC 1928), with user name and password
// login (RFC 1929) when a user name is given.
class AsyncSocksProxySocket : public BufferedReadAdapter {
 public:
  AsyncSocksProxySocket(AsyncSocket* socket,
                        const SocketAddress& proxy,
                        const std::string& username,
                        const CryptString& password);
  ~AsyncSocksProxySocket() override;

  // Connects to the proxy; the connect event follows once the tunnel to
  // |addr| is open.
  int Connect(const SocketAddress& addr) override;
  // The destination.
  SocketAddress GetRemoteAddress() const override;
  int Close() override;
  ConnState GetState() const override;

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void ProcessInput(char* data, size_t* len) override;

 private:
  enum SocksState { SS_INIT, SS_HELLO, SS_AUTH, SS_CONNECT, SS_TUNNEL, SS_ERROR };

  void SendHello();
  void SendAuth();
  void SendConnect();
  // Closes with |error| as the close event's code.
  void Error(int error);

  SocksState state_ = SS_ERROR;
  SocketAddress proxy_;
  SocketAddress dest_;
  std::string user_;
  CryptString pass_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SOCKETADAPTERS_H_
