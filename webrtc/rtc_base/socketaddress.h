#ifndef WEBRTC_RTC_BASE_SOCKETADDRESS_H_
#define WEBRTC_RTC_BASE_SOCKETADDRESS_H_

#include <stdint.h>
#include <sys/socket.h>

#include <ostream>
#include <string>

#include "webrtc/rtc_base/ipaddress.h"

namespace rtc {

// A host text or an IP address, a port and an IPv6 scope id. It is nil
// (nothing set), unresolved (host text without IP) or resolved (IP set, the
// host text possibly kept beside it).
class SocketAddress {
 public:
  SocketAddress();
  // |hostname| may be the text of an IP address, which is then parsed.
  SocketAddress(const std::string& hostname, int port);
  SocketAddress(uint32_t ip_as_host_order_integer, int port);
  SocketAddress(const IPAddress& ip, int port);
  SocketAddress(const SocketAddress& other) = default;
  SocketAddress& operator=(const SocketAddress& other) = default;

  // Back to nil.
  void Clear();

  // Stores the text; parses it into the IP when it is an IP address.
  void SetIP(const std::string& hostname);
  void SetIP(uint32_t ip_as_host_order_integer);
  // Forgets any host text.
  void SetIP(const IPAddress& ip);
  // Keeps the host text: the IP it was resolved to.
  void SetResolvedIP(uint32_t ip_as_host_order_integer);
  void SetResolvedIP(const IPAddress& ip);
  // Keeps the low 16 bits.
  void SetPort(int port);

  const std::string& hostname() const { return hostname_; }
  const IPAddress& ipaddr() const { return ip_; }
  // IPv4 in host order; 0 for any other family.
  uint32_t ip() const { return ip_.ipv4_host_order(); }
  uint16_t port() const { return port_; }
  int family() const { return ip_.family(); }
  int scope_id() const { return scope_id_; }
  void SetScopeID(int id) { scope_id_ = id; }

  bool IsNil() const;
  // The IP is not an any-address and the port is set.
  bool IsComplete() const;
  bool IsAnyIP() const;
  bool IsLoopbackIP() const;
  bool IsPrivateIP() const;
  bool IsUnresolvedIP() const;

  // Host text when not literal, else the IP ("[...]" for IPv6).
  std::string HostAsURIString() const;
  // As HostAsURIString with the IP in its log-safe form.
  std::string HostAsSensitiveURIString() const;
  std::string PortAsString() const;
  // "host:port" ("10.1.2.3:443", "[::1]:5000").
  std::string ToString() const;
  // "host:port" with the IP in its log-safe form ("10.1.2.x:443").
  std::string ToSensitiveString() const;

  bool operator==(const SocketAddress& other) const;
  bool operator!=(const SocketAddress& other) const {
    return !(*this == other);
  }
  bool operator<(const SocketAddress& other) const;

  // Fills |saddr| (zeroed first); returns its length, 0 for no family.
  size_t ToSockAddrStorage(sockaddr_storage* saddr) const;

 private:
  std::string hostname_;
  IPAddress ip_;
  uint16_t port_;
  int scope_id_;
  bool literal_;
};

std::ostream& operator<<(std::ostream& os, const SocketAddress& addr);

// Reads an AF_INET or AF_INET6 record; false (|out| untouched) otherwise.
bool SocketAddressFromSockAddrStorage(const sockaddr_storage& saddr,
                                      SocketAddress* out);
// 0.0.0.0:0 or [::]:0; nil for any other family.
SocketAddress EmptySocketAddressWithFamily(int family);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SOCKETADDRESS_H_
