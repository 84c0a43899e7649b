#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/coturn_process.h"
#include "test/support/nat_network.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/turnport.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
namespace {

using kiv_test::NatNetwork;
using webrtc::KivGlobalConfig;

constexpr int kTurnPort = 3478;
constexpr int kTlsPort = 5349;
constexpr int kPeerPort = 3480;
constexpr char kDeniedPeerIp[] = "198.51.100.9";

rtc::IPAddress Ip(const char* text) {
  rtc::IPAddress ip;
  rtc::IPFromString(text, &ip);
  return ip;
}

// tshark on the client's side of the router: one line "type<TAB>lifetime
// <TAB>channel" per STUN message towards the server.
class StunCapture {
 public:
  // Its capture file goes below |temp_dir|.
  explicit StunCapture(const std::string& temp_dir)
      : process_({"env", "TMPDIR=" + temp_dir, "tshark", "-i", "kivin", "-n", "-l", "-f", "udp dst port 3478", "-Y", "stun",
                  "-T", "fields", "-e", "stun.type", "-e", "stun.att.lifetime", "-e",
                  "stun.att.channelnum"},
                 true) {}
  // Whether the capture runs.
  bool Start() {
    std::string line;
    while (process_.started() && process_.ReadLine(&line, 30000)) {
      if (line.find("Capture started") != std::string::npos)
        return true;
    }
    return false;
  }
  // The lines of the messages of |type| (such as "0x0004") seen until the
  // capture has been quiet for |quiet_ms| after its first line (which a
  // loaded machine may print late).
  std::vector<std::string> Lines(const std::string& type, int quiet_ms = 2000) {
    std::vector<std::string> lines;
    std::string line;
    int wait_ms = 30000;
    while (process_.ReadLine(&line, wait_ms)) {
      if (line.compare(0, type.size() + 1, type + "\t") == 0) {
        lines.push_back(line.substr(type.size() + 1));
        wait_ms = quiet_ms;
      }
    }
    return lines;
  }

 private:
  kiv_test::ChildProcess process_;
};

// coturn (long-term credentials, realm example.org, user test:secret) and
// turnutils_peer as the far end of a router, in namespaces the test makes.
class TurnPortCoturnTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  TurnPortCoturnTest()
      : network_("kivin", "inside", Ip("192.0.2.0"), 24, rtc::ADAPTER_TYPE_ETHERNET) {}
  ~TurnPortCoturnTest() override { KivGlobalConfig::ice_flags = saved_ice_flags_; }

  void SetUp() override {
    if (!net_.ok())
      GTEST_SKIP() << "no namespaces here: " << net_.error();
    // Bit 1 set: no island call id (coturn refuses the unknown attribute),
    // and the release on destruction.
    KivGlobalConfig::ice_flags = 3;
  }

  // Starts coturn with |extra| options and waits until it serves.
  void StartCoturn(const std::vector<std::string>& extra = {}) {
    const std::string cert = dir_.File("cert.pem"), key = dir_.File("key.pem");
    ASSERT_EQ(0, kiv_test::RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                       "-subj", "/CN=turn.example.org", "-days", "1", "-keyout",
                                       key, "-out", cert}));
    std::vector<std::string> options = {
        "--listening-port", std::to_string(kTurnPort), "--tls-listening-port",
        std::to_string(kTlsPort), "--cert", cert, "--pkey", key, "--verbose",
        "--denied-peer-ip", kDeniedPeerIp};
    options.insert(options.end(), extra.begin(), extra.end());
    coturn_ = kiv_test::StartCoturn(net_, dir_, options);
    ASSERT_TRUE(coturn_) << "coturn did not start";
  }
  // Whether coturn logs a line containing |text| in time.
  bool WaitForCoturn(const std::string& text, int timeout_ms = 10000) {
    std::string line;
    while (coturn_->ReadLine(&line, timeout_ms)) {
      if (line.find(text) != std::string::npos)
        return true;
    }
    return false;
  }

  std::unique_ptr<TurnPort> MakePort(ProtocolType proto, const std::string& password = "secret",
                                     rtc::AsyncPacketSocket* shared = nullptr) {
    const int port = proto == PROTO_TLS ? kTlsPort : kTurnPort;
    const ProtocolAddress server(rtc::SocketAddress(NatNetwork::kServerIp, port), proto);
    std::unique_ptr<TurnPort> turn =
        shared ? std::make_unique<TurnPort>(rtc::Thread::Current(), &factory_, &network_, shared,
                                            "ufrag", "password", server,
                                            RelayCredentials("test", password), 0, "")
               : std::make_unique<TurnPort>(rtc::Thread::Current(), &factory_, &network_,
                                            Ip(NatNetwork::kInsideIp), 0, 0, "ufrag", "password",
                                            server, RelayCredentials("test", password), 0, "");
    turn->KeepAliveUntilPruned();
    turn->SignalPortComplete.connect(this, &TurnPortCoturnTest::OnComplete);
    turn->SignalPortError.connect(this, &TurnPortCoturnTest::OnError);
    turn->SignalTurnRefreshResult.connect(this, &TurnPortCoturnTest::OnRefreshResult);
    turn->SignalCreatePermissionResult.connect(this, &TurnPortCoturnTest::OnPermission);
    return turn;
  }
  // Prepares |port| and waits (real time: coturn may still be starting)
  // for its candidate or its error; whether it allocated.
  bool Allocate(TurnPort* port) {
    const int before = completes_ + errors_;
    port->PrepareAddress();
    return kiv_test::PumpUntil([&] { return completes_ + errors_ > before; }, 30000) &&
           port->ready();
  }
  Connection* ConnectPeer(TurnPort* port, const rtc::SocketAddress& peer) {
    Candidate remote;
    remote.set_protocol("udp");
    remote.set_type(LOCAL_PORT_TYPE);
    remote.set_address(peer);
    Connection* conn = port->CreateConnection(remote, PortInterface::ORIGIN_MESSAGE);
    if (conn)
      conn->SignalReadPacket.connect(this, &TurnPortCoturnTest::OnConnectionRead);
    return conn;
  }
  // From here on the clock is a fake one, continuing from now.
  void FreezeClock() {
    clock_ = std::make_unique<rtc::ScopedFakeClock>(rtc::TimeNanos());
  }
  void Advance(int64_t ms) {
    clock_->AdvanceTimeMillis(ms);
    kiv_test::PumpUntil([] { return false; }, 300);
  }

  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }
  void OnRefreshResult(TurnPort*, int code) { refresh_results_.push_back(code); }
  void OnPermission(TurnPort*, const rtc::SocketAddress&, int code) {
    permission_results_.push_back(code);
  }
  void OnConnectionRead(Connection*, const char* data, size_t size, const rtc::PacketTime&) {
    received_.emplace_back(data, size);
  }

  const int saved_ice_flags_ = KivGlobalConfig::ice_flags;
  NatNetwork net_{false};
  kiv_test::ScopedTempDir dir_;
  std::unique_ptr<kiv_test::ChildProcess> coturn_;
  std::unique_ptr<rtc::ScopedFakeClock> clock_;
  rtc::Network network_;
  rtc::BasicPacketSocketFactory factory_;
  int completes_ = 0;
  int errors_ = 0;
  std::vector<int> refresh_results_;
  std::vector<int> permission_results_;
  std::vector<std::string> received_;
};

// With --mobility: without it coturn answers the ticket request with 405
// and every port asks again without the ticket.
TEST_F(TurnPortCoturnTest, RelayCandidatesOverEveryTransport) {
  StartCoturn({"--mobility"});
  struct Case {
    ProtocolType proto;
    const char* url;
    uint32_t type_preference;
    const char* relay_protocol;
  };
  const Case cases[] = {
      {PROTO_UDP, "turn:198.51.100.2:3478?transport=udp", 2, "udp"},
      {PROTO_TCP, "turn:198.51.100.2:3478?transport=tcp", 1, "tcp"},
      {PROTO_TLS, "turns:198.51.100.2:5349?transport=tcp", 0, "tls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::unique_ptr<TurnPort> port = MakePort(c.proto);
    port->SetTlsCertPolicy(TLS_CERT_POLICY_INSECURE_NO_CHECK);
    ASSERT_TRUE(Allocate(port.get()));
    ASSERT_EQ(1u, port->Candidates().size());
    const Candidate& relay = port->Candidates()[0];
    EXPECT_EQ(RELAY_PORT_TYPE, relay.type());
    EXPECT_EQ(c.url, relay.url());
    EXPECT_EQ(c.type_preference, relay.priority() >> 24);
    EXPECT_EQ(c.relay_protocol, relay.relay_protocol());
    EXPECT_EQ(Ip(NatNetwork::kServerIp), relay.address().ipaddr());
    // No NAT between: the mapped address is the client's own.
    EXPECT_EQ(Ip(NatNetwork::kInsideIp), relay.related_address().ipaddr());
    EXPECT_NE(0, relay.related_address().port());
  }
}

TEST_F(TurnPortCoturnTest, RefusalsFailThePort) {
  StartCoturn();
  struct Case {
    const char* name;
    ProtocolType proto;
    const char* password;
    int ice_flags;
    const char* log;
  };
  const Case cases[] = {
      {"wrong password", PROTO_UDP, "wrong", 3, "Failed to authenticate with the server"},
      // coturn does not know the island call id, which it must understand.
      {"island call id", PROTO_UDP, "secret", 1, "code=420"},
      {"self-signed certificate", PROTO_TLS, "secret", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KivGlobalConfig::ice_flags = c.ice_flags;
    errors_ = 0;
    kiv_test::CapturingLogSink log;
    std::unique_ptr<TurnPort> port = MakePort(c.proto, c.password);
    EXPECT_FALSE(Allocate(port.get()));
    EXPECT_EQ(1, errors_);
    EXPECT_TRUE(log.Contains(c.log));
  }
}

TEST_F(TurnPortCoturnTest, RefreshOnTheClockSurvivesAStaleNonce) {
  StartCoturn({"--stale-nonce=1"});
  std::unique_ptr<TurnPort> port = MakePort(PROTO_UDP);
  ASSERT_TRUE(Allocate(port.get()));
  // coturn's nonce lives one second of real time on its own clock, which
  // ticks in whole seconds: past three seconds it is stale for sure.
  kiv_test::PumpUntil([] { return false; }, 3500);
  kiv_test::CapturingLogSink log;
  FreezeClock();
  Advance(539000 - 3500);
  EXPECT_TRUE(refresh_results_.empty());
  Advance(1500);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !refresh_results_.empty(); }));
  EXPECT_EQ(std::vector<int>{0}, refresh_results_);
  EXPECT_TRUE(port->ready());
  EXPECT_TRUE(WaitForCoturn("error 438: Stale nonce"));
  EXPECT_TRUE(WaitForCoturn("REFRESH processed, success"));
  // The retry with the new nonce is quiet.
  EXPECT_EQ(1, log.Count("TURN refresh request sent"));
  EXPECT_GE(port->RefreshRttInfo().second, 0);
}

TEST_F(TurnPortCoturnTest, DestroyingAReadyPortEndsTheAllocation) {
  StartCoturn();
  std::unique_ptr<TurnPort> port = MakePort(PROTO_UDP);
  ASSERT_TRUE(Allocate(port.get()));
  StunCapture capture(dir_.path());
  ASSERT_TRUE(capture.Start());
  port.reset();
  EXPECT_TRUE(WaitForCoturn("lifetime=0"));
  // Exactly one Refresh, with LIFETIME 0 (the release is never resent).
  EXPECT_EQ(std::vector<std::string>{"0\t"}, capture.Lines("0x0004"));
}

// coturn takes a ticket only from a new five-tuple: from the same one it
// refuses the renewal, which then ends like any refused refresh.
TEST_F(TurnPortCoturnTest, MobilityTicketIsStoredAndSentOnRenewal) {
  StartCoturn({"--mobility"});
  std::unique_ptr<TurnPort> port = MakePort(PROTO_UDP);
  ASSERT_TRUE(Allocate(port.get()));
  EXPECT_FALSE(port->mobility_ticket().empty());
  FreezeClock();
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(port->RenewMobilityTicket(600));
  Advance(1);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !refresh_results_.empty(); }));
  EXPECT_TRUE(log.Contains("TURN refresh request prepared with ticket of length " +
                           std::to_string(port->mobility_ticket().size())));
  EXPECT_TRUE(WaitForCoturn("Mobility ticket cannot be used for a stable"));
  EXPECT_EQ(400, refresh_results_[0]);
  Advance(0);
  EXPECT_EQ(TurnPort::STATE_RECEIVEONLY, port->turn_state());
}

// Over every transport: a TCP or TLS port that waited after the 405 never
// allocated with a server that has no mobility.
TEST_F(TurnPortCoturnTest, WithoutMobilityTheAllocationHasNoTicket) {
  StartCoturn();
  for (ProtocolType proto : {PROTO_UDP, PROTO_TCP, PROTO_TLS}) {
    SCOPED_TRACE(ProtoToString(proto));
    std::unique_ptr<TurnPort> port = MakePort(proto);
    port->SetTlsCertPolicy(TLS_CERT_POLICY_INSECURE_NO_CHECK);
    ASSERT_TRUE(Allocate(port.get()));
    // coturn without --mobility either refuses the ticket (405, the next
    // Allocate goes without) or ignores it: no ticket either way.
    EXPECT_TRUE(port->mobility_ticket().empty());
    EXPECT_FALSE(port->RenewMobilityTicket(600));
  }
}

TEST_F(TurnPortCoturnTest, DataEchoesThroughTheRelay) {
  StartCoturn();
  kiv_test::ChildProcess peer(net_.ServerCommand({"turnutils_peer", "-L", NatNetwork::kServerIp,
                                                  "-p", std::to_string(kPeerPort)}),
                              true);
  ASSERT_TRUE(peer.started());
  std::unique_ptr<TurnPort> port = MakePort(PROTO_UDP);
  ASSERT_TRUE(Allocate(port.get()));
  const rtc::SocketAddress peer_addr(NatNetwork::kServerIp, kPeerPort);
  StunCapture capture(dir_.path());
  ASSERT_TRUE(capture.Start());
  kiv_test::CapturingLogSink log;
  Connection* conn = ConnectPeer(port.get(), peer_addr);
  ASSERT_NE(nullptr, conn);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !permission_results_.empty(); }));
  EXPECT_EQ(0, permission_results_[0]);
  // The peer may still be starting: the first payloads are resent until an
  // echo comes back.
  int sent = 0;
  ASSERT_TRUE(kiv_test::PumpUntil(
      [&] {
        const std::string text = "payload " + std::to_string(sent++);
        port->SendTo(text.data(), text.size(), peer_addr, rtc::PacketOptions(), true);
        return kiv_test::PumpUntil([&] { return !received_.empty(); }, 100);
      },
      10000));
  EXPECT_EQ(0u, received_[0].find("payload "));
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return log.Contains("Channel bind for"); }));
  received_.clear();
  for (int i = 0; i < 5; ++i) {
    const std::string text = "bound " + std::to_string(i);
    EXPECT_EQ(static_cast<int>(text.size()),
              port->SendTo(text.data(), text.size(), peer_addr, rtc::PacketOptions(), true));
  }
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return received_.size() == 5; }));
  EXPECT_EQ("bound 4", received_[4]);
  EXPECT_EQ(1, log.Count("TURN channel bind request sent"));
  EXPECT_EQ(std::vector<std::string>{"\t0x4000"}, capture.Lines("0x0009"));
}

TEST_F(TurnPortCoturnTest, DeniedPeerIsPrunedWith403) {
  StartCoturn();
  std::unique_ptr<TurnPort> port = MakePort(PROTO_UDP);
  ASSERT_TRUE(Allocate(port.get()));
  Connection* conn = ConnectPeer(port.get(), rtc::SocketAddress(kDeniedPeerIp, kPeerPort));
  ASSERT_NE(nullptr, conn);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !permission_results_.empty(); }));
  EXPECT_EQ(403, permission_results_[0]);
  EXPECT_TRUE(conn->pruned());
}

// The second port of one UDP socket gets 437 (the five-tuple is taken),
// moves to a socket of its own and allocates there.
TEST_F(TurnPortCoturnTest, SecondPortOnASharedSocketMovesToItsOwn) {
  StartCoturn();
  std::unique_ptr<rtc::AsyncPacketSocket> socket(factory_.CreateUdpSocket(
      rtc::SocketAddress(NatNetwork::kInsideIp, 0), 0, 0));
  ASSERT_NE(nullptr, socket);
  std::unique_ptr<TurnPort> first = MakePort(PROTO_UDP, "secret", socket.get());
  std::unique_ptr<TurnPort> second = MakePort(PROTO_UDP, "secret", socket.get());
  // The shared socket's packets go to each port until one takes them, as
  // the allocation sequence hands them on.
  struct Router : public sigslot::has_slots<> {
    std::vector<TurnPort*> ports;
    void OnRead(rtc::AsyncPacketSocket* s, const char* data, size_t size,
                const rtc::SocketAddress& from, const rtc::PacketTime& time) {
      for (TurnPort* port : ports) {
        if (port->HandleIncomingPacket(s, data, size, from, time))
          return;
      }
    }
  } router;
  router.ports = {first.get(), second.get()};
  socket->SignalReadPacket.connect(&router, &Router::OnRead);
  ASSERT_TRUE(Allocate(first.get()));
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Allocate(second.get()));
  EXPECT_TRUE(log.Contains("code=437"));
  EXPECT_TRUE(log.Contains("STUN_ERROR_ALLOCATION_MISMATCH, retry = 1"));
  EXPECT_FALSE(second->SharedSocket());
  EXPECT_TRUE(first->SharedSocket());
  EXPECT_NE(first->Candidates()[0].address(), second->Candidates()[0].address());
}

}  // namespace
}  // namespace cricket
