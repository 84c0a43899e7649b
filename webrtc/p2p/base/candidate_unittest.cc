/*
 * Checks the ids, the log text and the equivalence of candidates, and the mapping between protocol
 * names and values. One helper builds a filled-in candidate, and the tests change single fields of
 * it to see which ones matter.
 */
#include "webrtc/p2p/base/candidate.h"

#include <gtest/gtest.h>

#include "webrtc/p2p/base/protocoltype.h"

namespace cricket {
namespace {

// The fields get clearly different values, so that two swapped ones would show in the expected
// text. Each call draws a new id.
Candidate SrflxCandidate() {
  Candidate c(1, "udp", rtc::SocketAddress("203.0.113.7", 4000), 1686052607,
              "ufrag", "secretpwd", STUN_PORT_TYPE, 2, "abcd", 7, 50);
  c.set_related_address(rtc::SocketAddress("192.168.1.20", 5000));
  c.set_transport_name("audio");
  return c;
}

TEST(CandidateTest, NewCandidatesGetDistinctEightCharacterIds) {
  Candidate a;
  Candidate b = SrflxCandidate();
  EXPECT_EQ(8u, a.id().size());
  EXPECT_EQ(8u, b.id().size());
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(0, a.component());
  EXPECT_TRUE(a.address().IsNil());
}

TEST(CandidateTest, TextFormLeavesOutThePassword) {
  EXPECT_EQ(
      "Cand[audio:abcd:1:udp:1686052607:203.0.113.7:4000:stun:"
      "192.168.1.20:5000:ufrag::7:50:2]",
      SrflxCandidate().ToString(false));
}

// Masking replaces the last part of each IPv4 address and keeps the port.
TEST(CandidateTest, SensitiveTextFormMasksBothAddresses) {
  const std::string text = SrflxCandidate().ToString(true);
  EXPECT_EQ(
      "Cand[audio:abcd:1:udp:1686052607:203.0.113.x:4000:stun:"
      "192.168.1.x:5000:ufrag::7:50:2]",
      text);
  EXPECT_EQ(std::string::npos, text.find("secretpwd"));
}

TEST(CandidateTest, EquivalenceLeavesOutIdPriorityAndCost) {
  Candidate a = SrflxCandidate();
  Candidate b = SrflxCandidate();
  EXPECT_NE(a.id(), b.id());
  // None of these four fields takes part in the comparison.
  b.set_priority(1);
  b.set_network_cost(999);
  b.set_tcptype("so");
  b.set_transport_name("video");
  EXPECT_TRUE(a.IsEquivalent(b));
  b.set_password("other");
  EXPECT_FALSE(a.IsEquivalent(b));
  // Starting again from a copy of `a` undoes the password change, so only the field set next can
  // make the two differ.
  b = a;
  b.set_related_address(rtc::SocketAddress("192.168.1.20", 5001));
  EXPECT_FALSE(a.IsEquivalent(b));
  b = a;
  b.set_generation(3);
  EXPECT_FALSE(a.IsEquivalent(b));
}

TEST(ProtocolTypeTest, NamesMapBothWaysIgnoringCase) {
  struct Case {
    const char* text;
    bool known;
    ProtocolType proto;
  } cases[] = {{"udp", true, PROTO_UDP},       {"TCP", true, PROTO_TCP},
               {"SslTcp", true, PROTO_SSLTCP}, {"tls", true, PROTO_TLS},
               {"sctp", false, PROTO_UDP},     {"", false, PROTO_UDP}};
  for (const Case& c : cases) {
    // Preset to the value that the rows with unknown names expect to find afterwards.
    ProtocolType proto = PROTO_UDP;
    EXPECT_EQ(c.known, StringToProto(c.text, &proto)) << c.text;
    EXPECT_EQ(c.proto, proto) << c.text;
  }
  EXPECT_STREQ("ssltcp", ProtoToString(PROTO_SSLTCP));
  // A value without a name gives null, so callers have to check before they print it.
  EXPECT_EQ(nullptr, ProtoToString(static_cast<ProtocolType>(4)));
}

}  // namespace
}  // namespace cricket
