#ifndef WEBRTC_RTC_BASE_IPADDRESS_H_
#define WEBRTC_RTC_BASE_IPADDRESS_H_

#include <netdb.h>
#include <netinet/in.h>
#include <stdint.h>
#include <sys/socket.h>

#include <string>

namespace rtc {

// An IPv4 or IPv6 address, or the unspecified address (AF_UNSPEC). The bytes
// are kept in network order; an IPv4 address fills the first four of them.
class IPAddress {
 public:
  IPAddress();
  explicit IPAddress(const in_addr& ip4);
  explicit IPAddress(uint32_t ip_in_host_byte_order);
  explicit IPAddress(const in6_addr& ip6);
  IPAddress(const IPAddress& other) = default;
  IPAddress& operator=(const IPAddress& other) = default;
  virtual ~IPAddress() = default;

  bool operator==(const IPAddress& other) const;
  bool operator!=(const IPAddress& other) const;
  // Unspecified < IPv4 (numeric) < IPv6 (bytewise).
  bool operator<(const IPAddress& other) const;

  int family() const { return family_; }
  in_addr ipv4_address() const;
  in6_addr ipv6_address() const;
  // The IPv4 address in host order; 0 for any other family.
  uint32_t ipv4_host_order() const;

  // The inet_ntop text; empty for the unspecified address.
  std::string ToString() const;
  // The log-safe text: "192.168.1.x", "2001:db8:85a3:x:x:x:x:x".
  std::string ToSensitiveString() const;

 private:
  int family_;
  uint8_t bytes_[16];
};

// An address of a local interface with its IPv6 flags (0 for IPv4).
class InterfaceAddress : public IPAddress {
 public:
  InterfaceAddress() : ipv6_flags_(0) {}
  explicit InterfaceAddress(const IPAddress& ip)
      : IPAddress(ip), ipv6_flags_(0) {}
  InterfaceAddress(const IPAddress& ip, int ipv6_flags)
      : IPAddress(ip), ipv6_flags_(ipv6_flags) {}
  InterfaceAddress(const InterfaceAddress& other) = default;
  InterfaceAddress& operator=(const InterfaceAddress& other) = default;

  bool operator==(const InterfaceAddress& other) const;
  bool operator!=(const InterfaceAddress& other) const {
    return !(*this == other);
  }

  int ipv6_flags() const { return ipv6_flags_; }

 private:
  int ipv6_flags_;
};

// Parses dotted IPv4 or IPv6 text (no zone suffix). On failure |out| becomes
// the unspecified address and false is returned.
bool IPFromString(const std::string& str, IPAddress* out);
// Takes the IPv4 or IPv6 address of a getaddrinfo record.
bool IPFromAddrInfo(const struct addrinfo* info, IPAddress* out);
// 0.0.0.0 or ::; the unspecified address for any other family.
IPAddress GetAnyIP(int family);

bool IPIsUnspec(const IPAddress& ip);
bool IPIsAny(const IPAddress& ip);
bool IPIsLoopback(const IPAddress& ip);
bool IPIsPrivate(const IPAddress& ip);
bool IPIsLinkLocalV6(const IPAddress& ip);
bool IPIsMacBased(const IPAddress& ip);
bool IPIsULA(const IPAddress& ip);

// The preference rank used when sorting networks; higher is better.
int IPAddressPrecedence(const IPAddress& ip);
// The address with every bit after the first |length| cleared.
IPAddress TruncateIP(const IPAddress& ip, int length);
// The prefix length a netmask stands for.
int CountIPMaskBits(const IPAddress& mask);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_IPADDRESS_H_
