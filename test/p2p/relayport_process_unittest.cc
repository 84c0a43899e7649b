#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/pump_until.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/relayport.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/rtc_base/asyncudpsocket.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
namespace {

// The port's ICE credentials: every message to the server carries the
// username fragment as USERNAME; no log line may carry the password.
const char kUfrag[] = "ufrag-7f3a";
const char kIcePassword[] = "ice-pass-91c2";
// A legacy relay entry's account, which the port does not send.
const char kAccount[] = "relay-user-5d20";
const char kAccountPassword[] = "relay-pass-e4b1";

const rtc::SocketAddress kMapped("203.0.113.9", 5000);

// The legacy relay server fixture as a process: a UDP and a TCP address.
class RelayServer {
 public:
  explicit RelayServer(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     kiv_test::FixturePath("legacy_relay_fixture.py"),
                                     "--user", kUfrag};
    argv.insert(argv.end(), options.begin(), options.end());
    process_ = std::make_unique<kiv_test::ChildProcess>(argv);
    const int udp = kiv_test::StartFixtureAndReadPort(process_.get());
    std::string tcp;
    if (udp > 0 && process_->WaitForLine("TCP ", &tcp)) {
      udp_ = ProtocolAddress(rtc::SocketAddress("127.0.0.1", udp), PROTO_UDP);
      tcp_ = ProtocolAddress(rtc::SocketAddress("127.0.0.1", std::stoi(tcp)), PROTO_TCP);
    }
  }
  bool ok() const { return udp_.address.port() != 0; }
  const ProtocolAddress& udp() const { return udp_; }
  const ProtocolAddress& tcp() const { return tcp_; }
  // The next line the server prints; empty when none comes.
  std::string NextLine() {
    std::string line;
    return process_->ReadLine(&line, 15000) ? line : "";
  }
  void Command(const std::string& line) { process_->Write(line + "\n"); }
  // Marks the present point among the server's UDP arrivals: the next line
  // is "PROBE" unless the port sent something before.
  void Probe() {
    std::unique_ptr<rtc::Socket> probe(
        rtc::Thread::Current()->socketserver()->CreateSocket(AF_INET, SOCK_DGRAM));
    probe->SendTo("PROBE", 5, udp_.address);
  }

 private:
  std::unique_ptr<kiv_test::ChildProcess> process_;
  ProtocolAddress udp_;
  ProtocolAddress tcp_;
};

// A peer of the relay on a loopback UDP socket.
class Peer : public sigslot::has_slots<> {
 public:
  Peer() {
    rtc::AsyncSocket* raw =
        rtc::Thread::Current()->socketserver()->CreateAsyncSocket(AF_INET, SOCK_DGRAM);
    raw->Bind(rtc::SocketAddress("127.0.0.1", 0));
    socket_ = std::make_unique<rtc::AsyncUDPSocket>(raw);
    socket_->SignalReadPacket.connect(this, &Peer::OnReadPacket);
  }
  rtc::SocketAddress address() const { return socket_->GetLocalAddress(); }
  void SendTo(const std::string& text, const rtc::SocketAddress& to) {
    socket_->SendTo(text.data(), text.size(), to, rtc::PacketOptions());
  }
  std::vector<std::string> received;
  rtc::SocketAddress last_from;

 private:
  void OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                    const rtc::SocketAddress& from, const rtc::PacketTime&) {
    received.emplace_back(data, size);
    last_from = from;
  }
  std::unique_ptr<rtc::AsyncUDPSocket> socket_;
};

Candidate Remote(const std::string& type, const std::string& protocol,
                 const rtc::SocketAddress& address) {
  Candidate c;
  c.set_type(type);
  c.set_protocol(protocol);
  c.set_address(address);
  c.set_component(1);
  return c;
}

// Relay ports made by hand on loopback against the fixture, on the fake
// clock.
class RelayPortTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  RelayPortTest()
      : clock_(1000 * rtc::kNumNanosecsPerMillisec),
        network_("lo", "loopback", rtc::IPAddress(INADDR_LOOPBACK), 8) {}

  RelayPort* MakePort(const std::vector<ProtocolAddress>& servers) {
    port_ = std::make_unique<RelayPort>(rtc::Thread::Current(), &factory_, &network_,
                                        rtc::IPAddress(INADDR_LOOPBACK), 0, 0, kUfrag,
                                        kIcePassword);
    port_->SignalPortComplete.connect(this, &RelayPortTest::OnComplete);
    port_->SignalPortError.connect(this, &RelayPortTest::OnError);
    port_->SignalConnectFailure.connect(this, &RelayPortTest::OnConnectFailure);
    port_->SignalSoftTimeout.connect(this, &RelayPortTest::OnSoftTimeout);
    port_->SignalUnknownAddress.connect(this, &RelayPortTest::OnUnknownAddress);
    // Kept through the long waits: a port without connections dies.
    port_->KeepAliveUntilPruned();
    for (const ProtocolAddress& server : servers) {
      port_->AddServerAddress(server);
      port_->AddExternalAddress(server);
    }
    return port_.get();
  }
  // What is due now, with loopback packets given time to arrive.
  void Run() { kiv_test::RunDueHops(); }
  void Advance(int ms) {
    clock_.AdvanceTimeMillis(ms);
    Run();
  }
  Connection* ConnectionTo(const rtc::SocketAddress& peer) {
    Connection* conn =
        port_->CreateConnection(Remote(LOCAL_PORT_TYPE, UDP_PROTOCOL_NAME, peer),
                                PortInterface::ORIGIN_MESSAGE);
    conn->SignalReadPacket.connect(this, &RelayPortTest::OnConnectionPacket);
    return conn;
  }

  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }
  void OnConnectFailure(const ProtocolAddress* address) { failed_.push_back(*address); }
  void OnSoftTimeout(const ProtocolAddress* address) { soft_timeouts_.push_back(*address); }
  void OnUnknownAddress(PortInterface*, const rtc::SocketAddress&, ProtocolType, IceMessage*,
                        const std::string&, bool) {
    ++unknown_addresses_;
  }
  void OnConnectionPacket(Connection* conn, const char* data, size_t size,
                          const rtc::PacketTime&) {
    delivered_.push_back(conn->remote_candidate().address().ToString() + " " +
                         std::string(data, size));
  }

  rtc::ScopedFakeClock clock_;
  rtc::Network network_;
  rtc::BasicPacketSocketFactory factory_;
  kiv_test::CapturingLogSink log_;
  std::unique_ptr<RelayPort> port_;
  int completes_ = 0;
  int errors_ = 0;
  int unknown_addresses_ = 0;
  std::vector<ProtocolAddress> failed_;
  std::vector<ProtocolAddress> soft_timeouts_;
  std::vector<std::string> delivered_;
};

// One "relay" candidate per external address (the server's and the mapped
// one), type preference 2, no related address; the renewal every 600000 ms
// adds nothing.
TEST_F(RelayPortTest, AllocationAnnouncesOneRelayCandidatePerExternalAddress) {
  RelayServer server({"--mapped", kMapped.ToString()});
  ASSERT_TRUE(server.ok());
  RelayPort* port = MakePort({server.udp()});
  port->PrepareAddress();
  EXPECT_EQ("ALLOCATE 1 udp user=ok", server.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ > 0; }));
  EXPECT_TRUE(port->IsReady());
  ASSERT_EQ(2u, port->Candidates().size());
  const rtc::SocketAddress expected[] = {server.udp().address, kMapped};
  for (size_t i = 0; i < 2; ++i) {
    const Candidate& c = port->Candidates()[i];
    EXPECT_EQ(expected[i], c.address());
    EXPECT_EQ(RELAY_PORT_TYPE, c.type());
    EXPECT_EQ("udp", c.protocol());
    EXPECT_EQ("udp", c.relay_protocol());
    EXPECT_EQ(2u, c.priority() >> 24);
    EXPECT_TRUE(c.related_address().IsNil());
  }

  Advance(599999);
  server.Probe();
  EXPECT_EQ("PROBE", server.NextLine());
  Advance(1);
  EXPECT_EQ("ALLOCATE 2 udp user=ok", server.NextLine());
  Run();
  EXPECT_EQ(2u, port->Candidates().size());
  EXPECT_EQ(1, completes_);
  EXPECT_FALSE(log_.Contains(kIcePassword));
}

// Unanswered, the ALLOCATE goes out at 0, 200, 400, 800 and 1600 ms; at
// 3200 ms the entry moves on to the next server.
TEST_F(RelayPortTest, UnansweredUdpAllocateRetransmitsThenTriesTheNextServer) {
  RelayServer silent({"--mode", "silent"});
  RelayServer answering({});
  ASSERT_TRUE(silent.ok() && answering.ok());
  RelayPort* port = MakePort({silent.udp(), answering.udp()});
  port->PrepareAddress();
  int now = 0;
  const int sends[] = {0, 200, 400, 800, 1600};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(sends[i]);
    if (sends[i] > 0) {
      Advance(sends[i] - 1 - now);
      silent.Probe();
      EXPECT_EQ("PROBE", silent.NextLine());
      Advance(1);
      now = sends[i];
    }
    EXPECT_EQ("ALLOCATE " + std::to_string(i + 1) + " udp user=ok", silent.NextLine());
  }
  Advance(3199 - now);
  EXPECT_TRUE(failed_.empty());
  EXPECT_EQ(0, completes_);
  Advance(1);
  ASSERT_EQ(1u, failed_.size());
  EXPECT_EQ(silent.udp(), failed_[0]);
  EXPECT_TRUE(log_.Contains("Allocate request timed out"));
  EXPECT_EQ("ALLOCATE 1 udp user=ok", answering.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ > 0; }));
  silent.Probe();
  EXPECT_EQ("PROBE", silent.NextLine()) << "the silent server got more than five";
  EXPECT_TRUE(soft_timeouts_.empty());
  EXPECT_EQ(0, errors_);

  // Past the end of the list an entry stays unconnected, and the port ends
  // its gathering with an error.
  RelayServer alone({"--mode", "silent"});
  ASSERT_TRUE(alone.ok());
  MakePort({alone.udp()})->PrepareAddress();
  for (int step = 0; step < 40; ++step)
    Advance(100);
  EXPECT_TRUE(log_.Contains("No more relay addresses left to try"));
  EXPECT_FALSE(port_->IsReady());
  EXPECT_EQ(1, errors_);
}

// A TCP server that has not allocated within 3000 ms: soft time-out,
// connect failure, next server.
TEST_F(RelayPortTest, TcpServerSilentForThreeSecondsIsLeftForTheNext) {
  RelayServer silent({"--mode", "silent"});
  RelayServer answering({});
  ASSERT_TRUE(silent.ok() && answering.ok());
  RelayPort* port = MakePort({silent.tcp(), answering.udp()});
  port->PrepareAddress();
  // The connect and the ALLOCATE after it happen in real time.
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return log_.Contains("relay tcp connected to "); }));
  EXPECT_EQ("ALLOCATE 1 tcp user=ok", silent.NextLine());
  Advance(2999);
  EXPECT_TRUE(soft_timeouts_.empty());
  Advance(1);
  ASSERT_EQ(1u, soft_timeouts_.size());
  EXPECT_EQ(silent.tcp(), soft_timeouts_[0]);
  ASSERT_EQ(1u, failed_.size());
  EXPECT_EQ(silent.tcp(), failed_[0]);
  EXPECT_TRUE(log_.Contains("Relay 1 connection to " + silent.tcp().address.ToString() +
                            " timed out"));
  EXPECT_EQ("ALLOCATE 1 udp user=ok", answering.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ > 0; }));
  EXPECT_TRUE(port->IsReady());
}

TEST_F(RelayPortTest, AllocatesOverTcp) {
  RelayServer server({"--mapped", kMapped.ToString()});
  ASSERT_TRUE(server.ok());
  RelayPort* port = MakePort({server.tcp()});
  port->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return log_.Contains("relay tcp connected to "); }));
  EXPECT_EQ("ALLOCATE 1 tcp user=ok", server.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ > 0; }));
  ASSERT_EQ(2u, port->Candidates().size());
  EXPECT_EQ("tcp", port->Candidates()[0].protocol());
  EXPECT_EQ(kMapped, port->Candidates()[1].address());
  EXPECT_EQ("udp", port->Candidates()[1].protocol());

  // The connect time-out of an attempt that allocated reports nothing, and
  // a later peer's allocation goes to the same server.
  Advance(3000);
  EXPECT_TRUE(soft_timeouts_.empty());
  EXPECT_TRUE(failed_.empty());
  const std::string payload = "to a second peer";
  port->SendTo(payload.data(), payload.size(), rtc::SocketAddress("127.0.0.1", 40001),
               rtc::PacketOptions(), true);
  port->SendTo(payload.data(), payload.size(), rtc::SocketAddress("127.0.0.1", 40002),
               rtc::PacketOptions(), true);
  EXPECT_EQ(2u, port->entry_count());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return log_.Count("relay tcp connected to ") == 2; }));
  std::string line;
  do {
    line = server.NextLine();
  } while (!line.empty() && line.compare(0, 9, "ALLOCATE ") != 0);
  EXPECT_EQ("ALLOCATE 2 tcp user=ok", line);
  EXPECT_FALSE(log_.Contains("No more relay addresses left to try"));
}

// Payload goes wrapped in a SEND asking for the lock; once the server
// confirmed it, unwrapped both ways. Another peer's data comes as a DATA
// indication.
TEST_F(RelayPortTest, DataIsWrappedUntilTheServerLocksThePeer) {
  RelayServer server({});
  ASSERT_TRUE(server.ok());
  Peer peer, other;
  RelayPort* port = MakePort({server.udp()});
  const std::string early = "before any allocation";
  EXPECT_EQ(-1, port->SendTo(early.data(), early.size(), peer.address(), rtc::PacketOptions(),
                             true));
  EXPECT_EQ(ENOTCONN, port->GetError());

  port->PrepareAddress();
  EXPECT_EQ("ALLOCATE 1 udp user=ok", server.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ > 0; }));
  ConnectionTo(peer.address());
  ConnectionTo(other.address());

  const std::string first = "first payload";
  EXPECT_EQ(static_cast<int>(first.size()),
            port->SendTo(first.data(), first.size(), peer.address(), rtc::PacketOptions(), true));
  EXPECT_EQ("SEND cookie=ok user=ok lock=1 to=" + peer.address().ToString() + " len=13",
            server.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !peer.received.empty(); }));
  EXPECT_EQ(first, peer.received[0]);
  const rtc::SocketAddress relayed = peer.last_from;
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return port->IsLocked(peer.address()); }));

  const std::string second = "second";
  EXPECT_EQ(6, port->SendTo(second.data(), second.size(), peer.address(), rtc::PacketOptions(),
                            true));
  EXPECT_EQ("RAW 6", server.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return peer.received.size() == 2; }));
  EXPECT_EQ(second, peer.received[1]);

  peer.SendTo("answer", relayed);
  other.SendTo("from the other peer", relayed);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return delivered_.size() == 2; }));
  EXPECT_EQ(peer.address().ToString() + " answer", delivered_[0]);
  EXPECT_EQ(other.address().ToString() + " from the other peer", delivered_[1]);
  EXPECT_EQ(1u, port->entry_count());
  EXPECT_FALSE(log_.Contains(kIcePassword));
}

// An allocated port pairs with UDP candidates and with TCP ones only from
// its own side; never with another relay candidate.
TEST_F(RelayPortTest, MakesConnectionsOnlyToReachableCandidates) {
  RelayServer server({});
  ASSERT_TRUE(server.ok());
  RelayPort* port = MakePort({server.udp()});
  port->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ > 0; }));
  struct Case {
    const char* name;
    Candidate remote;
    PortInterface::CandidateOrigin origin;
    bool made;
  };
  const Case cases[] = {
      {"udp host", Remote(LOCAL_PORT_TYPE, "udp", rtc::SocketAddress("127.0.0.1", 5000)),
       PortInterface::ORIGIN_MESSAGE, true},
      {"relay", Remote(RELAY_PORT_TYPE, "udp", rtc::SocketAddress("127.0.0.1", 5001)),
       PortInterface::ORIGIN_MESSAGE, false},
      {"tcp from signalling", Remote(LOCAL_PORT_TYPE, "tcp", rtc::SocketAddress("127.0.0.1", 5002)),
       PortInterface::ORIGIN_MESSAGE, false},
      {"tcp from this port", Remote(LOCAL_PORT_TYPE, "tcp", rtc::SocketAddress("127.0.0.1", 5003)),
       PortInterface::ORIGIN_THIS_PORT, true},
      {"IPv6", Remote(LOCAL_PORT_TYPE, "udp", rtc::SocketAddress("::1", 5000)),
       PortInterface::ORIGIN_MESSAGE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.made, port->CreateConnection(c.remote, c.origin) != nullptr);
  }
}

// Packets from the server that are not to be delivered.
TEST_F(RelayPortTest, DropsWhatTheServerMustNotDeliver) {
  RelayServer server({});
  ASSERT_TRUE(server.ok());
  Peer peer;
  RelayPort* port = MakePort({server.udp()});
  port->PrepareAddress();
  EXPECT_EQ("ALLOCATE 1 udp user=ok", server.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ > 0; }));
  ConnectionTo(peer.address());

  // Server messages in hex: a 16-byte id of zeros, then MAGIC-COOKIE.
  const std::string id(32, '0');
  const std::string cookie = "000f000472c64bc6";
  struct Case {
    const char* name;
    std::string command;
    const char* log_line;
  };
  const Case cases[] = {
      // 27 bytes cannot hold the cookie at 24 to 27: raw data, and the
      // entry is not locked.
      {"27 bytes while unlocked", "RAW 01150007" + id + cookie.substr(0, 14),
       "Dropping packet: entry not locked"},
      {"IPv6 source", "DATA6 6869", "Source address has bad family"},
      {"length beyond the packet", "RAW 00010010" + id + cookie, "Incoming packet was not STUN"},
      {"binding request", "RAW 00010008" + id + cookie, "Received BAD stun type from server: 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Command(c.command);
    EXPECT_TRUE(kiv_test::PumpUntil([&] { return log_.Contains(c.log_line); }));
  }
  Run();
  EXPECT_TRUE(delivered_.empty());
  EXPECT_EQ(0, unknown_addresses_);
}

// Every peer that receives payload gets an allocation of its own, up to a
// bound; the packets of further peers go through the first allocation.
TEST_F(RelayPortTest, AllocationsPerPeerAreBounded) {
  RelayServer server({});
  ASSERT_TRUE(server.ok());
  RelayPort* port = MakePort({server.udp()});
  port->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ > 0; }));
  const size_t peers = RelayPort::kMaxEntries + 4;
  const std::string payload = "x";
  for (size_t i = 0; i < peers; ++i) {
    const rtc::SocketAddress peer("127.0.0.1", static_cast<int>(40000 + i));
    EXPECT_EQ(1, port->SendTo(payload.data(), 1, peer, rtc::PacketOptions(), true));
  }
  EXPECT_EQ(RelayPort::kMaxEntries, port->entry_count());
  EXPECT_EQ(4, log_.Count("Relay allocation limit of"));
  // A connectivity check never makes an allocation.
  EXPECT_EQ(1, port->SendTo(payload.data(), 1, rtc::SocketAddress("127.0.0.1", 39999),
                            rtc::PacketOptions(), false));
  EXPECT_EQ(RelayPort::kMaxEntries, port->entry_count());
}

// An error answer to a connection's first ALLOCATE is retried after
// 600000 ms; the error answer to that retry, created 600000 ms before it
// went out, schedules nothing more.
TEST_F(RelayPortTest, AllocateErrorRetriesOnceWithinTheRetryWindow) {
  RelayServer server({"--mode", "error"});
  ASSERT_TRUE(server.ok());
  RelayPort* port = MakePort({server.udp()});
  port->PrepareAddress();
  EXPECT_EQ("ALLOCATE 1 udp user=ok", server.NextLine());
  const std::string error_line = "Allocate error response: code=500 reason='Server Error'";
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return log_.Count(error_line) == 1; }));
  // Gathering ends here; the retry may still allocate later.
  EXPECT_EQ(1, errors_);
  Advance(600000);
  EXPECT_EQ("ALLOCATE 2 udp user=ok", server.NextLine());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return log_.Count(error_line) == 2; }));
  Advance(600000);
  server.Probe();
  EXPECT_EQ("PROBE", server.NextLine());
  EXPECT_FALSE(port->IsReady());
  EXPECT_TRUE(port->Candidates().empty());
  EXPECT_TRUE(failed_.empty());
  EXPECT_EQ(1, errors_);
}

// A session whose configuration holds a legacy relay entry gathers its
// relay candidates, and finishes gathering also when the server refuses.
TEST(RelayPortAllocatorTest, SessionGathersLegacyRelayCandidates) {
  const int saved_rtc = webrtc::KivGlobalConfig::connect_to_which_rtc_;
  webrtc::KivGlobalConfig::connect_to_which_rtc_ = 1;
  struct Case {
    const char* mode;
    size_t candidates;
  };
  const Case cases[] = {{"answer", 2}, {"error", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RelayServer server({"--mapped", kMapped.ToString(), "--mode", c.mode});
    ASSERT_TRUE(server.ok());
    rtc::FakeNetworkManager network_manager;
    network_manager.set_default_local_ipv4(rtc::IPAddress(INADDR_LOOPBACK));
    BasicPortAllocator allocator(&network_manager, nullptr);
    RelayServerConfig legacy(RELAY_GTURN);
    legacy.ports = {server.udp()};
    legacy.credentials = RelayCredentials(kAccount, kAccountPassword);
    allocator.SetConfiguration({}, {legacy}, 0, true);
    // Relay-only flags without IPv6: one network, the IPv4 any-address one.
    allocator.set_flags((0x414B & ~PORTALLOCATOR_ENABLE_IPV6) |
                        PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION);
    allocator.set_step_delay(50);
    std::unique_ptr<PortAllocatorSession> session =
        allocator.CreateSession("audio", 1, kUfrag, kIcePassword);
    struct Listener : public sigslot::has_slots<> {
      void OnCandidates(PortAllocatorSession*, const std::vector<Candidate>& c) {
        signalled.insert(signalled.end(), c.begin(), c.end());
      }
      void OnDone(PortAllocatorSession*) { done = true; }
      std::vector<Candidate> signalled;
      bool done = false;
    } listener;
    session->SignalCandidatesReady.connect(&listener, &Listener::OnCandidates);
    session->SignalCandidatesAllocationDone.connect(&listener, &Listener::OnDone);
    kiv_test::CapturingLogSink log;
    session->StartGettingPorts();
    ASSERT_TRUE(
        kiv_test::PumpUntil([&] { return log.Contains("Connecting to relay via udp"); }));
    EXPECT_EQ("ALLOCATE 1 udp user=ok", server.NextLine());
    EXPECT_TRUE(kiv_test::PumpUntil([&] { return listener.done; }));
    ASSERT_EQ(c.candidates, listener.signalled.size());
    if (c.candidates > 0) {
      EXPECT_EQ(RELAY_PORT_TYPE, listener.signalled[0].type());
      EXPECT_EQ(kUfrag, listener.signalled[0].username());
      EXPECT_EQ(server.udp().address, listener.signalled[0].address());
      EXPECT_EQ(kMapped, listener.signalled[1].address());
    }
    EXPECT_FALSE(log.Contains(kIcePassword));
    EXPECT_FALSE(log.Contains(kAccountPassword));
  }
  webrtc::KivGlobalConfig::connect_to_which_rtc_ = saved_rtc;
}

}  // namespace
}  // namespace cricket
