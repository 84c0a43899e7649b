#ifndef WEBRTC_P2P_BASE_BASICPACKETSOCKETFACTORY_H_
#define WEBRTC_P2P_BASE_BASICPACKETSOCKETFACTORY_H_

#include <stdint.h>

#include <string>

#include "webrtc/p2p/base/packetsocketfactory.h"
#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/socketfactory.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {

// The packet socket factory over a thread's socket server.
class BasicPacketSocketFactory : public PacketSocketFactory {
 public:
  // Over the calling thread's socket server.
  BasicPacketSocketFactory();
  explicit BasicPacketSocketFactory(Thread* thread);
  ~BasicPacketSocketFactory() override;

  AsyncPacketSocket* CreateUdpSocket(const SocketAddress& address, uint16_t min_port,
                                     uint16_t max_port) override;
  AsyncPacketSocket* CreateServerTcpSocket(const SocketAddress& local_address, uint16_t min_port,
                                           uint16_t max_port, int opts) override;
  AsyncPacketSocket* CreateClientTcpSocket(const SocketAddress& local_address,
                                           const SocketAddress& remote_address,
                                           const ProxyInfo& proxy_info,
                                           const std::string& user_agent, int opts) override;
  AsyncResolverInterface* CreateAsyncResolver() override;

  // Binds |socket| to |address|'s IP with the first free port of
  // [min_port, max_port] in increasing order: the bind result, -1 untried
  // for an empty range, the last failure when every port is taken. 0, 0
  // binds to |address| unchanged.
  static int BindSocket(AsyncSocket* socket, const SocketAddress& address, uint16_t min_port,
                        uint16_t max_port);

 private:
  SocketFactory* socket_factory();

  Thread* thread_;
  SocketFactory* socket_factory_;
};

}  // namespace rtc

#endif  // WEBRTC_P2P_BASE_BASICPACKETSOCKETFACTORY_H_
