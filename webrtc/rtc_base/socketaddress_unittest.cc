#include "webrtc/rtc_base/socketaddress.h"

#include <arpa/inet.h>

#include <sstream>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(SocketAddressTest, TextForms) {
  struct Case {
    SocketAddress address;
    const char* plain;
    const char* sensitive;
  };
  const Case kCases[] = {
      {SocketAddress("10.1.2.3", 443), "10.1.2.3:443", "10.1.2.x:443"},
      {SocketAddress("::1", 5000), "[::1]:5000", "[0:0:0:x:x:x:x:x]:5000"},
      {SocketAddress("2001:db8:85a3::1", 1), "[2001:db8:85a3::1]:1",
       "[2001:db8:85a3:x:x:x:x:x]:1"},
      {SocketAddress(0x7F000001u, 80), "127.0.0.1:80", "127.0.0.x:80"},
      // Host names are never masked.
      {SocketAddress("media.example.org", 3478), "media.example.org:3478",
       "media.example.org:3478"},
      {SocketAddress(), ":0", ":0"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.plain, c.address.ToString());
    EXPECT_EQ(c.sensitive, c.address.ToSensitiveString());
    std::ostringstream os;
    os << c.address;
    EXPECT_EQ(c.plain, os.str());
  }
}

TEST(SocketAddressTest, LiteralAndUnresolvedHosts) {
  SocketAddress literal("127.0.0.1", 9);
  EXPECT_FALSE(literal.IsUnresolvedIP());
  EXPECT_TRUE(literal.IsLoopbackIP());
  EXPECT_EQ(0x7F000001u, literal.ip());
  EXPECT_EQ("127.0.0.1", literal.hostname());

  SocketAddress named("localhost", 9);
  EXPECT_TRUE(named.IsUnresolvedIP());
  EXPECT_TRUE(IPIsUnspec(named.ipaddr()));
  // Unspecified is not an any-address, so the host text does not count.
  EXPECT_FALSE(named.IsLoopbackIP());
  EXPECT_TRUE(named.IsComplete());

  SocketAddress resolved = named;
  resolved.SetResolvedIP(0x7F000001u);
  EXPECT_EQ("localhost", resolved.hostname());
  EXPECT_FALSE(resolved.IsUnresolvedIP());
  EXPECT_EQ("localhost:9", resolved.ToString());
  EXPECT_NE(named, resolved);  // The IPs differ.

  // Any-address with the host text "localhost" is loopback.
  SocketAddress any_localhost(GetAnyIP(AF_INET), 9);
  EXPECT_FALSE(any_localhost.IsLoopbackIP());
  any_localhost.SetIP("localhost");
  any_localhost.SetResolvedIP(GetAnyIP(AF_INET));
  EXPECT_TRUE(any_localhost.IsLoopbackIP());

  SocketAddress ip_only("10.0.0.1", 1);
  ip_only.SetIP(IPAddress(0x0A000002u));
  EXPECT_EQ("", ip_only.hostname());
}

TEST(SocketAddressTest, PortKeepsLow16Bits) {
  SocketAddress address("1.2.3.4", 0);
  address.SetPort(70000);
  EXPECT_EQ(4464, address.port());
  EXPECT_EQ("4464", address.PortAsString());
  EXPECT_EQ(65535, SocketAddress("1.2.3.4", -1).port());
}

TEST(SocketAddressTest, NilAndComplete) {
  SocketAddress nil;
  EXPECT_TRUE(nil.IsNil());
  EXPECT_FALSE(nil.IsComplete());
  EXPECT_FALSE(SocketAddress("1.2.3.4", 0).IsComplete());
  EXPECT_FALSE(SocketAddress("0.0.0.0", 5).IsComplete());
  EXPECT_TRUE(SocketAddress("1.2.3.4", 5).IsComplete());
  EXPECT_TRUE(SocketAddress("0.0.0.0", 5).IsAnyIP());
  EXPECT_TRUE(SocketAddress("192.168.7.7", 5).IsPrivateIP());
  SocketAddress cleared("name", 5);
  cleared.Clear();
  EXPECT_TRUE(cleared.IsNil());
}

TEST(SocketAddressTest, EqualityAndOrder) {
  // Resolved addresses compare by IP and port, whatever their host texts.
  SocketAddress a("10.0.0.1", 5);
  SocketAddress b(IPAddress(0x0A000001u), 5);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, SocketAddress("10.0.0.1", 6));
  // Unresolved ones compare by host text too.
  EXPECT_NE(SocketAddress("alpha", 5), SocketAddress("beta", 5));
  EXPECT_EQ(SocketAddress("alpha", 5), SocketAddress("alpha", 5));

  EXPECT_LT(SocketAddress("alpha", 9), SocketAddress("beta", 1));
  EXPECT_LT(SocketAddress("beta", 9), SocketAddress("10.0.0.1", 1));
  EXPECT_LT(SocketAddress("10.0.0.1", 1), SocketAddress("10.0.0.1", 2));
  EXPECT_LT(SocketAddress("10.0.0.2", 1), SocketAddress("::1", 1));
  EXPECT_FALSE(SocketAddress("10.0.0.1", 1) < SocketAddress("10.0.0.1", 1));
}

TEST(SocketAddressTest, SockAddrStorageRoundTrip) {
  sockaddr_storage storage;
  SocketAddress v4("127.0.0.1", 4321);
  ASSERT_EQ(sizeof(sockaddr_in), v4.ToSockAddrStorage(&storage));
  const sockaddr_in* in4 = reinterpret_cast<const sockaddr_in*>(&storage);
  EXPECT_EQ(AF_INET, in4->sin_family);
  EXPECT_EQ(htons(4321), in4->sin_port);
  EXPECT_EQ(htonl(0x7F000001u), in4->sin_addr.s_addr);
  SocketAddress back;
  ASSERT_TRUE(SocketAddressFromSockAddrStorage(storage, &back));
  EXPECT_EQ(v4, back);
  EXPECT_EQ("", back.hostname());

  SocketAddress v6("::1", 1234);
  v6.SetScopeID(3);
  ASSERT_EQ(sizeof(sockaddr_in6), v6.ToSockAddrStorage(&storage));
  EXPECT_EQ(3u, reinterpret_cast<sockaddr_in6*>(&storage)->sin6_scope_id);
  ASSERT_TRUE(SocketAddressFromSockAddrStorage(storage, &back));
  EXPECT_EQ(v6, back);
  EXPECT_EQ(3, back.scope_id());

  EXPECT_EQ(0u, SocketAddress().ToSockAddrStorage(&storage));
  storage.ss_family = AF_UNIX;
  SocketAddress untouched("9.9.9.9", 9);
  EXPECT_FALSE(SocketAddressFromSockAddrStorage(storage, &untouched));
  EXPECT_EQ(SocketAddress("9.9.9.9", 9), untouched);
  EXPECT_FALSE(SocketAddressFromSockAddrStorage(storage, nullptr));
}

TEST(SocketAddressTest, EmptyAddressWithFamily) {
  EXPECT_EQ("0.0.0.0:0", EmptySocketAddressWithFamily(AF_INET).ToString());
  EXPECT_EQ("[::]:0", EmptySocketAddressWithFamily(AF_INET6).ToString());
  EXPECT_TRUE(EmptySocketAddressWithFamily(AF_UNIX).IsNil());
}

}  // namespace
}  // namespace rtc
