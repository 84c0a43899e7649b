/*
 * Checks the candidate writer, the reader and the choice of default destination against literal
 * SDP text and addresses. The tests change single fields of one host candidate or go through a
 * table of cases. The reader gets handwritten lines, both accepted and refused, and a refusal has
 * to give its exact reason and leave the caller's candidate alone.
 */
#include "webrtc/pc/sdpcandidate.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// The username is empty and the password is a word that can be searched for in the output. Network
// id 1 is written, while network cost 0 is left out.
cricket::Candidate Host() {
  return cricket::Candidate(1, "udp", rtc::SocketAddress("192.168.1.2", 54400),
                            100, "", "secret", cricket::LOCAL_PORT_TYPE, 0,
                            "1", 1, 0);
}

TEST(SdpCandidateTest, WritesBothForms) {
  cricket::Candidate host = Host();
  cricket::Candidate srflx = Host();
  srflx.set_type(cricket::STUN_PORT_TYPE);
  srflx.set_address(rtc::SocketAddress("203.0.113.5", 3000));
  srflx.set_related_address(rtc::SocketAddress("192.168.1.2", 54400));
  srflx.set_network_cost(50);
  cricket::Candidate tcp = Host();
  tcp.set_protocol("tcp");
  tcp.set_tcptype("passive");
  // The tcptype must vanish on udp, so the line expected for this candidate equals that of the
  // plain host.
  cricket::Candidate udp_with_tcptype = Host();
  udp_with_tcptype.set_tcptype("active");
  // This type has no SDP name, so five candidates give four lines.
  cricket::Candidate unnamed_type = Host();
  unnamed_type.set_type("other");

  std::string lines;
  WriteCandidateLines({host, srflx, tcp, udp_with_tcptype, unnamed_type}, false,
                      &lines);
  EXPECT_EQ(
      "a=candidate:1 1 udp 100 192.168.1.2 54400 typ host generation 0 "
      "network-id 1\r\n"
      "a=candidate:1 1 udp 100 203.0.113.5 3000 typ srflx raddr 192.168.1.2 "
      "rport 54400 generation 0 network-id 1 network-cost 50\r\n"
      "a=candidate:1 1 tcp 100 192.168.1.2 54400 typ host tcptype passive "
      "generation 0 network-id 1\r\n"
      "a=candidate:1 1 udp 100 192.168.1.2 54400 typ host generation 0 "
      "network-id 1\r\n",
      lines);

  // With a username set, the standalone form shows the place of "ufrag" between generation and
  // network id.
  host.set_username("abcd");
  EXPECT_EQ(
      "candidate:1 1 udp 100 192.168.1.2 54400 typ host generation 0 ufrag "
      "abcd network-id 1",
      CandidateToSdpText(host));
  EXPECT_EQ("", CandidateToSdpText(unnamed_type));
  EXPECT_EQ(std::string::npos, lines.find("secret"));
}

TEST(SdpCandidateTest, ReadsWhatItWrites) {
  // One line covers an upper-case protocol, a cost above the limit, which is read as 999, and the
  // unknown pair "foo bar", which is skipped.
  const std::string line =
      "a=candidate:a1 2 UDP 2130706431 203.0.113.5 3000 typ srflx raddr "
      "10.0.0.1 rport 5000 generation 2 ufrag uf pwd pw network-id 3 "
      "network-cost 5000 foo bar";
  cricket::Candidate c;
  ASSERT_TRUE(ReadCandidateLine(line, &c, nullptr));
  EXPECT_EQ("a1", c.foundation());
  EXPECT_EQ(2, c.component());
  EXPECT_EQ("udp", c.protocol());
  EXPECT_EQ(2130706431u, c.priority());
  EXPECT_EQ(rtc::SocketAddress("203.0.113.5", 3000), c.address());
  EXPECT_EQ(cricket::STUN_PORT_TYPE, c.type());
  EXPECT_EQ(rtc::SocketAddress("10.0.0.1", 5000), c.related_address());
  EXPECT_EQ(2u, c.generation());
  EXPECT_EQ("uf", c.username());
  EXPECT_EQ("pw", c.password());
  EXPECT_EQ(3, c.network_id());
  EXPECT_EQ(999, c.network_cost());
  EXPECT_EQ(8u, c.id().size());

  cricket::Candidate tcp;
  // "generation" is the last word and has no value, so the default 0 stays.
  ASSERT_TRUE(ReadCandidateLine(
      "candidate:1 1 tcp 1 10.0.0.1 9 typ host tcptype active generation",
      &tcp, nullptr));
  EXPECT_EQ("active", tcp.tcptype());
  EXPECT_EQ(0u, tcp.generation());
  EXPECT_TRUE(tcp.related_address().IsNil());

  cricket::Candidate rport_first;
  // The reader looks for raddr before rport. In this order the port is kept and raddr is skipped
  // as an unknown pair, which leaves a port without an IP.
  ASSERT_TRUE(ReadCandidateLine(
      "candidate:1 1 udp 1 10.0.0.1 9 typ relay rport 7 raddr 10.0.0.2",
      &rport_first, nullptr));
  EXPECT_EQ(7, rport_first.related_address().port());
  EXPECT_EQ(AF_UNSPEC, rport_first.related_address().ipaddr().family());
}

TEST(SdpCandidateTest, RefusalsKeepTheCandidateAndGiveTheirReason) {
  const std::string head = "candidate:1 1 udp 1 10.0.0.1 ";
  // The same number can fail for different reasons. As a port, 70000 is read and then found out of
  // range; as a network id it does not fit the 16-bit number.
  struct Case {
    std::string line;
    std::string description;
  } cases[] = {
      {"a=cand:1 1 udp 1 10.0.0.1 9 typ host", "Expect line: a=candidate"},
      {head + "9 type host", "Expects at least 8 fields."},
      {"candidate:1 1 udp 1 10.0.0.1 9 typ", "Expects at least 8 fields."},
      {"candidate:1 x udp 1 10.0.0.1 9 typ host", "Invalid value: x."},
      {"candidate:1 1 udp -1 10.0.0.1 9 typ host", "Invalid value: -1."},
      {"candidate:1 1 tls 1 10.0.0.1 9 typ host", "Unsupported transport type."},
      {"candidate:1 1 sctp 1 10.0.0.1 9 typ host",
       "Unsupported transport type."},
      {head + "70000 typ host", "Invalid port number."},
      {head + "9 typ Host", "Unsupported candidate type."},
      {head + "9 typ srflx raddr 10.0.0.2 rport -1", "Invalid port number."},
      {head + "9 typ host tcptype active", "Invalid non-TCP candidate"},
      {"candidate:1 1 tcp 1 10.0.0.1 9 typ host tcptype both",
       "Invalid TCP candidate type."},
      {head + "9 typ host generation x", "Invalid value: x."},
      {head + "9 typ host network-id 70000", "Invalid value: 70000."},
  };
  for (const Case& c : cases) {
    cricket::Candidate candidate = Host();
    // The reader passes no id when it builds a candidate, so an unchanged id shows that this
    // object was not replaced.
    const std::string id = candidate.id();
    SdpParseError error;
    EXPECT_FALSE(ReadCandidateLine(c.line, &candidate, &error)) << c.line;
    EXPECT_EQ(c.description, error.description) << c.line;
    EXPECT_EQ(c.line.compare(0, 2, "a=") == 0 ? c.line.substr(2) : c.line,
              error.line);
    EXPECT_EQ(id, candidate.id());
  }
}

TEST(SdpCandidateTest, DefaultDestinationPrefersRelayThenSrflxThenHost) {
  // The component stays 1 from Host(), the one asked for below, so protocol, type and address
  // family decide.
  auto make = [](const char* ip, const char* type, const char* protocol) {
    cricket::Candidate c = Host();
    c.set_address(rtc::SocketAddress(ip, 1000));
    c.set_type(type);
    c.set_protocol(protocol);
    return c;
  };
  // In the second case the IPv6 relay cannot replace the IPv4 host, but the later IPv4 relay can,
  // as 3 is above 1. In the third an IPv4 host replaces an IPv6 relay. Two equal hosts leave the
  // first, and a tcp relay is passed over.
  struct Case {
    std::vector<cricket::Candidate> candidates;
    std::string ip;
    std::string addr_type;
  } cases[] = {
      {{}, "0.0.0.0", "IP4"},
      {{make("10.0.0.1", "local", "udp"), make("2001:db8::1", "relay", "udp"),
        make("10.0.0.3", "relay", "udp")},
       "10.0.0.3", "IP4"},
      {{make("2001:db8::1", "relay", "udp"), make("10.0.0.1", "local", "udp")},
       "10.0.0.1", "IP4"},
      {{make("10.0.0.1", "local", "udp"), make("10.0.0.2", "local", "udp")},
       "10.0.0.1", "IP4"},
      {{make("10.0.0.1", "relay", "tcp")}, "0.0.0.0", "IP4"},
      {{make("2001:db8::1", "stun", "udp")}, "2001:db8::1", "IP6"},
  };
  for (const Case& c : cases) {
    const DefaultDestination d = PickDefaultDestination(c.candidates, 1);
    EXPECT_EQ(c.ip, d.ip);
    EXPECT_EQ(c.addr_type, d.addr_type);
  }
}

}  // namespace
}  // namespace webrtc
