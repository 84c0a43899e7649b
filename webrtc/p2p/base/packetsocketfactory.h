#ifndef WEBRTC_P2P_BASE_PACKETSOCKETFACTORY_H_
#define WEBRTC_P2P_BASE_PACKETSOCKETFACTORY_H_

#include <stdint.h>

#include <string>

#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/asyncresolverinterface.h"
#include "webrtc/rtc_base/proxyinfo.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {

// Makes the packet sockets of the ICE ports. Every result is owned by the
// caller; none means the socket could not be made (the reason is logged).
class PacketSocketFactory {
 public:
  enum Options {
    OPT_SSLTCP = 0x01,        // Pseudo-TLS framing.
    OPT_TLS = 0x02,           // TLS, verifying the server's certificate.
    OPT_STUN = 0x04,          // STUN framing over TCP.
    OPT_TLS_INSECURE = 0x08,  // TLS accepting any server certificate.
  };

  PacketSocketFactory() = default;
  PacketSocketFactory(const PacketSocketFactory&) = delete;
  PacketSocketFactory& operator=(const PacketSocketFactory&) = delete;
  virtual ~PacketSocketFactory() = default;

  // A UDP socket bound to |address|'s IP with a port in [min_port, max_port]
  // (0, 0: the address's own port).
  virtual AsyncPacketSocket* CreateUdpSocket(const SocketAddress& address, uint16_t min_port,
                                             uint16_t max_port) = 0;
  // A listening TCP socket bound as above.
  virtual AsyncPacketSocket* CreateServerTcpSocket(const SocketAddress& local_address,
                                                   uint16_t min_port, uint16_t max_port,
                                                   int opts) = 0;
  // A TCP socket connecting to |remote_address|, through |proxy_info| when
  // it names a proxy.
  virtual AsyncPacketSocket* CreateClientTcpSocket(const SocketAddress& local_address,
                                                   const SocketAddress& remote_address,
                                                   const ProxyInfo& proxy_info,
                                                   const std::string& user_agent, int opts) = 0;
  virtual AsyncResolverInterface* CreateAsyncResolver() = 0;
};

}  // namespace rtc

#endif  // WEBRTC_P2P_BASE_PACKETSOCKETFACTORY_H_
