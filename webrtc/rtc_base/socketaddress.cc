#include "webrtc/rtc_base/socketaddress.h"

#include <arpa/inet.h>
#include <string.h>

namespace rtc {

SocketAddress::SocketAddress() { Clear(); }

SocketAddress::SocketAddress(const std::string& hostname, int port) {
  SetIP(hostname);
  SetPort(port);
}

SocketAddress::SocketAddress(uint32_t ip_as_host_order_integer, int port) {
  SetIP(IPAddress(ip_as_host_order_integer));
  SetPort(port);
}

SocketAddress::SocketAddress(const IPAddress& ip, int port) {
  SetIP(ip);
  SetPort(port);
}

void SocketAddress::Clear() {
  hostname_.clear();
  literal_ = false;
  ip_ = IPAddress();
  port_ = 0;
  scope_id_ = 0;
}

void SocketAddress::SetIP(const std::string& hostname) {
  hostname_ = hostname;
  literal_ = IPFromString(hostname, &ip_);
  scope_id_ = 0;
}

void SocketAddress::SetIP(uint32_t ip_as_host_order_integer) {
  SetIP(IPAddress(ip_as_host_order_integer));
}

void SocketAddress::SetIP(const IPAddress& ip) {
  hostname_.clear();
  literal_ = false;
  ip_ = ip;
  scope_id_ = 0;
}

void SocketAddress::SetResolvedIP(uint32_t ip_as_host_order_integer) {
  SetResolvedIP(IPAddress(ip_as_host_order_integer));
}

void SocketAddress::SetResolvedIP(const IPAddress& ip) {
  ip_ = ip;
  scope_id_ = 0;
}

void SocketAddress::SetPort(int port) {
  port_ = static_cast<uint16_t>(port & 0xFFFF);
}

bool SocketAddress::IsNil() const {
  return hostname_.empty() && IPIsUnspec(ip_) && port_ == 0;
}

bool SocketAddress::IsComplete() const {
  return !IPIsAny(ip_) && port_ != 0;
}

bool SocketAddress::IsAnyIP() const { return IPIsAny(ip_); }

bool SocketAddress::IsLoopbackIP() const {
  return IPIsLoopback(ip_) || (IPIsAny(ip_) && hostname_ == "localhost");
}

bool SocketAddress::IsPrivateIP() const { return IPIsPrivate(ip_); }

bool SocketAddress::IsUnresolvedIP() const {
  return IPIsUnspec(ip_) && !literal_ && !hostname_.empty();
}

std::string SocketAddress::HostAsURIString() const {
  if (!literal_ && !hostname_.empty())
    return hostname_;
  if (ip_.family() == AF_INET6)
    return "[" + ip_.ToString() + "]";
  return ip_.ToString();
}

std::string SocketAddress::HostAsSensitiveURIString() const {
  if (!literal_ && !hostname_.empty())
    return hostname_;
  if (ip_.family() == AF_INET6)
    return "[" + ip_.ToSensitiveString() + "]";
  return ip_.ToSensitiveString();
}

std::string SocketAddress::PortAsString() const {
  return std::to_string(port_);
}

std::string SocketAddress::ToString() const {
  return HostAsURIString() + ":" + PortAsString();
}

std::string SocketAddress::ToSensitiveString() const {
  return HostAsSensitiveURIString() + ":" + PortAsString();
}

bool SocketAddress::operator==(const SocketAddress& other) const {
  if (ip_ != other.ip_)
    return false;
  if ((IPIsAny(ip_) || IPIsUnspec(ip_)) && hostname_ != other.hostname_)
    return false;
  return port_ == other.port_;
}

bool SocketAddress::operator<(const SocketAddress& other) const {
  if (ip_ != other.ip_)
    return ip_ < other.ip_;
  if ((IPIsAny(ip_) || IPIsUnspec(ip_)) && hostname_ != other.hostname_)
    return hostname_ < other.hostname_;
  return port_ < other.port_;
}

size_t SocketAddress::ToSockAddrStorage(sockaddr_storage* saddr) const {
  memset(saddr, 0, sizeof(*saddr));
  saddr->ss_family = static_cast<sa_family_t>(ip_.family());
  if (ip_.family() == AF_INET) {
    sockaddr_in* in4 = reinterpret_cast<sockaddr_in*>(saddr);
    in4->sin_port = htons(port_);
    in4->sin_addr = ip_.ipv4_address();
    return sizeof(sockaddr_in);
  }
  if (ip_.family() == AF_INET6) {
    sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(saddr);
    in6->sin6_port = htons(port_);
    in6->sin6_addr = ip_.ipv6_address();
    in6->sin6_scope_id = static_cast<uint32_t>(scope_id_);
    return sizeof(sockaddr_in6);
  }
  return 0;
}

std::ostream& operator<<(std::ostream& os, const SocketAddress& addr) {
  return os << addr.ToString();
}

bool SocketAddressFromSockAddrStorage(const sockaddr_storage& saddr,
                                      SocketAddress* out) {
  if (out == nullptr)
    return false;
  if (saddr.ss_family == AF_INET) {
    const sockaddr_in* in4 = reinterpret_cast<const sockaddr_in*>(&saddr);
    *out = SocketAddress(IPAddress(in4->sin_addr), ntohs(in4->sin_port));
    return true;
  }
  if (saddr.ss_family == AF_INET6) {
    const sockaddr_in6* in6 = reinterpret_cast<const sockaddr_in6*>(&saddr);
    *out = SocketAddress(IPAddress(in6->sin6_addr), ntohs(in6->sin6_port));
    out->SetScopeID(static_cast<int>(in6->sin6_scope_id));
    return true;
  }
  return false;
}

SocketAddress EmptySocketAddressWithFamily(int family) {
  if (family == AF_INET || family == AF_INET6)
    return SocketAddress(GetAnyIP(family), 0);
  return SocketAddress();
}

}  // namespace rtc
