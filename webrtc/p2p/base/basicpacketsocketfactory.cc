#include "webrtc/p2p/base/basicpacketsocketfactory.h"

#include <memory>

#include "webrtc/p2p/base/asyncstuntcpsocket.h"
#include "webrtc/rtc_base/asynctcpsocket.h"
#include "webrtc/rtc_base/asyncudpsocket.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/nethelpers.h"
#include "webrtc/rtc_base/socketadapters.h"
#include "webrtc/rtc_base/ssladapter.h"

namespace rtc {
namespace {

// The pseudo-TLS framing of the "ssltcp" protocol.
AsyncSocket* WrapPseudoTls(AsyncSocket* socket) { return new AsyncPseudoTlsSocket(socket); }

}  // namespace

BasicPacketSocketFactory::BasicPacketSocketFactory()
    : thread_(Thread::Current()), socket_factory_(nullptr) {}

BasicPacketSocketFactory::BasicPacketSocketFactory(Thread* thread)
    : thread_(thread), socket_factory_(nullptr) {}

BasicPacketSocketFactory::~BasicPacketSocketFactory() = default;

SocketFactory* BasicPacketSocketFactory::socket_factory() {
  return thread_ ? thread_->socketserver() : socket_factory_;
}

int BasicPacketSocketFactory::BindSocket(AsyncSocket* socket, const SocketAddress& address,
                                         uint16_t min_port, uint16_t max_port) {
  if (min_port == 0 && max_port == 0)
    return socket->Bind(address);
  if (min_port > max_port)
    return -1;
  int result = -1;
  for (uint32_t port = min_port; port <= max_port; ++port) {
    result = socket->Bind(SocketAddress(address.ipaddr(), static_cast<int>(port)));
    if (result >= 0)
      return result;
  }
  return result;
}

AsyncPacketSocket* BasicPacketSocketFactory::CreateUdpSocket(const SocketAddress& address,
                                                             uint16_t min_port,
                                                             uint16_t max_port) {
  std::unique_ptr<AsyncSocket> socket(
      socket_factory()->CreateAsyncSocket(address.family(), SOCK_DGRAM));
  if (!socket)
    return nullptr;
  if (BindSocket(socket.get(), address, min_port, max_port) < 0) {
    RTC_LOG(LS_ERROR) << "UDP bind failed with error " << socket->GetError();
    return nullptr;
  }
  return new AsyncUDPSocket(socket.release());
}

AsyncPacketSocket* BasicPacketSocketFactory::CreateServerTcpSocket(
    const SocketAddress& local_address, uint16_t min_port, uint16_t max_port, int opts) {
  if (opts & PacketSocketFactory::OPT_TLS) {
    RTC_LOG(LS_ERROR) << "TLS support currently is not available.";
    return nullptr;
  }
  std::unique_ptr<AsyncSocket> socket(
      socket_factory()->CreateAsyncSocket(local_address.family(), SOCK_STREAM));
  if (!socket)
    return nullptr;
  if (BindSocket(socket.get(), local_address, min_port, max_port) < 0) {
    RTC_LOG(LS_ERROR) << "TCP bind failed with error " << socket->GetError();
    return nullptr;
  }
  AsyncSocket* wrapped = socket.release();
  if (opts & PacketSocketFactory::OPT_SSLTCP)
    wrapped = WrapPseudoTls(wrapped);
  wrapped->SetOption(Socket::OPT_NODELAY, 1);
  if (opts & PacketSocketFactory::OPT_STUN)
    return new cricket::AsyncStunTCPSocket(wrapped, true);
  return new AsyncTCPSocket(wrapped, true);
}

AsyncPacketSocket* BasicPacketSocketFactory::CreateClientTcpSocket(
    const SocketAddress& local_address, const SocketAddress& remote_address,
    const ProxyInfo& proxy_info, const std::string& user_agent, int opts) {
  std::unique_ptr<AsyncSocket> socket(
      socket_factory()->CreateAsyncSocket(local_address.family(), SOCK_STREAM));
  if (!socket)
    return nullptr;
  if (socket->Bind(local_address) < 0) {
    if (local_address.IsAnyIP()) {
      RTC_LOG(LS_WARNING) << "TCP bind failed with error " << socket->GetError()
                          << "; ignoring since socket is using 'any' address.";
    } else {
      RTC_LOG(LS_ERROR) << "TCP bind failed with error " << socket->GetError();
      return nullptr;
    }
  }
  // Each adapter owns the socket below it; the proxy credentials go into
  // the adapter and are never logged.
  if (proxy_info.type == PROXY_HTTPS) {
    socket.reset(new AsyncHttpsProxySocket(socket.release(), user_agent, proxy_info.address,
                                           proxy_info.username, proxy_info.password));
  } else if (proxy_info.type == PROXY_SOCKS5) {
    socket.reset(new AsyncSocksProxySocket(socket.release(), proxy_info.address,
                                           proxy_info.username, proxy_info.password));
  }
  if (opts & (PacketSocketFactory::OPT_TLS | PacketSocketFactory::OPT_TLS_INSECURE)) {
    std::unique_ptr<SSLAdapter> ssl_adapter = SSLAdapter::Create(socket.release());
    if (!ssl_adapter)
      return nullptr;
    // Verification stays on unless the caller asked for the insecure form.
    if (opts & PacketSocketFactory::OPT_TLS_INSECURE) {
      RTC_LOG(LS_WARNING) << "TLS to " << remote_address.ToSensitiveString()
                          << " will not verify the server's certificate";
      ssl_adapter->set_ignore_bad_cert(true);
    }
    if (ssl_adapter->StartSSL(remote_address.hostname().c_str(), false) != 0)
      return nullptr;
    socket = std::move(ssl_adapter);
  } else if (opts & PacketSocketFactory::OPT_SSLTCP) {
    socket.reset(WrapPseudoTls(socket.release()));
  }
  if (socket->Connect(remote_address) < 0) {
    RTC_LOG(LS_ERROR) << "TCP connect failed with error " << socket->GetError();
    return nullptr;
  }
  AsyncPacketSocket* tcp_socket;
  if (opts & PacketSocketFactory::OPT_STUN)
    tcp_socket = new cricket::AsyncStunTCPSocket(socket.release(), false);
  else
    tcp_socket = new AsyncTCPSocket(socket.release(), false);
  tcp_socket->SetOption(Socket::OPT_NODELAY, 1);
  return tcp_socket;
}

AsyncResolverInterface* BasicPacketSocketFactory::CreateAsyncResolver() {
  return new AsyncResolver();
}

}  // namespace rtc
