/*
 * Keeps an address as a family and sixteen bytes in network order, and builds parsing, printing,
 * ordering, classification and prefix arithmetic on that pair. IPv4 ranges are tested on the
 * host-order number, where shifts pick out the leading bits; IPv6 ranges are tested on the bytes,
 * often through HasPrefix. TruncateIP and GetAnyIP return the unspecified address when they have
 * no answer, so callers can test the result with IPIsUnspec.
 */
#include "webrtc/rtc_base/ipaddress.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

namespace rtc {
namespace {

constexpr size_t kAddressTextSize = 46;  // INET6_ADDRSTRLEN

bool IsIPv4(const IPAddress& ip) { return ip.family() == AF_INET; }
bool IsIPv6(const IPAddress& ip) { return ip.family() == AF_INET6; }

// True when the first |bits| bits of |ip|'s bytes equal those of |prefix|.
bool HasPrefix(const IPAddress& ip, const uint8_t* prefix, int bits) {
  in6_addr addr = ip.ipv6_address();
  const uint8_t* bytes = addr.s6_addr;
  int whole = bits / 8;
  if (memcmp(bytes, prefix, whole) != 0)
    return false;
  int rest = bits % 8;
  // Must return here: when the prefix fills its array, prefix[whole] would lie past the end.
  if (rest == 0)
    return true;
  // The cast drops what was shifted above the low byte. For 10 bits, rest is 2 and the mask is
  // 0xC0, so the top two bits of the second byte count.
  uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
  return (bytes[whole] & mask) == (prefix[whole] & mask);
}

// The arrays hold whole bytes, and the length in bits is given at the call: kSiteLocalPrefix is
// compared over 10 of its 16 bits, kUlaPrefix over 7 of its 8.
const uint8_t kV4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
const uint8_t kZeroPrefix[12] = {0};
const uint8_t k6To4Prefix[2] = {0x20, 0x02};
const uint8_t kTeredoPrefix[4] = {0x20, 0x01, 0x00, 0x00};
const uint8_t kSiteLocalPrefix[2] = {0xFE, 0xC0};
const uint8_t k6BonePrefix[2] = {0x3F, 0xFE};
const uint8_t kUlaPrefix[1] = {0xFC};

bool IPIsV4Mapped(const IPAddress& ip) {
  return HasPrefix(ip, kV4MappedPrefix, 96);
}

}  // namespace

IPAddress::IPAddress() : family_(AF_UNSPEC) { memset(bytes_, 0, sizeof(bytes_)); }

// An in_addr is already in network order, so its bytes are copied as they are. The other twelve
// are zeroed because ipv6_address() copies all sixteen whatever the family.
IPAddress::IPAddress(const in_addr& ip4) : family_(AF_INET) {
  memset(bytes_, 0, sizeof(bytes_));
  memcpy(bytes_, &ip4, sizeof(ip4));
}

IPAddress::IPAddress(uint32_t ip_in_host_byte_order) : family_(AF_INET) {
  memset(bytes_, 0, sizeof(bytes_));
  // 0x01020304 is stored as the bytes 1, 2, 3, 4 on any host.
  uint32_t network = htonl(ip_in_host_byte_order);
  memcpy(bytes_, &network, sizeof(network));
}

IPAddress::IPAddress(const in6_addr& ip6) : family_(AF_INET6) {
  memcpy(bytes_, &ip6, sizeof(bytes_));
}

bool IPAddress::operator==(const IPAddress& other) const {
  if (family_ != other.family_)
    return false;
  switch (family_) {
    case AF_UNSPEC:
      return true;
    case AF_INET:
      return memcmp(bytes_, other.bytes_, 4) == 0;
    case AF_INET6:
      return memcmp(bytes_, other.bytes_, 16) == 0;
    default:
      return false;
  }
}

bool IPAddress::operator!=(const IPAddress& other) const {
  return !(*this == other);
}

bool IPAddress::operator<(const IPAddress& other) const {
  // Across families the bytes play no part; the family alone decides the order.
  if (family_ != other.family_) {
    if (family_ == AF_UNSPEC)
      return true;
    return family_ == AF_INET && other.family_ == AF_INET6;
  }
  switch (family_) {
    case AF_INET:
      return ipv4_host_order() < other.ipv4_host_order();
    case AF_INET6:
      return memcmp(bytes_, other.bytes_, 16) < 0;
    // Two unspecified addresses are equal, so neither is less, as std::sort requires.
    default:
      return false;
  }
}

in_addr IPAddress::ipv4_address() const {
  in_addr addr;
  memcpy(&addr, bytes_, sizeof(addr));
  return addr;
}

in6_addr IPAddress::ipv6_address() const {
  in6_addr addr;
  memcpy(&addr, bytes_, sizeof(addr));
  return addr;
}

uint32_t IPAddress::ipv4_host_order() const {
  if (family_ != AF_INET)
    return 0;
  uint32_t network;
  memcpy(&network, bytes_, sizeof(network));
  return ntohl(network);
}

std::string IPAddress::ToString() const {
  if (family_ != AF_INET && family_ != AF_INET6)
    return std::string();
  char text[kAddressTextSize];
  if (inet_ntop(family_, bytes_, text, sizeof(text)) == nullptr)
    return std::string();
  return text;
}

std::string IPAddress::ToSensitiveString() const {
  switch (family_) {
    case AF_INET: {
      std::string text = ToString();
      size_t last_dot = text.rfind('.');
      if (last_dot == std::string::npos)
        return std::string();
      return text.substr(0, last_dot) + ".x";
    }
    case AF_INET6: {
      char text[kAddressTextSize];
      // Each group joins two bytes, high byte first: 0x0D and 0xB8 print as db8. Zero groups are
      // written out rather than shortened to "::", so ::1 gives 0:0:0:x:x:x:x:x.
      snprintf(text, sizeof(text), "%x:%x:%x:x:x:x:x:x",
               (bytes_[0] << 8) + bytes_[1], (bytes_[2] << 8) + bytes_[3],
               (bytes_[4] << 8) + bytes_[5]);
      return text;
    }
    default:
      return std::string();
  }
}

bool InterfaceAddress::operator==(const InterfaceAddress& other) const {
  // The cast selects the base class comparison; without it this operator would call itself without
  // end.
  return ipv6_flags_ == other.ipv6_flags_ &&
         static_cast<const IPAddress&>(*this) == other;
}

bool IPFromString(const std::string& str, IPAddress* out) {
  if (out == nullptr)
    return false;
  in_addr addr4;
  in6_addr addr6;
  // inet_pton returns 1 for text that is valid as a whole. The IPv4 form is tried first, and the
  // two syntaxes do not overlap.
  if (inet_pton(AF_INET, str.c_str(), &addr4) == 1) {
    *out = IPAddress(addr4);
  } else if (inet_pton(AF_INET6, str.c_str(), &addr6) == 1) {
    *out = IPAddress(addr6);
  } else {
    *out = IPAddress();
    return false;
  }
  return true;
}

// Unlike IPFromString, a false return leaves |out| as it was.
bool IPFromAddrInfo(const struct addrinfo* info, IPAddress* out) {
  if (info == nullptr || info->ai_addr == nullptr || out == nullptr)
    return false;
  if (info->ai_addr->sa_family == AF_INET) {
    *out = IPAddress(reinterpret_cast<sockaddr_in*>(info->ai_addr)->sin_addr);
    return true;
  }
  if (info->ai_addr->sa_family == AF_INET6) {
    *out =
        IPAddress(reinterpret_cast<sockaddr_in6*>(info->ai_addr)->sin6_addr);
    return true;
  }
  return false;
}

IPAddress GetAnyIP(int family) {
  if (family == AF_INET)
    return IPAddress(static_cast<uint32_t>(INADDR_ANY));
  if (family == AF_INET6)
    return IPAddress(in6addr_any);
  return IPAddress();
}

bool IPIsUnspec(const IPAddress& ip) { return ip.family() == AF_UNSPEC; }

bool IPIsAny(const IPAddress& ip) {
  if (IsIPv4(ip))
    return ip.ipv4_host_order() == 0;
  if (IsIPv6(ip)) {
    static const uint8_t kMappedAny[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    return ip == IPAddress(in6addr_any) || HasPrefix(ip, kMappedAny, 128);
  }
  return false;
}

bool IPIsLoopback(const IPAddress& ip) {
  if (IsIPv4(ip))
    return (ip.ipv4_host_order() >> 24) == 127;
  if (IsIPv6(ip))
    return ip == IPAddress(in6addr_loopback);
  return false;
}

bool IPIsPrivate(const IPAddress& ip) {
  if (IsIPv4(ip)) {
    uint32_t v = ip.ipv4_host_order();
    return (v >> 24) == 10 || (v >> 24) == 127 || (v >> 20) == 0xAC1 ||
           (v >> 16) == 0xA9FE || (v >> 16) == 0xC0A8;
  }
  if (IsIPv6(ip))
    return IPIsLinkLocalV6(ip) || IPIsLoopback(ip);
  return false;
}

bool IPIsLinkLocalV6(const IPAddress& ip) {
  in6_addr addr = ip.ipv6_address();
  return addr.s6_addr[0] == 0xFE && addr.s6_addr[1] == 0x80;
}

bool IPIsMacBased(const IPAddress& ip) {
  in6_addr addr = ip.ipv6_address();
  // An interface identifier made from a MAC address has FF FE inserted in its middle, at bytes 11
  // and 12, and the 0x02 bit of its first byte inverted.
  return (addr.s6_addr[8] & 0x02) != 0 && addr.s6_addr[11] == 0xFF &&
         addr.s6_addr[12] == 0xFE;
}

bool IPIsULA(const IPAddress& ip) {
  in6_addr addr = ip.ipv6_address();
  // The mask ignores the lowest bit, so both fc and fd as first byte match.
  return (addr.s6_addr[0] & 0xFE) == 0xFC;
}

int IPAddressPrecedence(const IPAddress& ip) {
  if (IsIPv4(ip))
    return 30;
  if (!IsIPv6(ip))
    return 0;
  // Must come before the kZeroPrefix test, which ::1 also matches and which would rank it 1
  // instead of 60.
  if (IPIsLoopback(ip))
    return 60;
  if (HasPrefix(ip, kUlaPrefix, 7))
    return 50;
  if (IPIsV4Mapped(ip))
    return 30;
  if (HasPrefix(ip, k6To4Prefix, 16))
    return 20;
  if (HasPrefix(ip, kTeredoPrefix, 32))
    return 10;
  if (HasPrefix(ip, kZeroPrefix, 96) || HasPrefix(ip, kSiteLocalPrefix, 10) ||
      HasPrefix(ip, k6BonePrefix, 16))
    return 1;
  return 40;
}

IPAddress TruncateIP(const IPAddress& ip, int length) {
  if (length < 0)
    return IPAddress();
  if (IsIPv4(ip)) {
    if (length >= 32)
      return ip;
    // Handled apart because shifting a 32-bit value by 32 is undefined.
    if (length == 0)
      return IPAddress(static_cast<uint32_t>(INADDR_ANY));
    uint32_t mask = 0xFFFFFFFFu << (32 - length);
    return IPAddress(ip.ipv4_host_order() & mask);
  }
  if (IsIPv6(ip)) {
    if (length >= 128)
      return ip;
    if (length == 0)
      return IPAddress(in6addr_any);
    in6_addr addr = ip.ipv6_address();
    uint32_t words[4];
    memcpy(words, &addr, sizeof(words));
    // The word in which the prefix ends; a length below 128 keeps it at 3 or less. Length 24 gives
    // word 0 with 24 bits kept, turning 2001:db8::1 into 2001:d00::. Length 64 gives word 2 with
    // none kept, so that word is cleared whole.
    int boundary = length / 32;
    int keep = length % 32;
    uint32_t mask = keep == 0 ? 0 : 0xFFFFFFFFu << (32 - keep);
    words[boundary] = htonl(ntohl(words[boundary]) & mask);
    for (int i = boundary + 1; i < 4; ++i)
      words[i] = 0;
    memcpy(&addr, words, sizeof(words));
    return IPAddress(addr);
  }
  return IPAddress();
}

int CountIPMaskBits(const IPAddress& mask) {
  uint32_t word;
  int count = 0;
  if (IsIPv4(mask)) {
    word = mask.ipv4_host_order();
  } else if (IsIPv6(mask)) {
    in6_addr addr = mask.ipv6_address();
    uint32_t words[4];
    memcpy(words, &addr, sizeof(words));
    int i = 0;
    // Skips the full words; the first one that is not full decides the result, and later words are
    // not read.
    while (i < 4 && ntohl(words[i]) == 0xFFFFFFFFu)
      ++i;
    if (i == 4)
      return 128;
    count = 32 * i;
    word = ntohl(words[i]);
  } else {
    return 0;
  }
  // Needed before the count below, as __builtin_ctz is undefined for 0.
  if (word == 0)
    return count;
  return count + 32 - __builtin_ctz(word);
}

}  // namespace rtc
