/*
 * Checks how server URLs become STUN addresses and TURN entries, and which error and log line a
 * refused one gives. A table covers the URL forms one at a time, with expectations built by Stun,
 * Turn and Refused. Further tests cover masked log text, credentials, the hostname field, and
 * order across several servers. Each parse is judged by its return value and both output lists,
 * and by a log sink where the wording matters.
 */
#include "webrtc/pc/iceserverparsing.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

// Puts the URL in |urls|, so |uri| stays unset. The default credentials let a TURN URL pass unless
// a test empties them.
IceServer Server(const std::string& url,
                 const std::string& username = "user",
                 const std::string& password = "pass",
                 const std::string& hostname = "") {
  IceServer server;
  server.urls = {url};
  server.username = username;
  server.password = password;
  server.hostname = hostname;
  return server;
}

// Selects which output must have the entry, or that both must stay empty.
enum Kind { kStun, kTurn, kError };
struct UrlCase {
  std::string url;
  Kind kind;
  std::string host;  // stun/turn: the address's host text
  int port;
  cricket::ProtocolType proto;  // turn only
  // "user" comes from the server entry; any other name comes from the URL.
  std::string username;         // turn only
  // The table holds errors of form only; credential errors have their own test.
  RTCErrorType error;
  std::string log;  // error: the one line that must be logged
};
// The protocol and user name are fillers, which the STUN branch of the loop does not compare.
UrlCase Stun(const std::string& url, const std::string& host, int port) {
  return {url, kStun, host, port, cricket::PROTO_UDP, "", RTCErrorType::NONE, ""};
}
UrlCase Turn(const std::string& url,
             const std::string& host,
             int port,
             cricket::ProtocolType proto,
             const std::string& username = "user") {
  return {url, kTurn, host, port, proto, username, RTCErrorType::NONE, ""};
}
// The log text must match a whole line, so it includes the quoted URL where the parser quotes one.
UrlCase Refused(const std::string& url, const std::string& log) {
  return {url, kError, "", 0, cricket::PROTO_UDP, "", RTCErrorType::SYNTAX_ERROR, log};
}

TEST(IceServerParsingTest, UrlTable) {
  const UrlCase cases[] = {
      // Examples of the stun and turn URI schemes (RFC 7064, RFC 7065). The
      // secure forms differ from the RFCs on purpose: stuns keeps 3478 and
      // turns always means TLS on 5349.
      Stun("stun:example.org", "example.org", 3478),
      Stun("stuns:example.org", "example.org", 3478),
      Stun("stun:example.org:8000", "example.org", 8000),
      Turn("turn:example.org", "example.org", 3478, cricket::PROTO_UDP),
      Turn("turns:example.org", "example.org", 5349, cricket::PROTO_TLS),
      Turn("turn:example.org:8000", "example.org", 8000, cricket::PROTO_UDP),
      Turn("turn:example.org?transport=udp", "example.org", 3478, cricket::PROTO_UDP),
      Turn("turn:example.org?transport=tcp", "example.org", 3478, cricket::PROTO_TCP),
      Turn("turns:example.org?transport=tcp", "example.org", 5349, cricket::PROTO_TLS),
      // The accepted forms.
      Turn("turn:192.0.2.10", "192.0.2.10", 3478, cricket::PROTO_UDP),
      Turn("turns:192.0.2.10?transport=udp", "192.0.2.10", 5349, cricket::PROTO_TLS),
      Turn("turn:guest@192.0.2.10:3479?transport=tcp", "192.0.2.10", 3479, cricket::PROTO_TCP,
           "guest"),
      Turn("turn:a%40b+c@192.0.2.10", "192.0.2.10", 3478, cricket::PROTO_UDP, "a@b c"),
      Turn("turn:192.0.2.10?transport=TCP", "192.0.2.10", 3478, cricket::PROTO_TCP),
      Stun("stun:guest@192.0.2.10", "192.0.2.10", 3478),
      Stun("stun:[2001:db8::1]:19302", "2001:db8::1", 19302),
      Stun("stun:[2001:db8::1]", "2001:db8::1", 3478),
      Stun("stun:192.0.2.10?a?b", "192.0.2.10", 3478),
      // Text after the bracket that has no ":" names no port.
      Stun("stun:[2001:db8::1]x3478", "2001:db8::1", 3478),
      Stun("stun:192.0.2.10:65535", "192.0.2.10", 65535),
      // Refusals and their lines.
      Refused("stun:192.0.2.10?transport=tls", "Transport parameter should always be udp or tcp."),
      Refused("turn:192.0.2.10?transport=ssltcp",
              "Transport parameter should always be udp or tcp."),
      Refused("turn:192.0.2.10?transport=", "Transport parameter should always be udp or tcp."),
      Refused("turn:192.0.2.10?transport", "Transport parameter missing value."),
      Refused("turn:192.0.2.10?proto=udp", "Invalid transport parameter key."),
      Refused("STUN:192.0.2.10", "Invalid transport parameter in ICE URI: STUN:192.0.2.10"),
      Refused("stun192.0.2.10", "Missing ':' in ICE URI: stun192.0.2.10"),
      Refused("stun:", "Empty hostname in ICE URI: stun:"),
      Refused("turn:192.0.2.10:0", "Invalid port: 0"),
      Refused("turn:192.0.2.10:65536", "Invalid port: 65536"),
      Refused("turn:192.0.2.10:", "Invalid hostname format: turn:192.0.2.10:"),
      Refused("turn:192.0.2.10:3x", "Invalid hostname format: turn:192.0.2.10:3x"),
      Refused("turn:192.0.2.10:99999999999",
              "Invalid hostname format: turn:192.0.2.10:99999999999"),
      Refused("stun:[2001:db8::1", "Invalid hostname format: stun:[2001:db8::1"),
      Refused("stun:[]:3478", "Invalid hostname format: stun:[]:3478"),
      Refused("stun:[2001:db8::1]:", "Invalid hostname format: stun:[2001:db8::1]:"),
      Refused("stun::3478", "Invalid hostname format: stun::3478"),
      Refused("turn:@192.0.2.10", "Invalid user@hostname format: ***@192.0.2.10"),
      Refused("turn:a@b@192.0.2.10", "Invalid user@hostname format: ***@192.0.2.10"),
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    // A new sink and new lists for each row keep one URL's results out of the next row's counts.
    kiv_test::CapturingLogSink log;
    cricket::ServerAddresses stun;
    std::vector<cricket::RelayServerConfig> turn;
    const RTCErrorType error = ParseIceServers({Server(c.url)}, &stun, &turn);
    if (c.kind == kError) {
      EXPECT_EQ(c.error, error);
      // A refused URL must leave nothing behind in either list.
      EXPECT_TRUE(stun.empty());
      EXPECT_TRUE(turn.empty());
      // Other lines may appear beside this one: a missing ":" also logs the general scheme error.
      EXPECT_EQ(1, log.CountExact(c.log));
      continue;
    }
    ASSERT_EQ(RTCErrorType::NONE, error);
    if (c.kind == kStun) {
      ASSERT_EQ(1u, stun.size());
      EXPECT_TRUE(turn.empty());
      // The set holds the host text and the port, including the default port where the URL names
      // none.
      EXPECT_EQ(rtc::SocketAddress(c.host, c.port), *stun.begin());
      continue;
    }
    ASSERT_EQ(1u, turn.size());
    EXPECT_TRUE(stun.empty());
    EXPECT_EQ(cricket::RELAY_TURN, turn[0].type);
    ASSERT_EQ(1u, turn[0].ports.size());
    // One comparison covers host, port and transport, so a "turns" row fails here unless TLS won
    // over its parameter.
    EXPECT_EQ(cricket::ProtocolAddress(rtc::SocketAddress(c.host, c.port), c.proto),
              turn[0].ports[0]);
    EXPECT_EQ(c.username, turn[0].credentials.username);
    // None of the URLs holds a password; it comes from the server entry.
    EXPECT_EQ("pass", turn[0].credentials.password);
    // A single entry is numbered n-1 = 0.
    EXPECT_EQ(0, turn[0].priority);
  }
}

// Every line of a refused URL hides the user part, which for TURN carries
// the nonce.
TEST(IceServerParsingTest, LogLinesHideTheUserPart) {
  // "%3A" is an escaped colon, so this text has no literal ":" that could be taken for the end of
  // a scheme.
  const std::string secret = "1700000000%3Anonce-abc";
  // Each URL fails at a different step: the scheme's case, the port text, the second "@" and the
  // missing scheme. Together they reach several of the lines that quote the URL.
  const std::string urls[] = {
      "TURN:" + secret + "@192.0.2.10",
      "turn:" + secret + "@192.0.2.10:0x",
      "turn:" + secret + "@@192.0.2.10",
      secret + "@192.0.2.10",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    kiv_test::CapturingLogSink log;
    cricket::ServerAddresses stun;
    std::vector<cricket::RelayServerConfig> turn;
    EXPECT_EQ(RTCErrorType::SYNTAX_ERROR, ParseIceServers({Server(url)}, &stun, &turn));
    // Without this check a parser that logged nothing would pass the next one.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_FALSE(log.Contains("nonce-abc"));
    // The mask must be present, so leaving the URL out of the line altogether is not enough.
    EXPECT_TRUE(log.Contains("***@"));
  }
}

TEST(IceServerParsingTest, TurnCredentialsAndHostnameField) {
  struct Case {
    IceServer server;
    RTCErrorType error;
    std::string log;
  };
  // The third row shows that a user name in the URL does not make up for a missing password. The
  // fourth has full credentials and fails only because its host is a name, not an IP.
  const Case cases[] = {
      {Server("turn:192.0.2.10", ""), RTCErrorType::INVALID_PARAMETER, ""},
      {Server("turn:192.0.2.10", "user", ""), RTCErrorType::INVALID_PARAMETER, ""},
      {Server("turn:guest@192.0.2.10", "", ""), RTCErrorType::INVALID_PARAMETER, ""},
      {Server("turn:turn.example.org", "user", "pass", "turn.example.org"),
       RTCErrorType::INVALID_PARAMETER,
       "IceServer has hostname field set, but URI does not contain an IP "
       "address."},
      // STUN takes no credentials.
      {Server("stun:192.0.2.10", "", ""), RTCErrorType::NONE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server.urls[0]);
    kiv_test::CapturingLogSink log;
    cricket::ServerAddresses stun;
    std::vector<cricket::RelayServerConfig> turn;
    EXPECT_EQ(c.error, ParseIceServers({c.server}, &stun, &turn));
    // Missing credentials are refused without a log line, so here an empty text demands silence
    // and not just the absence of one message.
    if (c.log.empty()) {
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_EQ(1, log.CountExact(c.log));
    }
  }

  // A literal IP with the hostname field: the address is named by the field
  // and resolved to the literal.
  IceServer server = Server("turns:[2001:db8::2]:443", "user", "pass", "turn.example.org");
  // Set to the value that is not the fallback, so the check below shows that it was carried over.
  server.tls_cert_policy = kTlsCertPolicyInsecureNoCheck;
  cricket::ServerAddresses stun;
  std::vector<cricket::RelayServerConfig> turn;
  ASSERT_EQ(RTCErrorType::NONE, ParseIceServers({server}, &stun, &turn));
  ASSERT_EQ(1u, turn.size());
  const rtc::SocketAddress& address = turn[0].ports[0].address;
  EXPECT_EQ("turn.example.org", address.hostname());
  rtc::IPAddress ip;
  ASSERT_TRUE(rtc::IPFromString("2001:db8::2", &ip));
  // The literal from the URL is already in place as the resolved address.
  EXPECT_EQ(ip, address.ipaddr());
  EXPECT_EQ(443, address.port());
  EXPECT_EQ(cricket::PROTO_TLS, turn[0].ports[0].proto);
  EXPECT_EQ(kTlsCertPolicyInsecureNoCheck, turn[0].tls_cert_policy);
}

// Mixes STUN and TURN URLs within one server to show that TURN order follows the URLs, and that
// STUN entries take no priority number.
TEST(IceServerParsingTest, ServerListOrderPrioritiesAndFirstFailure) {
  IceServer first = Server("turn:192.0.2.1");
  first.urls.push_back("stun:192.0.2.9");
  first.urls.push_back("turn:192.0.2.2?transport=tcp");
  IceServer second;  // |uri| is read only without |urls|
  second.uri = "turn:192.0.2.3";
  second.username = "u2";
  second.password = "p2";
  // Same address as the second URL of |first|; the STUN set must keep one copy.
  const IceServer duplicate_stun = Server("stun:192.0.2.9");

  cricket::ServerAddresses stun;
  std::vector<cricket::RelayServerConfig> turn;
  ASSERT_EQ(RTCErrorType::NONE, ParseIceServers({first, second, duplicate_stun}, &stun, &turn));
  EXPECT_EQ(cricket::ServerAddresses{rtc::SocketAddress("192.0.2.9", 3478)}, stun);
  ASSERT_EQ(3u, turn.size());
  const char* hosts[] = {"192.0.2.1", "192.0.2.2", "192.0.2.3"};
  // Three entries get 2, 1, 0, so the first configured server has the highest number.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hosts[i], turn[i].ports[0].address.ipaddr().ToString());
    EXPECT_EQ(2 - i, turn[i].priority);
  }
  // Credentials belong to the server entry, so the third address must not inherit those of
  // |first|.
  EXPECT_EQ("u2", turn[2].credentials.username);

  // A second call adds to the lists and numbers the whole TURN list again.
  ASSERT_EQ(RTCErrorType::NONE, ParseIceServers({Server("turn:192.0.2.4")}, &stun, &turn));
  ASSERT_EQ(4u, turn.size());
  // The first entry had 2 after the earlier call and moves to 3 now that there are four.
  EXPECT_EQ(3, turn[0].priority);
  EXPECT_EQ(0, turn[3].priority);

  // The first bad URL ends the parse: what came before stays, nothing after
  // is read, and the priorities are left as they were.
  stun.clear();
  turn.clear();
  // The first URL is good, the second has port 0, and the third would be good but must not be
  // reached.
  IceServer bad = Server("turn:192.0.2.5");
  bad.urls.push_back("turn:192.0.2.6:0");
  bad.urls.push_back("stun:192.0.2.7");
  EXPECT_EQ(
      RTCErrorType::SYNTAX_ERROR,
      ParseIceServers({Server("turn:192.0.2.4"), bad, Server("stun:192.0.2.8")}, &stun, &turn));
  EXPECT_TRUE(stun.empty());
  ASSERT_EQ(2u, turn.size());
  // Numbering would have given the first entry 1. Both still have 0 because the early return skips
  // that step.
  EXPECT_EQ(0, turn[0].priority);
  EXPECT_EQ(0, turn[1].priority);
}

TEST(IceServerParsingTest, EmptyUrlIsRefused) {
  // Neither |urls| nor |uri| is set, so the parser falls back to an empty |uri|.
  IceServer no_url;
  IceServer empty_in_list = Server("stun:192.0.2.1");
  // A valid URL before the empty one does not save the server; the parse still fails.
  empty_in_list.urls.push_back("");
  for (const IceServer& server : {no_url, empty_in_list}) {
    kiv_test::CapturingLogSink log;
    cricket::ServerAddresses stun;
    std::vector<cricket::RelayServerConfig> turn;
    EXPECT_EQ(RTCErrorType::SYNTAX_ERROR, ParseIceServers({server}, &stun, &turn));
    EXPECT_EQ(1, log.CountExact("Empty uri."));
  }
}

}  // namespace
}  // namespace webrtc
