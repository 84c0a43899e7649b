#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_net_namespace.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/turnport.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
namespace {

using webrtc::KivGlobalConfig;

constexpr char kClientIp[] = "192.0.2.1";
constexpr char kServerIp[] = "192.0.2.2";
constexpr char kAlternateIp[] = "192.0.2.3";
constexpr int kServerPort = 3478;
constexpr char kPeerAddress[] = "198.51.100.7:4000";

rtc::IPAddress Ip(const std::string& text) {
  rtc::IPAddress ip;
  EXPECT_TRUE(rtc::IPFromString(text, &ip));
  return ip;
}

// "ip:port" of IPv4.
rtc::SocketAddress Addr(const std::string& text) {
  const size_t colon = text.rfind(':');
  return rtc::SocketAddress(text.substr(0, colon), std::stoi(text.substr(colon + 1)));
}

// One line "REQ <method> <types> key=value..." of the fixture.
struct Request {
  std::string method;
  std::string types;
  std::map<std::string, std::string> values;
};

bool ParseRequest(const std::string& rest, Request* request) {
  std::istringstream in(rest);
  in >> request->method >> request->types;
  std::string pair;
  while (in >> pair) {
    const size_t eq = pair.find('=');
    if (eq != std::string::npos)
      request->values[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  return !request->method.empty();
}

// The scripted TURN server of test/fixtures in a process of its own.
class TurnFixture {
 public:
  TurnFixture(const std::string& transport, const std::string& script,
              const std::string& ip = kServerIp)
      : process_({"python3", kiv_test::FixturePath("turn_fixture.py"), "--transport", transport,
                  "--ip", ip, "--port", std::to_string(kServerPort), "--script", script}) {
    port_ = kiv_test::StartFixtureAndReadPort(&process_);
  }
  bool ok() const { return port_ == kServerPort; }
  kiv_test::ChildProcess& process() { return process_; }

  // The next request the fixture received; false when none comes in time
  // (real time: the fixture logs each message as it arrives).
  bool Next(Request* request, int timeout_ms = 10000) {
    std::string rest;
    if (!process_.WaitForLine("REQ ", &rest, timeout_ms))
      return false;
    *request = Request();
    return ParseRequest(rest, request);
  }
  // The next line of another kind ("SEND ", "CHANNELDATA ", "CONNECT ").
  bool NextLine(const std::string& prefix, std::string* rest, int timeout_ms = 10000) {
    return process_.WaitForLine(prefix, rest, timeout_ms);
  }
  void Command(const std::string& line) { process_.Write(line + "\n"); }

 private:
  kiv_test::ChildProcess process_;
  int port_ = 0;
};

// TURN ports in a namespace of their own (one interface with the client's,
// the server's and an alternate server's address) against the scripted
// server, on the fake clock.
class TurnPortFixtureTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  TurnPortFixtureTest()
      : clock_(1000 * rtc::kNumNanosecsPerMillisec),
        network_("kt0", "turn test", Ip("192.0.2.0"), 24, rtc::ADAPTER_TYPE_ETHERNET) {}
  ~TurnPortFixtureTest() override { KivGlobalConfig::ice_flags = saved_ice_flags_; }

  void SetUp() override {
    if (!ns_.ok())
      GTEST_SKIP() << "no network namespace here: " << ns_.error();
    ASSERT_TRUE(ns_.Run({"ip", "link", "set", "lo", "up"}));
    ASSERT_TRUE(ns_.Run({"ip", "link", "add", "kt0", "type", "veth", "peer", "name", "kt1"}));
    for (const char* ip : {kClientIp, kServerIp, kAlternateIp})
      ASSERT_TRUE(ns_.Run({"ip", "addr", "add", std::string(ip) + "/24", "dev", "kt0"}));
    ASSERT_TRUE(ns_.Run({"ip", "link", "set", "kt0", "up"}));
    ASSERT_TRUE(ns_.Run({"ip", "link", "set", "kt1", "up"}));
    // Bit 1 clear: the island call id goes with every authenticated request.
    KivGlobalConfig::ice_flags = 1;
  }

  TurnPort* MakePort(ProtocolType proto, const std::string& password = "secret",
                     const std::string& server_ip = kServerIp) {
    port_ = std::make_unique<TurnPort>(
        rtc::Thread::Current(), &factory_, &network_, Ip(kClientIp), 0, 0, "ufrag", "password",
        ProtocolAddress(rtc::SocketAddress(server_ip, kServerPort), proto),
        RelayCredentials("test", password), 0, "http://origin.example");
    port_->set_island_call_id("island-1");
    // As the allocator session keeps a port it adopted: alive without
    // connections, and "in use" for the ticket renewal.
    port_->KeepAliveUntilPruned();
    port_->SignalPortComplete.connect(this, &TurnPortFixtureTest::OnComplete);
    port_->SignalPortError.connect(this, &TurnPortFixtureTest::OnError);
    port_->SignalNotifiedToReallocate.connect(this, &TurnPortFixtureTest::OnReallocate);
    port_->SignalTurnRefreshResult.connect(this, &TurnPortFixtureTest::OnRefreshResult);
    port_->SignalCreatePermissionResult.connect(this, &TurnPortFixtureTest::OnPermission);
    return port_.get();
  }
  // Prepares the port and waits for its candidate or its error.
  bool Allocate(ProtocolType proto = PROTO_UDP) {
    MakePort(proto)->PrepareAddress();
    return kiv_test::PumpUntil([&] { return completes_ + errors_ > 0; }) && completes_ == 1;
  }
  // Allocates through |server| and takes its two Allocate lines.
  bool AllocateThrough(TurnFixture* server) {
    Request request;
    return Allocate() && server->Next(&request) && server->Next(&request);
  }
  Connection* ConnectPeer(const std::string& peer = kPeerAddress) {
    Candidate remote;
    remote.set_protocol("udp");
    remote.set_type(LOCAL_PORT_TYPE);
    remote.set_address(Addr(peer));
    Connection* conn = port_->CreateConnection(remote, PortInterface::ORIGIN_MESSAGE);
    if (conn)
      conn->SignalReadPacket.connect(this, &TurnPortFixtureTest::OnConnectionRead);
    return conn;
  }
  int SendPayload(const std::string& data, const std::string& peer = kPeerAddress,
                  bool payload = true) {
    return port_->SendTo(data.data(), data.size(), Addr(peer), rtc::PacketOptions(), payload);
  }
  // Pumps until the fixture's answers to what was sent have been handled;
  // the fake clock stands still meanwhile, so nothing is retransmitted.
  void Settle() { kiv_test::PumpUntil([] { return false; }, 250); }
  // Moves the fake clock in one jump: whatever became due runs, in order.
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    Settle();
  }
  // Moves the clock in 250 ms steps, as a retransmission schedule needs to
  // run its course against a silent server.
  void AdvanceInSteps(int64_t ms) {
    for (int64_t done = 0; done < ms; done += 250) {
      clock_.AdvanceTimeMillis(250);
      rtc::Thread::Current()->ProcessMessages(0);
    }
    rtc::Thread::Current()->ProcessMessages(0);
  }

  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }
  void OnReallocate(Port*) { ++reallocations_; }
  void OnRefreshResult(TurnPort*, int code) { refresh_results_.push_back(code); }
  void OnPermission(TurnPort*, const rtc::SocketAddress&, int code) {
    permission_results_.push_back(code);
  }
  void OnConnectionRead(Connection*, const char* data, size_t size, const rtc::PacketTime&) {
    received_.emplace_back(data, size);
  }

  const int saved_ice_flags_ = KivGlobalConfig::ice_flags;
  kiv_test::ScopedNetNamespace ns_;
  rtc::ScopedFakeClock clock_;
  rtc::Network network_;
  rtc::BasicPacketSocketFactory factory_;
  std::unique_ptr<TurnPort> port_;
  int completes_ = 0;
  int errors_ = 0;
  int reallocations_ = 0;
  std::vector<int> refresh_results_;
  std::vector<int> permission_results_;
  std::vector<std::string> received_;
};

TEST_F(TurnPortFixtureTest, AllocatesWithTheLongTermKeyAndOffersTheRelayedAddress) {
  TurnFixture server("udp", "{}");
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(Allocate());
  Request first, second;
  ASSERT_TRUE(server.Next(&first));
  ASSERT_TRUE(server.Next(&second));
  // ORIGIN, REQUESTED-TRANSPORT, SOFTWARE, the empty ticket; then the
  // island call id right before USERNAME, REALM, NONCE and the integrity.
  EXPECT_EQ("802f,0019,8022,8030", first.types);
  EXPECT_EQ("none", first.values["auth"]);
  EXPECT_EQ("empty", first.values["ticket"]);
  EXPECT_EQ("802f,0019,8022,8030,0108,0006,0014,0015,0008", second.types);
  EXPECT_EQ("ok", second.values["auth"]);

  ASSERT_EQ(1u, port_->Candidates().size());
  const Candidate& relay = port_->Candidates()[0];
  EXPECT_EQ(RELAY_PORT_TYPE, relay.type());
  EXPECT_EQ("udp", relay.protocol());
  EXPECT_EQ("udp", relay.relay_protocol());
  EXPECT_EQ(rtc::SocketAddress("203.0.113.5", 50000), relay.address());
  EXPECT_EQ(second.values["from"], relay.related_address().ToString());
  EXPECT_EQ("turn:192.0.2.2:3478?transport=udp", relay.url());
  EXPECT_EQ(2u, relay.priority() >> 24);
  EXPECT_TRUE(port_->ready());
  const PortServerReportRecord report = port_->TakeServerReport();
  EXPECT_EQ("success", report.result_text);
  EXPECT_EQ("island-1", report.server_text);
}

TEST_F(TurnPortFixtureTest, IslandCallIdIsLeftOutWithFlagBit1) {
  KivGlobalConfig::ice_flags = 3;
  TurnFixture server("udp", "{}");
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(Allocate());
  Request first, second;
  ASSERT_TRUE(server.Next(&first));
  ASSERT_TRUE(server.Next(&second));
  EXPECT_EQ("802f,0019,8022,8030,0006,0014,0015,0008", second.types);
}

// Every way an Allocate exchange can fail ends in a port error and an
// "error" report; none leaves the gathering waiting.
TEST_F(TurnPortFixtureTest, AllocationFailuresAreReportedAsPortErrors) {
  struct Case {
    const char* name;
    const char* script;
    const char* log;
  };
  const Case cases[] = {
      {"401 without REALM", R"({"allocate": ["401-norealm"]})", "Missing STUN_ATTR_REALM"},
      {"401 without NONCE", R"({"allocate": ["401-nononce"]})", "Missing STUN_ATTR_NONCE"},
      {"second 401", R"({"allocate": ["401", "401"]})", "Failed to authenticate"},
      {"no relayed address", R"({"allocate": ["401", "success;no=relayed"]})",
       "Missing STUN_ATTR_XOR_RELAYED_ADDRESS"},
      {"no mapped address", R"({"allocate": ["401", "success;no=mapped"]})",
       "Missing STUN_ATTR_XOR_MAPPED_ADDRESS"},
      {"no lifetime", R"({"allocate": ["401", "success;no=lifetime"]})",
       "Missing STUN_ATTR_TURN_LIFETIME"},
      {"other error", R"({"allocate": ["401", "420"]})", "code=420"},
      {"405 to an Allocate without ticket", R"({"allocate": ["401", "405", "405", "405"]})",
       "code=405"},
      {"redirect to loopback", R"({"allocate": ["300;127.0.0.1;3478"]})",
       "Blocking attempted redirect to loopback address."},
      {"redirect to a tried server", R"({"allocate": ["300;192.0.2.2;3478"]})",
       "Redirection to ["},
      {"redirect to another family", R"({"allocate": ["300;2001:db8::1;3478"]})",
       "Server IP address family does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    completes_ = errors_ = 0;
    TurnFixture server("udp", c.script);
    ASSERT_TRUE(server.ok());
    kiv_test::CapturingLogSink log;
    EXPECT_FALSE(Allocate());
    EXPECT_EQ(1, errors_);
    EXPECT_TRUE(log.Contains(c.log));
    EXPECT_EQ("error", port_->TakeServerReport().result_text);
    port_.reset();
  }
}

TEST_F(TurnPortFixtureTest, WrongPasswordFailsAfterTheSecondChallenge) {
  TurnFixture server("udp", "{}");
  ASSERT_TRUE(server.ok());
  MakePort(PROTO_UDP, "wrong")->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return errors_ > 0; }));
  Request first, second;
  ASSERT_TRUE(server.Next(&first));
  ASSERT_TRUE(server.Next(&second));
  EXPECT_EQ("bad", second.values["auth"]);
  EXPECT_FALSE(server.Next(&first, 300));
}

// A redirect to a server elsewhere keeps realm and nonce: the first
// Allocate there is already authenticated. Over TCP it is a new connection.
TEST_F(TurnPortFixtureTest, RedirectMovesToTheAlternateServer) {
  for (const char* transport : {"udp", "tcp"}) {
    SCOPED_TRACE(transport);
    completes_ = errors_ = 0;
    TurnFixture server(transport, R"({"allocate": ["401", "300;192.0.2.3;3478"]})");
    TurnFixture alternate(transport, "{}", kAlternateIp);
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(alternate.ok());
    ASSERT_TRUE(Allocate(std::string(transport) == "udp" ? PROTO_UDP : PROTO_TCP));
    Request request;
    ASSERT_TRUE(alternate.Next(&request));
    EXPECT_EQ("ok", request.values["auth"]);
    EXPECT_FALSE(alternate.Next(&request, 300));
    EXPECT_EQ(std::string("turn:192.0.2.3:3478?transport=") + transport,
              port_->Candidates()[0].url());
    port_.reset();
  }
}

TEST_F(TurnPortFixtureTest, MobilityForbiddenRetriesWithoutTicket) {
  for (const char* transport : {"udp", "tcp"}) {
    SCOPED_TRACE(transport);
    completes_ = errors_ = 0;
    TurnFixture server(transport, R"({"allocate": ["401", "405"]})");
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(Allocate(std::string(transport) == "udp" ? PROTO_UDP : PROTO_TCP));
    Request request;
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(server.Next(&request));
    EXPECT_EQ("-", request.values["ticket"]);
    EXPECT_FALSE(port_->mobility_enabled());
    port_.reset();
  }
}

TEST_F(TurnPortFixtureTest, AllocationMismatchGetsTwoNewSocketsThenFails) {
  TurnFixture server("udp",
                     R"({"allocate": ["401", "437", "401", "437", "401", "437"]})");
  ASSERT_TRUE(server.ok());
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(Allocate());
  EXPECT_EQ(1, errors_);
  std::vector<std::string> sources;
  Request request;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(server.Next(&request));
    if (sources.empty() || sources.back() != request.values["from"])
      sources.push_back(request.values["from"]);
  }
  EXPECT_EQ(3u, sources.size());
  EXPECT_NE(sources[0], sources[1]);
  EXPECT_NE(sources[1], sources[2]);
  EXPECT_TRUE(log.Contains("Giving up on the port after 2 retries"));
}

// An unanswered Allocate: the report says "timeout" at 20000 ms, the
// request itself times out at 39750 ms.
TEST_F(TurnPortFixtureTest, SilentServerTimesOut) {
  TurnFixture server("udp", R"({"allocate": ["silent"]})");
  ASSERT_TRUE(server.ok());
  MakePort(PROTO_UDP)->PrepareAddress();
  AdvanceInSteps(19750);
  EXPECT_EQ(1, port_->server_report()->report_state);
  AdvanceInSteps(250);
  EXPECT_EQ(2, port_->server_report()->report_state);
  EXPECT_EQ("timeout", port_->server_report()->result_text);
  AdvanceInSteps(39500 - 20000);
  EXPECT_EQ(0, errors_);
  AdvanceInSteps(250);
  EXPECT_EQ(1, errors_);
  EXPECT_EQ("timeout", port_->TakeServerReport().result_text);
}

TEST_F(TurnPortFixtureTest, RefreshLeavesOneMinuteBeforeTheLifetimeEnds) {
  struct Case {
    const char* allocate;
    bool refreshed;
  };
  for (const Case& c : {Case{"success;lifetime=600", true}, Case{"success;lifetime=119", false}}) {
    SCOPED_TRACE(c.allocate);
    completes_ = 0;
    TurnFixture server("udp", std::string(R"({"allocate": ["401", ")") + c.allocate + "\"]}");
    ASSERT_TRUE(server.ok());
    kiv_test::CapturingLogSink log;
    ASSERT_TRUE(AllocateThrough(&server));
    Request request;
    Advance(539000);
    EXPECT_FALSE(server.Next(&request, 100));
    Advance(1000);
    EXPECT_EQ(c.refreshed, server.Next(&request, c.refreshed ? 10000 : 300));
    EXPECT_EQ(!c.refreshed, log.Contains("too short, lifetime=119"));
    if (c.refreshed) {
      EXPECT_EQ("refresh", request.method);
      EXPECT_EQ("-", request.values["lifetime"]);
      EXPECT_EQ("802f,8022,0108,0006,0014,0015,0008", request.types);
      ASSERT_TRUE(kiv_test::PumpUntil([&] { return !refresh_results_.empty(); }));
      EXPECT_EQ(0, refresh_results_.back());
    }
    port_.reset();
  }
}

TEST_F(TurnPortFixtureTest, StaleNonceIsRetriedQuietlyWithTheNewNonce) {
  TurnFixture server("udp", R"({"refresh": ["438"]})");
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(AllocateThrough(&server));
  Request request;
  kiv_test::CapturingLogSink log;
  Advance(540000);
  ASSERT_TRUE(server.Next(&request));
  ASSERT_TRUE(server.Next(&request));
  EXPECT_EQ("refresh", request.method);
  EXPECT_EQ("ok", request.values["auth"]);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !refresh_results_.empty(); }));
  EXPECT_EQ(std::vector<int>{0}, refresh_results_);
  EXPECT_TRUE(port_->ready());
  EXPECT_EQ(1, log.Count("TURN refresh request sent"));
}

// Renewals answered with a lifetime each schedule a refresh; the port keeps
// one chain all the same.
TEST_F(TurnPortFixtureTest, RenewalsLeaveOneRefreshChain) {
  TurnFixture server("udp", R"({"allocate": ["401", "success;ticket=abc"]})");
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(Allocate());
  EXPECT_EQ("abc", port_->mobility_ticket());
  Request request;
  ASSERT_TRUE(server.Next(&request));
  ASSERT_TRUE(server.Next(&request));
  for (int renewal = 0; renewal < 2; ++renewal) {
    refresh_results_.clear();
    ASSERT_TRUE(port_->RenewMobilityTicket(600));
    Advance(1);
    ASSERT_TRUE(server.Next(&request));
    EXPECT_EQ("616263", request.values["ticket"]);
    ASSERT_TRUE(kiv_test::PumpUntil([&] { return !refresh_results_.empty(); }));
  }
  EXPECT_FALSE(port_->RenewMobilityTicket(119));
  Advance(540000);
  ASSERT_TRUE(server.Next(&request));
  EXPECT_EQ("-", request.values["ticket"]);
  Settle();
  EXPECT_FALSE(server.Next(&request, 300)) << "a second refresh chain runs";
}

TEST_F(TurnPortFixtureTest, DestroyingAReadyPortReleasesItWithFlagBit1) {
  for (int flags : {1, 3}) {
    SCOPED_TRACE(flags);
    KivGlobalConfig::ice_flags = flags;
    completes_ = 0;
    TurnFixture server("udp", "{}");
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(AllocateThrough(&server));
    Request request;
    kiv_test::CapturingLogSink log;
    port_.reset();
    const bool released = flags & 2;
    ASSERT_EQ(released, server.Next(&request, released ? 10000 : 300));
    if (released) {
      EXPECT_EQ("refresh", request.method);
      EXPECT_EQ("0", request.values["lifetime"]);
      EXPECT_FALSE(server.Next(&request, 300));
    }
    EXPECT_FALSE(log.Contains("TURN refresh request sent"));
  }
}

// The unsigned expiry notice: ignored before the port is ready; a ready
// port in use with a ticket renews it (flag bit 0); otherwise one signed
// Refresh asks the server, whose error reallocates and whose success keeps
// the port.
TEST_F(TurnPortFixtureTest, ExpiryNoticeIsConfirmedBeforeReallocating) {
  struct Case {
    const char* name;
    int flags;
    const char* refresh;
    const char* ticket;
    int reallocations;
  };
  const Case cases[] = {
      {"confirmed by an error", 2, "437", "-", 1},
      {"refuted by a success", 2, "success", "-", 0},
      {"confirmed by silence", 2, "silent", "-", 1},
      {"renewed with the ticket", 1, "success", "616263", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KivGlobalConfig::ice_flags = c.flags;
    completes_ = reallocations_ = 0;
    TurnFixture server("udp", std::string(R"({"allocate": ["401", "success;ticket=abc"],)") +
                                  R"( "refresh": [")" + c.refresh + "\"]}");
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(AllocateThrough(&server));
    Request request;
    server.Command("NOTICE");
    // The renewal leaves 1 ms after the notice, the check at once.
    Settle();
    Advance(1);
    ASSERT_TRUE(server.Next(&request));
    EXPECT_EQ("refresh", request.method);
    EXPECT_EQ("ok", request.values["auth"]);
    EXPECT_EQ(c.ticket, request.values["ticket"]);
    Settle();
    AdvanceInSteps(40000);
    EXPECT_EQ(c.reallocations, reallocations_);
    EXPECT_EQ(c.reallocations == 0, port_->ready());
    port_.reset();
  }
}

TEST_F(TurnPortFixtureTest, ExpiryNoticeBeforeReadyIsIgnored) {
  KivGlobalConfig::ice_flags = 2;
  TurnFixture server("udp", R"({"allocate": ["silent"]})");
  ASSERT_TRUE(server.ok());
  MakePort(PROTO_UDP)->PrepareAddress();
  Request request;
  ASSERT_TRUE(server.Next(&request));
  server.Command("NOTICE");
  Settle();
  Advance(1000);
  Settle();
  // Only the Allocate's own retransmissions.
  while (server.Next(&request, 100))
    EXPECT_EQ("allocate", request.method);
  EXPECT_EQ(0, reallocations_);
}

TEST_F(TurnPortFixtureTest, FirstPayloadBindsAChannelAndLaterOnesUseIt) {
  TurnFixture server("udp", "{}");
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(AllocateThrough(&server));
  Request request;
  // Before a connection there is no entry: nothing is sent.
  EXPECT_EQ(0, SendPayload("none"));
  Connection* conn = ConnectPeer();
  ASSERT_NE(nullptr, conn);
  ASSERT_TRUE(server.Next(&request));
  EXPECT_EQ("permission", request.method);
  EXPECT_EQ(kPeerAddress, request.values["peer"]);
  EXPECT_EQ("802f,0012,0108,0006,0014,0015,0008", request.types);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !permission_results_.empty(); }));
  EXPECT_EQ(0, permission_results_[0]);

  // A check is no payload: no bind.
  EXPECT_EQ(5, SendPayload("check", kPeerAddress, false));
  std::string rest;
  ASSERT_TRUE(server.NextLine("SEND ", &rest));
  EXPECT_EQ(std::string(kPeerAddress) + " 636865636b", rest);
  EXPECT_FALSE(server.Next(&request, 200));

  // The bind leaves first, then the indication it was started by.
  EXPECT_EQ(3, SendPayload("one"));
  ASSERT_TRUE(server.Next(&request));
  EXPECT_EQ("bind", request.method);
  EXPECT_EQ("4000", request.values["channel"]);
  ASSERT_TRUE(server.NextLine("SEND ", &rest));
  // The echo of the Send indication comes back as a Data indication.
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return received_.size() >= 2; }));
  EXPECT_EQ("check", received_[0]);
  EXPECT_EQ("one", received_[1]);

  EXPECT_EQ(3, SendPayload("two"));
  ASSERT_TRUE(server.NextLine("CHANNELDATA ", &rest));
  EXPECT_EQ("4000 74776f", rest);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return received_.size() >= 3; }));
  EXPECT_EQ("two", received_[2]);
  EXPECT_FALSE(server.Next(&request, 200)) << "exactly one ChannelBind";

  // ChannelData: a length past the packet is dropped, padding is ignored.
  kiv_test::CapturingLogSink log;
  server.Command("CHANNEL 4000 616263 9");
  server.Command("CHANNEL 4000 61626364 2");
  server.Command("CHANNEL 4001 6162 2");
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return received_.size() >= 4; }));
  Settle();
  EXPECT_EQ("ab", received_[3]);
  EXPECT_EQ(4u, received_.size());
  EXPECT_TRUE(log.Contains("incorrect length, len=9"));
  EXPECT_TRUE(log.Contains("channel, channel_id=16385"));

  // A Data indication from a peer without permission is delivered anyway.
  server.Command("DATA 198.51.100.9:5000 7a7a");
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return log.Contains("peer address, addr="); }));
}

TEST_F(TurnPortFixtureTest, PermissionAndBindFailures) {
  struct Case {
    const char* name;
    const char* script;
    bool bind;
    int permission_result;
    int reallocations;
    bool pruned;
  };
  const Case cases[] = {
      {"permission 403", R"({"permission": ["403"]})", false, 403, 0, true},
      {"permission 700", R"({"permission": ["700"]})", false, -1, 1, false},
      {"permission 437", R"({"permission": ["437"]})", false, -1, 1, false},
      {"bind 700", R"({"bind": ["700"]})", true, 0, 1, false},
      {"bind 437", R"({"bind": ["437"]})", true, 0, 1, false},
      {"bind 403", R"({"bind": ["403"]})", true, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KivGlobalConfig::ice_flags = 2;
    completes_ = reallocations_ = 0;
    permission_results_.clear();
    TurnFixture server("udp", c.script);
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(Allocate());
    kiv_test::CapturingLogSink log;
    Connection* conn = ConnectPeer();
    ASSERT_NE(nullptr, conn);
    Request request;
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(server.Next(&request));
    EXPECT_EQ("permission", request.method);
    Settle();
    if (c.bind) {
      SendPayload("data");
      ASSERT_TRUE(server.Next(&request));
      EXPECT_EQ("bind", request.method);
      Settle();
    }
    EXPECT_EQ(c.reallocations, reallocations_);
    if (c.permission_result >= 0) {
      ASSERT_FALSE(permission_results_.empty());
      EXPECT_EQ(c.permission_result, permission_results_.back());
    } else {
      EXPECT_TRUE(permission_results_.empty());
    }
    EXPECT_EQ(c.pruned, conn->pruned());
    if (c.permission_result == 403)
      EXPECT_TRUE(log.Contains("code=403; pruned connection."));
    port_.reset();
  }
}

// Permission and bind refresh every 240000 ms; an entry outlives its
// connection by 300000 ms unless a new connection comes first; channel
// numbers are never reused.
TEST_F(TurnPortFixtureTest, EntriesRefreshAndExpireOnTheClock) {
  TurnFixture server("udp", "{}");
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(AllocateThrough(&server));
  Request request;
  Connection* conn = ConnectPeer();
  ASSERT_TRUE(server.Next(&request));
  Settle();
  Advance(240000);
  ASSERT_TRUE(server.Next(&request));
  EXPECT_EQ("permission", request.method);
  Settle();
  SendPayload("data");
  ASSERT_TRUE(server.Next(&request));
  EXPECT_EQ("bind", request.method);
  Settle();
  Advance(240000);
  // The bind refreshes; the permission refresh already under way still
  // comes once, then stops since the channel keeps it.
  std::vector<std::string> methods;
  while (server.Next(&request, 300))
    methods.push_back(request.method + ":" + request.values["channel"]);
  EXPECT_EQ((std::vector<std::string>{"permission:-", "bind:4000"}), methods);

  // Destroyed, then a new connection within 300000 ms: the same entry.
  conn->Destroy();
  Settle();
  Advance(200000);
  conn = ConnectPeer();
  ASSERT_NE(nullptr, conn);
  Advance(200000);
  // Only refreshes of the live entry meanwhile.
  while (server.Next(&request, 300))
    EXPECT_NE("allocate", request.method);
  SendPayload("again");
  std::string rest;
  ASSERT_TRUE(server.NextLine("CHANNELDATA ", &rest));
  EXPECT_EQ("4000", rest.substr(0, 4));

  // Destroyed for good: the entry goes, and a later connection to the same
  // peer gets a new channel.
  conn->Destroy();
  Settle();
  Advance(300000);
  while (server.Next(&request, 100)) {
  }
  conn = ConnectPeer();
  ASSERT_TRUE(server.Next(&request));
  EXPECT_EQ("permission", request.method);
  Settle();
  SendPayload("new");
  ASSERT_TRUE(server.Next(&request));
  EXPECT_EQ("bind", request.method);
  EXPECT_EQ("4001", request.values["channel"]);
}

TEST_F(TurnPortFixtureTest, ReceiveOnlyPortMakesNoConnections) {
  KivGlobalConfig::ice_flags = 2;
  TurnFixture server("udp", R"({"refresh": ["500"]})");
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(Allocate());
  Advance(540000);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !refresh_results_.empty(); }));
  EXPECT_EQ(500, refresh_results_[0]);
  Settle();
  EXPECT_EQ(TurnPort::STATE_RECEIVEONLY, port_->turn_state());
  EXPECT_EQ(nullptr, ConnectPeer());
}

}  // namespace
}  // namespace cricket
