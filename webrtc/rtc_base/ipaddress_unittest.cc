/*
 * Exercises the address class and its free functions, mostly through tables of text forms with the
 * results expected for them. Parse turns the text into addresses, so nearly all the tests rest on
 * IPFromString, which has its own tests for accepted and refused input. PrintTo sits in the
 * namespace of IPAddress, outside the anonymous one, because gtest finds it by argument-dependent
 * lookup.
 */
#include "webrtc/rtc_base/ipaddress.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {

// Readable failure messages.
void PrintTo(const IPAddress& ip, std::ostream* os) {
  *os << (ip.family() == AF_UNSPEC ? "unspec" : ip.ToString());
}

namespace {

// The check is not fatal: on bad text the test is marked failed but runs on with the unspecified
// address.
IPAddress Parse(const std::string& text) {
  IPAddress ip;
  EXPECT_TRUE(IPFromString(text, &ip)) << text;
  return ip;
}

TEST(IPAddressTest, TextForms) {
  struct Case {
    const char* input;
    int family;
    const char* plain;
    const char* sensitive;
  };
  // The plain text is the shortened lowercase form whatever the input looked like, so
  // 2001:0DB8:0000:... comes back as 2001:db8::1. The sensitive text keeps three numbers of an
  // IPv4 address or three groups of an IPv6 one, with zero groups written out.
  const Case kCases[] = {
      {"192.168.1.23", AF_INET, "192.168.1.23", "192.168.1.x"},
      {"127.0.0.1", AF_INET, "127.0.0.1", "127.0.0.x"},
      {"0.0.0.0", AF_INET, "0.0.0.0", "0.0.0.x"},
      {"255.255.255.255", AF_INET, "255.255.255.255", "255.255.255.x"},
      {"2001:db8:85a3::8a2e:370:7334", AF_INET6, "2001:db8:85a3::8a2e:370:7334",
       "2001:db8:85a3:x:x:x:x:x"},
      {"2001:0DB8:0000:0000:0000:0000:0000:0001", AF_INET6, "2001:db8::1",
       "2001:db8:0:x:x:x:x:x"},
      {"::1", AF_INET6, "::1", "0:0:0:x:x:x:x:x"},
      {"::", AF_INET6, "::", "0:0:0:x:x:x:x:x"},
      {"fe80::abcd:ef01", AF_INET6, "fe80::abcd:ef01", "fe80:0:0:x:x:x:x:x"},
      {"::ffff:1.2.3.4", AF_INET6, "::ffff:1.2.3.4", "0:0:0:x:x:x:x:x"},
  };
  for (const Case& c : kCases) {
    IPAddress ip = Parse(c.input);
    EXPECT_EQ(c.family, ip.family()) << c.input;
    EXPECT_EQ(c.plain, ip.ToString()) << c.input;
    EXPECT_EQ(c.sensitive, ip.ToSensitiveString()) << c.input;
  }
  EXPECT_EQ("", IPAddress().ToString());
  EXPECT_EQ("", IPAddress().ToSensitiveString());
}

TEST(IPAddressTest, ParseFailuresLeaveTheUnspecifiedAddress) {
  // Covers too few and too many parts, numbers out of range, stray spaces, a zone suffix, a second
  // "::", and brackets or a port around an otherwise good address.
  const char* const kBad[] = {
      "",           "1.2.3",         "1.2.3.4.5",       "256.1.1.1",
      "1.2.3.-4",   " 1.2.3.4",      "1.2.3.4 ",        "01.2.3.4x",
      "fe80::1%eth0", "1::2::3",     "12345::",         ":::",
      "localhost",  "[::1]",         "1.2.3.4:80",      "::ffff:1.2.3.256",
  };
  for (const char* text : kBad) {
    // Starts from a valid address, so that the checks below prove the failed parse overwrote it.
    IPAddress ip = Parse("10.0.0.1");
    EXPECT_FALSE(IPFromString(text, &ip)) << text;
    EXPECT_EQ(AF_UNSPEC, ip.family()) << text;
    EXPECT_TRUE(IPIsUnspec(ip)) << text;
  }
  EXPECT_FALSE(IPFromString("1.2.3.4", nullptr));
}

TEST(IPAddressTest, HostOrderAndNetworkOrderAgree) {
  // The number reads from the left like the text: its top byte, 0x01, is the first part of
  // 1.2.3.4.
  IPAddress ip(0x01020304u);
  EXPECT_EQ("1.2.3.4", ip.ToString());
  EXPECT_EQ(0x01020304u, ip.ipv4_host_order());
  EXPECT_EQ(0u, Parse("::1").ipv4_host_order());
  // Goes through in_addr, which is in network order, and must come back unchanged.
  EXPECT_EQ(Parse("1.2.3.4"), IPAddress(Parse("1.2.3.4").ipv4_address()));
}

TEST(IPAddressTest, EqualityNeedsTheSameFamily) {
  EXPECT_EQ(IPAddress(), IPAddress());
  EXPECT_EQ(Parse("10.0.0.1"), Parse("10.0.0.1"));
  EXPECT_NE(Parse("10.0.0.1"), Parse("10.0.0.2"));
  // The IPv4-mapped form is another family, hence another address.
  EXPECT_NE(Parse("1.2.3.4"), Parse("::ffff:1.2.3.4"));
  // Both hold nothing but zero bytes, so the family alone tells them apart.
  EXPECT_NE(IPAddress(), Parse("0.0.0.0"));
}

TEST(IPAddressTest, SortsUnspecifiedThenIPv4NumericallyThenIPv6Bytewise) {
  std::vector<IPAddress> ips = {Parse("::2"),      Parse("10.0.0.1"),
                                IPAddress(),       Parse("9.255.255.255"),
                                Parse("fe80::1"),  Parse("128.0.0.1"),
                                Parse("::1")};
  std::sort(ips.begin(), ips.end());
  std::vector<std::string> texts;
  for (const IPAddress& ip : ips)
    texts.push_back(ip.family() == AF_UNSPEC ? "unspec" : ip.ToString());
  EXPECT_EQ((std::vector<std::string>{"unspec", "9.255.255.255", "10.0.0.1",
                                      "128.0.0.1", "::1", "::2", "fe80::1"}),
            texts);
}

TEST(IPAddressTest, Classification) {
  struct Case {
    const char* text;
    bool any;
    bool loopback;
    bool is_private;
    bool link_local;
    bool ula;
  };
  const Case kCases[] = {
      {"0.0.0.0", true, false, false, false, false},
      {"127.1.2.3", false, true, true, false, false},
      {"10.9.8.7", false, false, true, false, false},
      {"172.16.0.1", false, false, true, false, false},
      {"172.32.0.1", false, false, false, false, false},
      {"169.254.1.1", false, false, true, false, false},
      {"192.168.0.1", false, false, true, false, false},
      {"8.8.8.8", false, false, false, false, false},
      {"::", true, false, false, false, false},
      {"::ffff:0.0.0.0", true, false, false, false, false},
      {"::1", false, true, true, false, false},
      {"fe80::1", false, false, true, true, false},
      {"fd00::1", false, false, false, false, true},
      {"fc00::1", false, false, false, false, true},
      {"2001:db8::1", false, false, false, false, false},
  };
  for (const Case& c : kCases) {
    IPAddress ip = Parse(c.text);
    EXPECT_EQ(c.any, IPIsAny(ip)) << c.text;
    EXPECT_EQ(c.loopback, IPIsLoopback(ip)) << c.text;
    EXPECT_EQ(c.is_private, IPIsPrivate(ip)) << c.text;
    EXPECT_EQ(c.link_local, IPIsLinkLocalV6(ip)) << c.text;
    EXPECT_EQ(c.ula, IPIsULA(ip)) << c.text;
  }
  // The unspecified address is not the "any" address, though its bytes are also zero.
  EXPECT_FALSE(IPIsAny(IPAddress()));
  EXPECT_FALSE(IPIsLoopback(IPAddress()));
  // The last eight bytes are 02 11 22 ff fe 33 44 55: the 0x02 bit is set in the first of them,
  // and ff fe stands in the middle.
  EXPECT_TRUE(IPIsMacBased(Parse("fe80::211:22ff:fe33:4455")));
  EXPECT_FALSE(IPIsMacBased(Parse("fe80::1")));
}

TEST(IPAddressTest, Precedence) {
  struct Case {
    const char* text;
    int precedence;
  };
  const Case kCases[] = {
      {"10.0.0.1", 30},    {"::1", 60},         {"fd00::1", 50},
      {"::ffff:1.2.3.4", 30}, {"2002::1", 20},  {"2001::1", 10},
      {"::", 1},           {"::1.2.3.4", 1},    {"fec0::1", 1},
      {"3ffe::1", 1},      {"2001:db8::1", 40}, {"fe80::1", 40},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(c.precedence, IPAddressPrecedence(Parse(c.text))) << c.text;
  EXPECT_EQ(0, IPAddressPrecedence(IPAddress()));
}

TEST(IPAddressTest, TruncateAndCountMaskBits) {
  // A length beyond the address width returns the address unchanged, and a negative one gives the
  // unspecified address.
  EXPECT_EQ(Parse("10.1.2.3"), TruncateIP(Parse("10.1.2.3"), 33));
  EXPECT_EQ(Parse("0.0.0.0"), TruncateIP(Parse("10.1.2.3"), 0));
  EXPECT_EQ(Parse("10.1.0.0"), TruncateIP(Parse("10.1.2.3"), 16));
  // 25 bits keep the top bit of the last byte, so 255 becomes 128.
  EXPECT_EQ(Parse("10.1.2.128"), TruncateIP(Parse("10.1.2.255"), 25));
  EXPECT_TRUE(IPIsUnspec(TruncateIP(Parse("10.1.2.3"), -1)));
  EXPECT_EQ(Parse("2001:db8:1:2::"),
            TruncateIP(Parse("2001:db8:1:2:3:4:5:6"), 64));
  EXPECT_EQ(Parse("2001:db8:1:2:3:4:5:6"),
            TruncateIP(Parse("2001:db8:1:2:3:4:5:6"), 128));
  // The prefix ends inside a group: 24 bits keep 20 01 0d and clear b8.
  EXPECT_EQ(Parse("2001:d00::"), TruncateIP(Parse("2001:db8::1"), 24));
  EXPECT_EQ(Parse("::"), TruncateIP(Parse("2001:db8::1"), 0));
  EXPECT_TRUE(IPIsUnspec(TruncateIP(IPAddress(), 8)));

  struct Case {
    const char* mask;
    int bits;
  };
  const Case kMasks[] = {
      {"0.0.0.0", 0},          {"255.255.255.255", 32}, {"255.255.255.0", 24},
      {"255.255.240.0", 20},   {"255.0.255.0", 24},     {"::", 0},
      {"ffff:ffff:ffff:ffff::", 64}, {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 128},
      {"ffff:ffff:ff80::", 41},
  };
  for (const Case& c : kMasks)
    EXPECT_EQ(c.bits, CountIPMaskBits(Parse(c.mask))) << c.mask;
  EXPECT_EQ(0, CountIPMaskBits(IPAddress()));
}

TEST(IPAddressTest, AnyIPAndAddrInfo) {
  EXPECT_EQ(Parse("0.0.0.0"), GetAnyIP(AF_INET));
  EXPECT_EQ(Parse("::"), GetAnyIP(AF_INET6));
  EXPECT_TRUE(IPIsUnspec(GetAnyIP(AF_UNIX)));

  sockaddr_in6 sa6 = {};
  sa6.sin6_family = AF_INET6;
  sa6.sin6_addr = in6addr_loopback;
  addrinfo info = {};
  // The record points at sa6 and does not copy it, so changing the family in sa6 below changes
  // what IPFromAddrInfo sees.
  info.ai_addr = reinterpret_cast<sockaddr*>(&sa6);
  IPAddress ip;
  EXPECT_TRUE(IPFromAddrInfo(&info, &ip));
  EXPECT_EQ(Parse("::1"), ip);
  sa6.sin6_family = AF_UNIX;
  EXPECT_FALSE(IPFromAddrInfo(&info, &ip));
  info.ai_addr = nullptr;
  EXPECT_FALSE(IPFromAddrInfo(&info, &ip));
  EXPECT_FALSE(IPFromAddrInfo(nullptr, &ip));
}

TEST(InterfaceAddressTest, EqualityIncludesFlags) {
  InterfaceAddress a(Parse("fe80::1"), 1);
  InterfaceAddress b(Parse("fe80::1"), 2);
  EXPECT_NE(a, b);
  // Assignment carries the flags along with the address, which makes the two equal.
  b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(1, b.ipv6_flags());
}

}  // namespace
}  // namespace rtc
