#include "webrtc/p2p/client/basicportallocator.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/test_stun_server.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace cricket {
namespace {

using webrtc::KivGlobalConfig;

const uint32_t kRelayOnlyFlags = 0x414B | PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION;
const uint32_t kNormalFlags = 0x4140 | PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION;

// A TURN port that "allocates" at once: its relayed address comes from the
// test, keyed by the server address; no relayed address, a port error.
class ScriptedTurnPort : public TurnPort {
 public:
  ScriptedTurnPort(const CreateRelayPortArgs& args, const rtc::SocketAddress& relayed)
      : TurnPort(args.network_thread, args.socket_factory, args.network, args.ip, args.min_port,
                 args.max_port, args.username, args.password, args.server,
                 args.config->credentials, args.config->priority, args.origin),
        relayed_(relayed) {}
  // On the sequence's shared socket.
  ScriptedTurnPort(const CreateRelayPortArgs& args, rtc::AsyncPacketSocket* shared,
                   const rtc::SocketAddress& relayed)
      : TurnPort(args.network_thread, args.socket_factory, args.network, shared, args.username,
                 args.password, args.server, args.config->credentials, args.config->priority,
                 args.origin),
        relayed_(relayed) {}
  bool HandleIncomingPacket(rtc::AsyncPacketSocket*, const char*, size_t,
                            const rtc::SocketAddress&, const rtc::PacketTime&) override {
    ++packets;
    return take_packets;
  }
  int packets = 0;
  bool take_packets = true;
  // Outlives the port.
  int* prepare_count = nullptr;
  void PrepareAddress() override {
    ++prepared;
    if (prepare_count)
      ++*prepare_count;
    if (relayed_.IsNil()) {
      SignalPortError(this);
      return;
    }
    AddAddress(relayed_, relayed_, rtc::SocketAddress("198.51.100.1", 1000), UDP_PROTOCOL_NAME,
               ProtoToString(server_address().proto), "", RELAY_PORT_TYPE, 2, 0, "", true);
    SignalPortComplete(this);
  }
  int prepared = 0;

 private:
  const rtc::SocketAddress relayed_;
};

class ScriptedRelayPortFactory : public RelayPortFactoryInterface {
 public:
  std::unique_ptr<TurnPort> Create(const CreateRelayPortArgs& args) override {
    auto port = args.shared_socket
                    ? std::make_unique<ScriptedTurnPort>(args, args.shared_socket,
                                                         relayed[args.server.address])
                    : std::make_unique<ScriptedTurnPort>(args, relayed[args.server.address]);
    port->prepare_count = &prepared_total;
    made.push_back(port.get());
    return port;
  }
  std::map<rtc::SocketAddress, rtc::SocketAddress> relayed;
  std::vector<ScriptedTurnPort*> made;
  int prepared_total = 0;
};

RelayServerConfig Turn(const std::vector<ProtocolAddress>& ports) {
  RelayServerConfig config(RELAY_TURN);
  config.ports = ports;
  config.credentials = RelayCredentials("user", "pass");
  return config;
}

class BasicPortAllocatorSessionTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  BasicPortAllocatorSessionTest()
      : clock_(1000 * rtc::kNumNanosecsPerMillisec), allocator_(&network_manager_, nullptr) {
    saved_rtc_ = KivGlobalConfig::connect_to_which_rtc_;
    saved_ice_flags_ = KivGlobalConfig::ice_flags;
    allocator_.set_relay_port_factory(&relay_factory_);
    allocator_.set_step_delay(50);
    network_manager_.set_default_local_ipv4(rtc::IPAddress(INADDR_LOOPBACK));
  }
  ~BasicPortAllocatorSessionTest() override {
    session_.reset();
    KivGlobalConfig::connect_to_which_rtc_ = saved_rtc_;
    KivGlobalConfig::ice_flags = saved_ice_flags_;
  }

  void Start(uint32_t flags, const std::string& content = "audio", int component = 1) {
    allocator_.set_flags(flags);
    session_ = allocator_.CreateSession(content, component, "ufrag", "password");
    session_->SignalCandidatesReady.connect(this, &BasicPortAllocatorSessionTest::OnCandidates);
    session_->SignalCandidatesAllocationDone.connect(this,
                                                     &BasicPortAllocatorSessionTest::OnDone);
    session_->SignalPortsPruned.connect(this, &BasicPortAllocatorSessionTest::OnPruned);
    session_->StartGettingPorts();
    Run();
  }
  BasicPortAllocatorSession* session() {
    return static_cast<BasicPortAllocatorSession*>(session_.get());
  }
  // What is due now, with loopback packets given time to arrive.
  void Run() { kiv_test::RunDueHops(); }
  void Advance(int ms) {
    clock_.AdvanceTimeMillis(ms);
    Run();
  }

  // Public: a test may connect them to a session it makes itself.
 public:
  void OnCandidates(PortAllocatorSession*, const std::vector<Candidate>& candidates) {
    signalled_.insert(signalled_.end(), candidates.begin(), candidates.end());
  }
  void OnDone(PortAllocatorSession*) { ++done_; }
  void OnPruned(PortAllocatorSession*, const std::vector<PortInterface*>& ports) {
    pruned_.insert(pruned_.end(), ports.begin(), ports.end());
  }

 protected:
  std::vector<std::string> SignalledTypes() const {
    std::vector<std::string> types;
    for (const Candidate& c : signalled_)
      types.push_back(c.type() + "/" + c.protocol());
    return types;
  }

  rtc::ScopedFakeClock clock_;
  rtc::FakeNetworkManager network_manager_;
  ScriptedRelayPortFactory relay_factory_;
  BasicPortAllocator allocator_;
  std::unique_ptr<PortAllocatorSession> session_;
  std::vector<Candidate> signalled_;
  std::vector<PortInterface*> pruned_;
  int done_ = 0;
  int saved_rtc_;
  int saved_ice_flags_;
};

// Relay-only operation: "Relay" at once, "Tcp" after one step, done after
// two; only relay candidates.
TEST_F(BasicPortAllocatorSessionTest, RelayOnlyPhasesGiveOnlyRelayCandidates) {
  KivGlobalConfig::connect_to_which_rtc_ = 1;
  TestStunServer stun;
  const rtc::SocketAddress turn_server("127.0.0.1", 3478);
  relay_factory_.relayed[turn_server] = rtc::SocketAddress("203.0.113.50", 50000);
  allocator_.SetConfiguration({stun.address()}, {Turn({{turn_server, PROTO_UDP}})}, 0, true);
  kiv_test::CapturingLogSink log;
  Start(kRelayOnlyFlags);
  EXPECT_TRUE(log.Contains("Allocation Phase=Relay"));
  EXPECT_FALSE(log.Contains("Allocation Phase=Tcp"));
  EXPECT_FALSE(log.Contains("Allocation Phase=Udp"));
  Advance(49);
  EXPECT_FALSE(log.Contains("Allocation Phase=Tcp"));
  Advance(1);
  EXPECT_TRUE(log.Contains("Allocation Phase=Tcp"));
  EXPECT_TRUE(log.Contains("AllocationSequence: TCP ports disabled, skipping."));
  EXPECT_EQ(0, done_);
  Advance(50);
  EXPECT_TRUE(log.Contains("Allocation Phase=SslTcp"));
  EXPECT_GE(done_, 1);
  EXPECT_TRUE(session()->CandidatesAllocationDone());
  // The IPv4 any-address network makes the TURN port; the IPv6 one skips
  // the IPv4 server.
  EXPECT_EQ((std::vector<std::string>{"relay/udp"}), SignalledTypes());
  EXPECT_TRUE(log.Contains("Server and local address families are not compatible. "));
  EXPECT_EQ(0, stun.requests());
}

// Normal operation: "Udp" at once to "SslTcp" after three steps, with host
// and server-reflexive candidates.
TEST_F(BasicPortAllocatorSessionTest, NormalPhasesGiveHostAndServerReflexive) {
  KivGlobalConfig::connect_to_which_rtc_ = 2;
  TestStunServer stun;
  stun.set_mapped_address(rtc::SocketAddress("203.0.113.7", 40000));
  allocator_.SetConfiguration({stun.address()}, {}, 0, true);
  kiv_test::CapturingLogSink log;
  Start(kNormalFlags);
  EXPECT_TRUE(log.Contains("Allocation Phase=Udp"));
  EXPECT_TRUE(log.Contains("AllocationSequence: UDPPort will be handling the STUN candidate generation."));
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return signalled_.size() >= 2; }));
  for (int step = 1; step <= 3; ++step) {
    EXPECT_FALSE(log.Contains("Allocation Phase=SslTcp")) << step;
    Advance(50);
  }
  EXPECT_TRUE(log.Contains("Allocation Phase=Relay"));
  EXPECT_TRUE(log.Contains("Allocation Phase=Tcp"));
  EXPECT_TRUE(log.Contains("Allocation Phase=SslTcp"));
  ASSERT_TRUE(kiv_test::PumpUntil([&] { Run(); return done_ > 0; }));
  std::vector<std::string> types = SignalledTypes();
  EXPECT_EQ((std::vector<std::string>{"local/udp", "stun/udp"}), types);
  // The any-address host candidate took the default local address.
  EXPECT_EQ(rtc::IPAddress(INADDR_LOOPBACK), signalled_[0].address().ipaddr());
  EXPECT_EQ(rtc::SocketAddress("203.0.113.7", 40000), signalled_[1].address());
}

// Which networks get an allocation sequence.
TEST_F(BasicPortAllocatorSessionTest, ChoosesNetworks) {
  KivGlobalConfig::connect_to_which_rtc_ = 2;
  network_manager_.AddNetwork("eth0", "192.0.2.2", rtc::ADAPTER_TYPE_ETHERNET);
  network_manager_.AddNetwork("lo", "127.0.0.1", rtc::ADAPTER_TYPE_LOOPBACK);
  network_manager_.AddNetwork("wlan0", "198.51.100.2", rtc::ADAPTER_TYPE_WIFI);
  network_manager_.AddNetwork("wlan6", "2001:db8::2", rtc::ADAPTER_TYPE_WIFI);
  network_manager_.AddNetwork("wwan0", "203.0.113.2", rtc::ADAPTER_TYPE_CELLULAR);
  network_manager_.AddNetwork("eth6", "2001:db8:1::2", rtc::ADAPTER_TYPE_ETHERNET);
  struct Case {
    const char* name;
    uint32_t flags;
    std::vector<std::string> networks;
  };
  const Case cases[] = {
      {"mask 16 drops loopback; IPv6 off", 0, {"eth0", "wlan0", "wwan0"}},
      {"IPv6 but not on Wi-Fi", PORTALLOCATOR_ENABLE_IPV6, {"eth0", "wlan0", "wwan0", "eth6"}},
      {"IPv6 also on Wi-Fi", PORTALLOCATOR_ENABLE_IPV6 | PORTALLOCATOR_ENABLE_IPV6_ON_WIFI,
       {"eth0", "wlan0", "wlan6", "wwan0", "eth6"}},
      {"costly networks dropped", PORTALLOCATOR_DISABLE_COSTLY_NETWORKS, {"eth0", "wlan0"}},
      {"any-address only", PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION, {"any"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv_test::CapturingLogSink log;
    Start(c.flags | PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP);
    std::vector<std::string> started;
    for (const std::string& line : log.lines()) {
      const std::string text = kiv_test::CapturingLogSink::TextOf(line);
      const std::string prefix = "BasicPortAllocateSession::DoAllocate start allocation_sequence on ";
      if (text.compare(0, prefix.size(), prefix) == 0)
        started.push_back(text.substr(prefix.size()));
    }
    ASSERT_EQ(c.networks.size(), started.size());
    for (size_t i = 0; i < started.size(); ++i)
      EXPECT_NE(std::string::npos, started[i].find(c.networks[i])) << started[i];
    session_.reset();
  }
}

TEST_F(BasicPortAllocatorSessionTest, CostlyWifiAndCellularKeepsWifi) {
  KivGlobalConfig::connect_to_which_rtc_ = 2;
  network_manager_.AddNetwork("wlan0", "198.51.100.2", rtc::ADAPTER_TYPE_WIFI);
  network_manager_.AddNetwork("wwan0", "203.0.113.2", rtc::ADAPTER_TYPE_CELLULAR);
  kiv_test::CapturingLogSink log;
  Start(PORTALLOCATOR_DISABLE_COSTLY_NETWORKS | PORTALLOCATOR_DISABLE_UDP |
        PORTALLOCATOR_DISABLE_TCP);
  EXPECT_EQ(1, log.Count("start allocation_sequence on "));
  EXPECT_EQ(1, log.Count("start allocation_sequence on Net[wlan0"));
}

TEST_F(BasicPortAllocatorSessionTest, StopEndsGatheringAndRegatheringWaitsForTheEnd) {
  KivGlobalConfig::connect_to_which_rtc_ = 2;
  allocator_.SetConfiguration({}, {}, 0, true);
  kiv_test::CapturingLogSink log;
  Start(kNormalFlags);
  session_->RegatherOnFailedNetworks(true);
  EXPECT_TRUE(log.Contains("Regather !CandidatesAllocationDone"));
  Advance(50);
  Advance(50);
  Advance(50);
  ASSERT_TRUE(session()->CandidatesAllocationDone());
  const int done_before = done_;
  session_->RegatherOnFailedNetworks(true);
  EXPECT_TRUE(log.Contains("Regather candidates on failed 2 networks"));
  EXPECT_FALSE(session()->CandidatesAllocationDone());

  session_->StopGettingPorts();
  EXPECT_TRUE(session_->IsStopped());
  Run();
  EXPECT_TRUE(log.Contains("OnConfigStop"));
  EXPECT_TRUE(session()->CandidatesAllocationDone());
  EXPECT_GT(done_, done_before);
  // No phase runs after the stop.
  const int phases = log.Count("Allocation Phase=");
  Advance(200);
  EXPECT_EQ(phases, log.Count("Allocation Phase="));
}

TEST_F(BasicPortAllocatorSessionTest, AllocatesWhenTheNetworkManagerSignalsLate) {
  KivGlobalConfig::connect_to_which_rtc_ = 2;
  network_manager_.set_signal_on_start(false);
  kiv_test::CapturingLogSink log;
  Start(kNormalFlags | PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP);
  EXPECT_FALSE(log.Contains("Allocate ports on "));
  network_manager_.SignalNetworksChanged(false);
  EXPECT_TRUE(log.Contains("Network manager has started"));
  EXPECT_TRUE(log.Contains("Allocate ports on 2 networks"));
}

// The id is read before the session adopts the port: the port's
// construction component and generation (1 and 0) whatever the session's;
// the session id tells the sessions apart.
TEST_F(BasicPortAllocatorSessionTest, IslandCallIdCarriesThePortsConstructionComponentAndGeneration) {
  KivGlobalConfig::connect_to_which_rtc_ = 1;
  const rtc::SocketAddress turn_server("127.0.0.1", 3478);
  allocator_.SetConfiguration({}, {Turn({{turn_server, PROTO_UDP}})}, 0, true);
  struct Case {
    int component;
    uint32_t generation;
  };
  const Case cases[] = {{1, 0}, {2, 11}};
  std::set<std::string> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    allocator_.set_flags(kRelayOnlyFlags);
    session_ = allocator_.CreateSession("video", c.component, "ufrag", "password");
    session_->set_generation(c.generation);
    relay_factory_.made.clear();
    session_->StartGettingPorts();
    Run();
    ASSERT_EQ(1u, relay_factory_.made.size());
    EXPECT_EQ(session_->session_id() + "_videox1x0+0+d96", relay_factory_.made[0]->island_call_id());
    ids.insert(relay_factory_.made[0]->island_call_id());
    session_.reset();
  }
  EXPECT_EQ(2u, ids.size());
}

TEST_F(BasicPortAllocatorSessionTest, RelayFilterSignalsRelayWithoutRelatedAddress) {
  KivGlobalConfig::connect_to_which_rtc_ = 1;
  const rtc::SocketAddress turn_server("127.0.0.1", 3478);
  relay_factory_.relayed[turn_server] = rtc::SocketAddress("203.0.113.50", 50000);
  allocator_.SetConfiguration({}, {Turn({{turn_server, PROTO_UDP}})}, 0, true);
  allocator_.set_candidate_filter(CF_RELAY);
  Start(kRelayOnlyFlags);
  ASSERT_EQ(1u, signalled_.size());
  EXPECT_EQ(RELAY_PORT_TYPE, signalled_[0].type());
  EXPECT_EQ(rtc::EmptySocketAddressWithFamily(AF_INET), signalled_[0].related_address());
}

// With every kind of candidate gathered, the filter decides what is
// signalled; relay candidates lose their related address unless reflexive
// ones may be signalled too.
TEST_F(BasicPortAllocatorSessionTest, FilterSelectsTheSignalledKinds) {
  KivGlobalConfig::connect_to_which_rtc_ = 2;
  TestStunServer stun;
  stun.set_mapped_address(rtc::SocketAddress("203.0.113.7", 40000));
  // A UDP TURN server is asked for a binding too: it answers as the STUN
  // server does, so that gathering ends without a time-out.
  TestStunServer turn_server;
  turn_server.set_mapped_address(rtc::SocketAddress("203.0.113.7", 40000));
  relay_factory_.relayed[turn_server.address()] = rtc::SocketAddress("203.0.113.50", 50000);
  allocator_.SetConfiguration({stun.address()}, {Turn({{turn_server.address(), PROTO_UDP}})}, 0,
                              true);
  struct Case {
    const char* name;
    uint32_t filter;
    std::vector<std::string> types;
    bool relay_related_address;
  };
  const Case cases[] = {
      {"all", CF_ALL, {"local/udp", "stun/udp", "relay/udp"}, true},
      {"relay only", CF_RELAY, {"relay/udp"}, false},
      {"reflexive and relay", CF_REFLEXIVE | CF_RELAY, {"stun/udp", "relay/udp"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signalled_.clear();
    done_ = 0;
    allocator_.set_candidate_filter(c.filter);
    Start(kNormalFlags);
    ASSERT_TRUE(kiv_test::PumpUntil([&] {
      Advance(50);
      return done_ > 0;
    }));
    // The IPv6 any-address network gathers no IPv4 server's candidates.
    ASSERT_EQ(c.types, SignalledTypes());
    const Candidate& relay = signalled_.back();
    EXPECT_EQ(rtc::SocketAddress("203.0.113.50", 50000), relay.address());
    EXPECT_EQ(c.relay_related_address ? rtc::SocketAddress("198.51.100.1", 1000)
                                      : rtc::EmptySocketAddressWithFamily(AF_INET),
              relay.related_address());
    session_.reset();
  }
}

// UDP beats TCP beats TLS on one network; a TCP TURN port is prepared
// 10 ms after adoption.
TEST_F(BasicPortAllocatorSessionTest, PrunesLowerPriorityTurnPorts) {
  KivGlobalConfig::connect_to_which_rtc_ = 1;
  KivGlobalConfig::ice_flags = 1;  // No preferred-server bypass needed: no best IP.
  const rtc::SocketAddress udp("127.0.0.1", 3478), tcp("127.0.0.1", 3479), tls("127.0.0.1", 5349);
  relay_factory_.relayed[udp] = rtc::SocketAddress("203.0.113.50", 50000);
  relay_factory_.relayed[tcp] = rtc::SocketAddress("203.0.113.50", 50001);
  relay_factory_.relayed[tls] = rtc::SocketAddress("203.0.113.50", 50002);
  allocator_.SetConfiguration(
      {}, {Turn({{tls, PROTO_TLS}, {tcp, PROTO_TCP}, {udp, PROTO_UDP}})}, 0, true);
  kiv_test::CapturingLogSink log;
  Start(kRelayOnlyFlags);
  ASSERT_EQ(3u, relay_factory_.made.size());
  ScriptedTurnPort* tls_port = relay_factory_.made[0];
  ScriptedTurnPort* tcp_port = relay_factory_.made[1];
  ScriptedTurnPort* udp_port = relay_factory_.made[2];
  EXPECT_EQ(1, tls_port->prepared);
  EXPECT_EQ(0, tcp_port->prepared);
  EXPECT_EQ(1, udp_port->prepared);
  // The UDP port, ready, pruned both lower ports: the TLS one that was
  // ready and the TCP one still waiting for its preparation.
  EXPECT_EQ((std::vector<PortInterface*>{tls_port, tcp_port}), pruned_);
  Advance(9);
  EXPECT_EQ(0, tcp_port->prepared);
  Advance(1);
  EXPECT_EQ(1, tcp_port->prepared);
  EXPECT_EQ(1, log.CountExact("Discarding candidate because port is already done gathering."));
  EXPECT_EQ(1u, session_->ReadyPorts().size());
  EXPECT_EQ(udp_port, session_->ReadyPorts()[0]);
}

// Packets on the shared socket: from the TURN server to the TURN port, then
// to the UDP port when it declines and the sender is also a STUN server;
// from anyone else to the UDP port.
TEST_F(BasicPortAllocatorSessionTest, SharedSocketHandsPacketsToTheRightPort) {
  KivGlobalConfig::connect_to_which_rtc_ = 2;
  TestStunServer turn_server;  // Also configured as the STUN server.
  TestStunServer stranger;
  turn_server.set_mode(TestStunServer::kSilent);
  allocator_.SetConfiguration({turn_server.address()},
                              {Turn({{turn_server.address(), PROTO_UDP}})}, 0, true);
  Start(kNormalFlags | PORTALLOCATOR_DISABLE_TCP);
  Advance(50);
  ASSERT_EQ(1u, relay_factory_.made.size());
  ScriptedTurnPort* turn = relay_factory_.made[0];
  UDPPort* udp = nullptr;
  for (PortInterface* port : session_->ReadyPorts()) {
    if (port->Type() == LOCAL_PORT_TYPE && port->Network()->GetBestIP().family() == AF_INET)
      udp = static_cast<UDPPort*>(port);
  }
  ASSERT_NE(nullptr, udp);
  ASSERT_TRUE(udp->SharedSocket());
  udp->EnablePortPackets();
  int udp_packets = 0;
  struct Counter : public sigslot::has_slots<> {
    explicit Counter(int* count) : count(count) {}
    int* count;
    void OnRead(PortInterface*, const char*, size_t, const rtc::SocketAddress&) { ++*count; }
  } counter(&udp_packets);
  udp->SignalReadPacket.connect(&counter, &Counter::OnRead);
  // The shared socket is bound to the any-address; loopback reaches it.
  const rtc::SocketAddress shared(rtc::IPAddress(INADDR_LOOPBACK),
                                  udp->Candidates()[0].address().port());
  struct Case {
    const char* name;
    TestStunServer* from;
    bool turn_takes;
    int turn_packets, udp_packets;
  };
  Case cases[] = {
      {"TURN server, taken", &turn_server, true, 1, 0},
      {"TURN server, declined, also a STUN server", &turn_server, false, 1, 1},
      {"someone else", &stranger, true, 0, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    turn->packets = 0;
    udp_packets = 0;
    turn->take_packets = c.turn_takes;
    c.from->SendFromServer("not stun", shared);
    kiv_test::PumpUntil([&] { return turn->packets + udp_packets >= c.turn_packets + c.udp_packets; },
                        2000);
    Run();
    EXPECT_EQ(c.turn_packets, turn->packets);
    EXPECT_EQ(c.udp_packets, udp_packets);
  }
}

// In relay-only operation with a known best IP, only the TURN address equal
// in address and protocol gets a port, unless bit 1 of ice_flags is set.
TEST_F(BasicPortAllocatorSessionTest, BestIpBypassesOtherTurnAddresses) {
  KivGlobalConfig::connect_to_which_rtc_ = 1;
  const rtc::SocketAddress udp("127.0.0.1", 3478), tcp("127.0.0.1", 3479);
  allocator_.SetConfiguration({}, {Turn({{udp, PROTO_UDP}, {tcp, PROTO_TCP}})}, 0, true);
  struct Case {
    const char* name;
    int ice_flags;
    ProtocolAddress best_ip;
    size_t ports;
    bool bypass_logged;
  };
  const Case cases[] = {
      {"best IP is the UDP address", 1, {udp, PROTO_UDP}, 1, true},
      {"best IP with another protocol", 1, {udp, PROTO_TCP}, 0, true},
      {"bit 1 set: no bypass", 3, {udp, PROTO_UDP}, 2, false},
      {"no best IP", 1, {}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KivGlobalConfig::ice_flags = c.ice_flags;
    relay_factory_.made.clear();
    kiv_test::CapturingLogSink log;
    allocator_.set_flags(kRelayOnlyFlags);
    session_ = allocator_.CreateSession("audio", 1, "ufrag", "password");
    session()->set_best_ip(c.best_ip);
    session_->StartGettingPorts();
    Run();
    EXPECT_EQ(c.ports, relay_factory_.made.size());
    EXPECT_EQ(c.bypass_logged, log.Contains("CreateTurnPort bypass 127.0.0.1:34"));
    session_.reset();
  }
}

// On one network name an IPv6 TURN port beats an IPv4 one, whichever
// becomes pairable first.
TEST_F(BasicPortAllocatorSessionTest, IPv6TurnPortBeatsIPv4OfTheSameNetworkName) {
  KivGlobalConfig::connect_to_which_rtc_ = 1;
  KivGlobalConfig::ice_flags = 1;  // No preferred-server bypass.
  const rtc::SocketAddress v4_server("192.0.2.100", 3478), v6_server("2001:db8::100", 3478);
  relay_factory_.relayed[v4_server] = rtc::SocketAddress("203.0.113.50", 50000);
  relay_factory_.relayed[v6_server] = rtc::SocketAddress("2001:db8::50", 50000);
  struct Case {
    const char* name;
    bool ipv4_first;
  };
  const Case cases[] = {{"IPv4 ready first", true}, {"IPv6 ready first", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::FakeNetworkManager manager;
    if (c.ipv4_first)
      manager.AddNetwork("eth0", "192.0.2.2", rtc::ADAPTER_TYPE_ETHERNET);
    manager.AddNetwork("eth0", "2001:db8::2", rtc::ADAPTER_TYPE_ETHERNET);
    if (!c.ipv4_first)
      manager.AddNetwork("eth0", "192.0.2.2", rtc::ADAPTER_TYPE_ETHERNET);
    BasicPortAllocator allocator(&manager, nullptr);
    allocator.set_relay_port_factory(&relay_factory_);
    allocator.SetConfiguration({}, {Turn({{v4_server, PROTO_UDP}, {v6_server, PROTO_UDP}})}, 0,
                               true);
    allocator.set_flags(kRelayOnlyFlags & ~PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION);
    relay_factory_.made.clear();
    pruned_.clear();
    session_ = allocator.CreateSession("audio", 1, "ufrag", "password");
    session_->SignalPortsPruned.connect(this, &BasicPortAllocatorSessionTest::OnPruned);
    session_->StartGettingPorts();
    Run();
    ASSERT_EQ(2u, relay_factory_.made.size());
    ScriptedTurnPort* v4 = relay_factory_.made[c.ipv4_first ? 0 : 1];
    ScriptedTurnPort* v6 = relay_factory_.made[c.ipv4_first ? 1 : 0];
    EXPECT_EQ(v4_server, v4->server_address().address);
    EXPECT_EQ((std::vector<PortInterface*>{v6}), session_->ReadyPorts());
    // Pruned after being ready: the session says so; pruned on arrival it
    // was never announced.
    EXPECT_EQ(c.ipv4_first ? std::vector<PortInterface*>{v4} : std::vector<PortInterface*>{},
              pruned_);
    session_.reset();
  }
}

// A host candidate on the any address is never signalled; on a shared
// socket it still makes its port ready for pairing.
TEST_F(BasicPortAllocatorSessionTest, AnyAddressSharedHostIsPairableButNotSignalled) {
  KivGlobalConfig::connect_to_which_rtc_ = 2;
  allocator_.SetConfiguration({}, {}, 0, true);
  const uint32_t any_address_udp_only =
      PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION | PORTALLOCATOR_DISABLE_DEFAULT_LOCAL_CANDIDATE |
      PORTALLOCATOR_DISABLE_STUN | PORTALLOCATOR_DISABLE_RELAY | PORTALLOCATOR_DISABLE_TCP;
  struct Case {
    const char* name;
    uint32_t flags;
    bool pairable;
  };
  const Case cases[] = {
      {"shared socket", any_address_udp_only | PORTALLOCATOR_ENABLE_SHARED_SOCKET, true},
      {"own socket", any_address_udp_only, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signalled_.clear();
    kiv_test::CapturingLogSink log;
    Start(c.flags);
    EXPECT_EQ(1, log.Count("Gathered candidate: "));
    const std::vector<PortInterface*> ready = session_->ReadyPorts();
    ASSERT_EQ(c.pairable ? 1u : 0u, ready.size());
    if (c.pairable)
      EXPECT_TRUE(ready[0]->Candidates().at(0).address().IsAnyIP());
    EXPECT_TRUE(signalled_.empty());
    EXPECT_TRUE(session_->ReadyCandidates().empty());
    session_.reset();
  }
}

// A relayed address equal to another ready TURN port's prunes that port,
// whatever the prune switch says.
TEST_F(BasicPortAllocatorSessionTest, ConflictedRelayAddressPrunesTheOtherPort) {
  KivGlobalConfig::connect_to_which_rtc_ = 1;
  const rtc::SocketAddress first("127.0.0.1", 3478), second("127.0.0.1", 3480);
  relay_factory_.relayed[first] = rtc::SocketAddress("203.0.113.50", 50000);
  relay_factory_.relayed[second] = rtc::SocketAddress("203.0.113.50", 50000);
  allocator_.SetConfiguration({}, {Turn({{first, PROTO_UDP}}), Turn({{second, PROTO_UDP}})}, 0,
                              false);
  kiv_test::CapturingLogSink log;
  Start(kRelayOnlyFlags & ~PORTALLOCATOR_ENABLE_SHARED_SOCKET);
  ASSERT_EQ(2u, relay_factory_.made.size());
  EXPECT_EQ(1, log.CountExact("Prune 1 conflicted TURN ports"));
  EXPECT_EQ(std::vector<PortInterface*>{relay_factory_.made[0]}, pruned_);
  ASSERT_EQ(1u, session_->ReadyPorts().size());
  EXPECT_EQ(relay_factory_.made[1], session_->ReadyPorts()[0]);
}

TEST_F(BasicPortAllocatorSessionTest, TcpTurnPortDestroyedWithinTenMsIsNeverPrepared) {
  KivGlobalConfig::connect_to_which_rtc_ = 1;
  const rtc::SocketAddress tcp("127.0.0.1", 3479);
  relay_factory_.relayed[tcp] = rtc::SocketAddress("203.0.113.50", 50001);
  allocator_.SetConfiguration({}, {Turn({{tcp, PROTO_TCP}})}, 0, true);
  Start(kRelayOnlyFlags);
  ASSERT_EQ(1u, relay_factory_.made.size());
  Advance(5);
  relay_factory_.made[0]->Destroy();
  Advance(10);
  EXPECT_EQ(0, relay_factory_.prepared_total);
}

}  // namespace
}  // namespace cricket
