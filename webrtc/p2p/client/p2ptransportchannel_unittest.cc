/*
 * Runs P2PTransportChannel against fake gathering sessions and ports on a fake clock, and checks
 * pairing, pair selection, ping timing, gathering and channel state. The fixture builds agents
 * with AddSide and AddPort, and a test then feeds in remote parameters and candidates. Packets
 * that a port sends land in a shared in-memory wire, and RunFor alternates between posted messages
 * and wire deliveries so that two agents can answer one another. Other tests use a single agent
 * and drive its pairs by hand with ReceivedPingResponse, OnReadPacket or a raw check. Ports can be
 * added only once gathering has started, because that is what creates the session they are handed
 * to.
 */
#include "webrtc/p2p/client/p2ptransportchannel.h"

#include <errno.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/test_port.h"
#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/crc32.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

using webrtc::KivGlobalConfig;

// A ufrag of 4 characters and a password of 24 meet the ICE minimums of 4 and 22. The two sides
// differ in both values, so a mix-up of local and remote credentials shows in the tests.
const char kUfragA[] = "ufra";
const char kPwdA[] = "password-of-side-a-12345";
const char kUfragB[] = "ufrb";
const char kPwdB[] = "password-of-side-b-67890";

// Malformed text marks the test as failed but does not stop it; the caller then goes on with
// whatever address is left in ip.
rtc::IPAddress Ip(const std::string& text) {
  rtc::IPAddress ip;
  EXPECT_TRUE(rtc::IPFromString(text, &ip));
  return ip;
}

rtc::SocketAddress Addr(const std::string& text) {
  const size_t colon = text.rfind(':');
  return rtc::SocketAddress(Ip(text.substr(0, colon)), std::stoi(text.substr(colon + 1)));
}

// A gathering session whose ports the test hands in.
class FakeSession : public PortAllocatorSession {
 public:
  FakeSession(const std::string& content, int component, const std::string& ufrag,
              const std::string& pwd)
      : PortAllocatorSession(content, component, ufrag, pwd, 0) {}

  void SetCandidateFilter(uint32_t) override {}
  // Starting makes no ports. It only raises the flag that IsGettingPorts reports; ports arrive
  // when the test calls AddPort.
  void StartGettingPorts() override { getting_ = true; }
  // Stopping and clearing both end the gathering but leave different marks, so a test can tell
  // which of the two the channel chose. Neither mark is taken back by a later StartGettingPorts.
  void StopGettingPorts() override {
    getting_ = false;
    stopped_ = true;
  }
  bool IsGettingPorts() override { return getting_; }
  void ClearGettingPorts() override {
    getting_ = false;
    cleared_ = true;
  }
  bool IsCleared() const override { return cleared_; }
  bool IsStopped() const override { return stopped_; }
  // Nothing is regathered. The argument of each call is kept in call order, so tests can check the
  // number of requests as well as how many asked for all networks.
  void RegatherOnFailedNetworks(bool regather_all) override {
    regathers.push_back(regather_all);
  }
  std::vector<PortInterface*> ReadyPorts() const override { return ports_; }
  std::vector<Candidate> ReadyCandidates() const override { return {}; }
  std::vector<PortServerReportRecord> GetRelayPortInfos() override { return {}; }
  bool IsTurnServerGone(const ProtocolAddress&) override { return turn_server_gone; }
  bool CandidatesAllocationDone() const override { return done; }
  const ProtocolAddress& best_ip() const override { return best_ip_; }
  void set_best_ip(const ProtocolAddress& address) override { best_ip_ = address; }

  // The port is stored before the signal fires, so a handler that asks for ReadyPorts already
  // finds it. The session only borrows the pointer; the fixture deletes the port.
  void AddPort(PortInterface* port) {
    ports_.push_back(port);
    SignalPortReady(this, port);
  }

  std::vector<bool> regathers;
  // Answers that a test flips by hand. The channel sees them through IsTurnServerGone and
  // CandidatesAllocationDone.
  bool turn_server_gone = false;
  bool done = false;

 private:
  bool getting_ = false;
  bool cleared_ = false;
  bool stopped_ = false;
  std::vector<PortInterface*> ports_;
  ProtocolAddress best_ip_;
};

class FakeAllocator : public PortAllocator {
 public:
  void SetNetworkIgnoreMask(int) override {}
  // Sessions in the order they were created, so the last is that of the newest ICE generation. The
  // list only remembers the pointers and never deletes one.
  std::vector<FakeSession*> sessions;

 protected:
  PortAllocatorSession* CreateSessionInternal(const std::string& content, int component,
                                              const std::string& ufrag,
                                              const std::string& pwd) override {
    sessions.push_back(new FakeSession(content, component, ufrag, pwd));
    return sessions.back();
  }
};

// A pair whose local port pretends to be a TURN port of |server|.
class RelayedConnection : public ProxyConnection {
 public:
  // Index 0 names the port's first local candidate, the one that WiredPort rewrites into a relayed
  // candidate.
  RelayedConnection(Port* port, const Candidate& remote, const ProtocolAddress& server)
      : ProxyConnection(port, 0, remote), server_(server) {}
  const ProtocolAddress& relay_server_address() const override { return server_; }

 private:
  // A copy taken when the pair is made, so a later set_server on the port does not change the
  // pairs it already has.
  const ProtocolAddress server_;
};

// One datagram in flight. The sender's address travels along because the receiving port needs it
// to know which pair the packet belongs to and where to send an answer.
struct Packet {
  rtc::SocketAddress from;
  rtc::SocketAddress to;
  std::string bytes;
};

// A test port whose packets go onto a wire the fixture delivers; with a
// server address its pairs report that TURN server.
class WiredPort : public TestPort {
 public:
  // The wire is borrowed and must outlive the port; null is accepted and simply leaves sent
  // packets undelivered. The candidate is read only after PrepareAddress has run, which is why the
  // relay rewrite comes last.
  WiredPort(rtc::Network* network, const rtc::SocketAddress& address, const std::string& ufrag,
            const std::string& pwd, std::vector<Packet>* wire, const std::string& type)
      : TestPort(rtc::Thread::Current(), network, address.ipaddr(), ufrag, pwd), wire_(wire) {
    set_address(address);
    set_component(1);
    PrepareAddress();
    if (type == RELAY_PORT_TYPE) {
      // TestPort makes host candidates; turn this one into a relayed one.
      Candidate& local = const_cast<Candidate&>(Candidates()[0]);
      // The candidate is edited in place during construction, before the fixture hands the port to
      // a session, so the channel meets it as a relayed candidate from the start.
      local.set_type(RELAY_PORT_TYPE);
      local.set_relay_protocol(UDP_PROTOCOL_NAME);
    }
  }
  // Call this before the remote candidates are added: pairs made earlier keep reporting what the
  // port had then.
  void set_server(const ProtocolAddress& server) { server_ = server; }
  // Without a server address the plain test pair is made. With one, the pair is built here and has
  // to be registered with the port by hand, otherwise GetConnection and GetConnections would not
  // find it.
  Connection* CreateConnection(const Candidate& remote, CandidateOrigin origin) override {
    if (server_.address.IsNil())
      return TestPort::CreateConnection(remote, origin);
    Connection* conn = new RelayedConnection(this, remote, server_);
    AddOrReplaceConnection(conn);
    return conn;
  }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options, bool payload) override {
    // The base class goes first and its result decides: a failed send never reaches the wire, so
    // the other side sees nothing of it. The sender's address is that of the port's first
    // candidate, the same one Deliver matches destinations against.
    const int result = TestPort::SendTo(data, size, addr, options, payload);
    if (wire_ && result > 0)
      wire_->push_back({Candidates()[0].address(), addr,
                        std::string(static_cast<const char*>(data), size)});
    return result;
  }

 private:
  std::vector<Packet>* wire_;
  ProtocolAddress server_;
};

// Returns null for bytes that do not read as an ICE message, so callers test the pointer before
// they look at the type.
std::unique_ptr<IceMessage> Parse(const std::string& bytes) {
  auto msg = std::make_unique<IceMessage>();
  rtc::ByteBufferReader reader(bytes.data(), bytes.size());
  return msg->Read(&reader) ? std::move(msg) : nullptr;
}

// The wire form of a check from kUfragB's agent to kUfragA's, carrying the
// sender's role attribute and, when asked, PRIORITY and the network info.
std::string CheckToA(int role_attribute, bool priority, bool network_info) {
  IceMessage msg;
  msg.SetType(STUN_BINDING_REQUEST);
  // A STUN transaction ID is 12 bytes long, and a new random one keeps two checks from being taken
  // for the same transaction.
  msg.SetTransactionID(rtc::CreateRandomString(12));
  // The receiver's ufrag comes first and the sender's second, so the name reads "ufra:ufrb" here.
  // For the same reason the integrity below is keyed with the receiver's password, not the
  // sender's.
  msg.AddAttribute(std::make_unique<StunByteStringAttribute>(
      STUN_ATTR_USERNAME, std::string(kUfragA) + ":" + kUfragB));
  msg.AddAttribute(std::make_unique<StunUInt64Attribute>(role_attribute, 99));
  if (priority)
    msg.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_PRIORITY, 1853824767));
  // The upper 16 bits hold the network id and the lower 16 the cost: 0x0007000A is network 7 with
  // cost 10, the values CheckFromUnknownAddress expects on the new candidate.
  if (network_info)
    msg.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_NETWORK_INFO, 0x0007000A));
  // The order is fixed. Integrity covers the attributes added so far, and the fingerprint must be
  // the last attribute, so anything new has to go in above these two calls.
  msg.AddMessageIntegrity(kPwdA);
  msg.AddFingerprint();
  rtc::ByteBufferWriter buf;
  msg.Write(&buf);
  // The length is passed explicitly because the message is binary and can hold zero bytes, at
  // which a plain C string would end.
  return std::string(buf.Data(), buf.Length());
}

// One ICE agent of the fixture with its allocator and ports.
struct Side {
  // Sets up the role, tiebreaker and credentials but does not start gathering. A test that needs a
  // gathering policy of its own builds a Side directly, configures the channel and then starts it.
  Side(const std::string& ufrag, const std::string& pwd, IceRole role, uint64_t tiebreaker)
      : ufrag(ufrag), pwd(pwd) {
    // The channel keeps a pointer to the allocator inside this object, so a Side must not move in
    // memory. The fixture therefore holds each one through a unique_ptr.
    channel = std::make_unique<P2PTransportChannel>("audio", 1, &allocator);
    channel->SetIceRole(role);
    channel->SetIceTiebreaker(tiebreaker);
    channel->SetIceCredentials(ufrag, pwd);
  }
  // The newest session, which after an ICE restart is that of the new generation. At least one
  // must exist, so gathering has to have started.
  FakeSession* session() { return allocator.sessions.back(); }

  std::string ufrag;
  std::string pwd;
  // Declared before the channel so that it is destroyed after it; the channel would otherwise be
  // left with a dangling allocator during its own destruction.
  FakeAllocator allocator;
  std::unique_ptr<P2PTransportChannel> channel;
};

class P2PTransportChannelTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  // The clock starts at 1000 ms, so a timestamp taken at the very start of a test is not zero. The
  // process-wide settings are saved in the initializer list, before the body overwrites the flags.
  P2PTransportChannelTest()
      : clock_(1000 * rtc::kNumNanosecsPerMillisec),
        lan_("eth0", "eth0", Ip("192.0.2.0"), 24, rtc::ADAPTER_TYPE_ETHERNET),
        wifi_("wlan0", "wlan0", Ip("198.51.100.0"), 24, rtc::ADAPTER_TYPE_WIFI),
        saved_ice_flags_(KivGlobalConfig::ice_flags),
        saved_rtc_(KivGlobalConfig::connect_to_which_rtc_) {
    lan_.AddIP(rtc::InterfaceAddress(Ip("192.0.2.1")));
    wifi_.AddIP(rtc::InterfaceAddress(Ip("198.51.100.1")));
    // With 3 the renomination bit is set; tests that need it clear write 1 instead.
    KivGlobalConfig::ice_flags = 3;
  }
  // Channels go first, while the ports their pairs refer to still exist. A port that has signalled
  // its destruction is already gone, so deleting it here would be a double delete. The global
  // settings come back last, so the next test in the process starts from the same values.
  ~P2PTransportChannelTest() override {
    sides_.clear();
    for (WiredPort* port : ports_) {
      if (!destroyed_.count(port))
        delete port;
    }
    KivGlobalConfig::ice_flags = saved_ice_flags_;
    KivGlobalConfig::connect_to_which_rtc_ = saved_rtc_;
  }

  // Gathering starts right away, so session() and AddPort work on the returned Side, but a
  // gathering policy can no longer be changed. The pointer stays valid when more sides are added,
  // since the vector holds pointers and not the objects themselves.
  Side* AddSide(const std::string& ufrag, const std::string& pwd, IceRole role,
                uint64_t tiebreaker) {
    sides_.push_back(std::make_unique<Side>(ufrag, pwd, role, tiebreaker));
    Side* side = sides_.back().get();
    side->channel->SignalReadPacket.connect(this, &P2PTransportChannelTest::OnReadPacket);
    side->channel->MaybeStartGathering();
    return side;
  }
  // The port gets the credentials the Side was built with, even if the test has since given the
  // channel new ones.
  WiredPort* AddPort(Side* side, rtc::Network* network, const std::string& address,
                     const std::string& type = LOCAL_PORT_TYPE) {
    const rtc::SocketAddress addr = Addr(address);
    auto* port = new WiredPort(network, addr, side->ufrag, side->pwd, &wire_, type);
    // The destruction handler and the ports_ entry are in place before the session announces the
    // port, because the channel may pair and use it at once.
    port->SignalDestroyed.connect(this, &P2PTransportChannelTest::OnPortDestroyed);
    ports_.push_back(port);
    side->session()->AddPort(port);
    return port;
  }
  // The pointer is kept as a key only. After this signal it may be compared with entries of ports_
  // but no longer dereferenced.
  void OnPortDestroyed(PortInterface* port) { destroyed_.insert(port); }

 public:
  // These two handlers are public because the test bodies connect them. A TEST_F body is a derived
  // class, and C++ does not let it form &P2PTransportChannelTest::OnGatheringState for a protected
  // member.
  void OnGatheringState(IceTransportInternal*) { ++gathering_signals_; }
  void OnCandidatesRemoved(IceTransportInternal*, const Candidates& list) {
    removed_.push_back(list);
  }

 protected:
  // Packets of each side made by AddSide end up in the same list, in order of arrival, so the list
  // alone does not tell which side received one.
  void OnReadPacket(rtc::PacketTransportInternal*, const char* data, size_t len,
                    const rtc::PacketTime&, int) {
    received_.emplace_back(data, len);
  }

  // Candidate |address| of |side|'s credentials, as signalling brings it.
  Candidate Remote(const std::string& address, const std::string& ufrag = "",
                   const std::string& pwd = "", uint32_t generation = 0,
                   const std::string& type = LOCAL_PORT_TYPE) {
    Candidate c;
    c.set_component(1);
    c.set_protocol(UDP_PROTOCOL_NAME);
    c.set_address(Addr(address));
    // The priority is the same for every candidate made here, so pairs on one port differ in
    // priority only where a test sets another value, as the switching delay test does with 100.
    c.set_priority(2130706431);
    // An empty username or password is allowed and leaves the channel to fill in the credentials
    // from the remote parameters it knows.
    c.set_username(ufrag);
    c.set_password(pwd);
    c.set_type(type);
    c.set_generation(generation);
    c.set_foundation("1");
    return c;
  }

  // Delivers what is on the wire to the port at its destination.
  void Deliver() {
    while (!wire_.empty()) {
      std::vector<Packet> packets;
      // The batch is swapped out first because Receive can make a port answer at once, which
      // appends to wire_ and would invalidate the iteration. The outer loop then delivers the
      // answers: a check in round one, its response in round two, until nobody replies. No time
      // passes meanwhile.
      packets.swap(wire_);
      for (const Packet& packet : packets) {
        for (WiredPort* port : ports_) {
          // The destroyed test has to come first, since the pointer of a destroyed port must not
          // be followed. A packet whose destination matches no live port, or is listed in
          // drop_to_, disappears silently. Dropping works by destination, so packets sent from
          // that same address still get through.
          if (!destroyed_.count(port) && port->Candidates()[0].address() == packet.to &&
              !drop_to_.count(packet.to.ToString())) {
            port->Receive(packet.bytes, packet.from);
          }
        }
      }
    }
  }
  // Runs the fake clock |ms| forward, handling messages and the wire as
  // they come due.
  void RunFor(int64_t ms) {
    rtc::Thread* thread = rtc::Thread::Current();
    // A message due exactly at the end still runs. With the clock at 1000 and ms = 10, a message
    // due in 4 ms runs at 1004; if the next is due 48 ms later, the loop ends and the clock moves
    // the last 6 ms to 1010.
    const int64_t end = rtc::TimeMillis() + ms;
    thread->ProcessMessages(0);
    Deliver();
    for (;;) {
      thread->ProcessMessages(0);
      Deliver();
      // At least 1 ms, so the clock moves on in each round and the loop cannot spin in place.
      const int delay = std::max(thread->GetDelay(), 1);
      // The raw delay is asked for again because max() may have replaced the value that means no
      // message is pending.
      if (thread->GetDelay() == rtc::kForever || rtc::TimeMillis() + delay > end)
        break;
      clock_.AdvanceTimeMillis(delay);
    }
    // Landing exactly on the end lets a test step with RunFor(1) and read times that are accurate
    // to the millisecond.
    if (rtc::TimeMillis() < end)
      clock_.AdvanceTimeMillis(end - rtc::TimeMillis());
    thread->ProcessMessages(0);
    Deliver();
  }

  // Matches on the remote address alone. If several local ports have a pair to that address, the
  // first in the channel's current order is returned; null if there is none.
  Connection* Find(P2PTransportChannel* channel, const std::string& remote) {
    for (Connection* conn : channel->connections()) {
      if (conn->remote_candidate().address().ToString() == remote)
        return conn;
    }
    return nullptr;
  }

  // Two wired agents that have swapped their host candidates.
  void ConnectTwoSides() {
    a_ = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 111);
    b_ = AddSide(kUfragB, kPwdB, ICEROLE_CONTROLLED, 222);
    // Tests rely on this order: ports_[0] belongs to side A and ports_[1] to side B, and later
    // ports follow. No time passes in this method, so nothing is delivered and neither side is
    // writable before the first RunFor.
    AddPort(a_, &lan_, "192.0.2.1:1000");
    AddPort(b_, &lan_, "192.0.2.2:2000");
    a_->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
    b_->channel->SetRemoteIceParameters(IceParameters(kUfragA, kPwdA, false));
    a_->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, kPwdB));
    b_->channel->AddRemoteCandidate(Remote("192.0.2.1:1000", kUfragA, kPwdA));
  }

  // Declared first, so the fake clock is in force before the other members are built and stays so
  // until they are gone.
  rtc::ScopedFakeClock clock_;
  rtc::Network lan_;
  rtc::Network wifi_;
  std::vector<std::unique_ptr<Side>> sides_;
  std::vector<WiredPort*> ports_;
  std::set<PortInterface*> destroyed_;
  // Destinations in "ip:port" form whose packets Deliver throws away.
  std::set<std::string> drop_to_;
  std::vector<Packet> wire_;
  std::vector<std::string> received_;
  std::vector<Candidates> removed_;
  int gathering_signals_ = 0;
  // Set by ConnectTwoSides only, and borrowed from sides_; null in tests that build their own
  // sides.
  Side* a_ = nullptr;
  Side* b_ = nullptr;
  const int saved_ice_flags_;
  const int saved_rtc_;
};

TEST_F(P2PTransportChannelTest, TwoAgentsBecomeWritableSelectAPairAndCarryPackets) {
  ConnectTwoSides();
  RunFor(2000);
  for (Side* side : {a_, b_}) {
    ASSERT_NE(nullptr, side->channel->selected_connection());
    EXPECT_TRUE(side->channel->writable());
    EXPECT_TRUE(side->channel->receiving());
    EXPECT_EQ(STATE_COMPLETED, side->channel->GetState());
  }
  EXPECT_TRUE(a_->channel->selected_connection()->nominated());
  // With the default policy of gathering once, the session is stopped as soon as there is a strong
  // pair.
  EXPECT_TRUE(b_->session()->IsStopped());
  // Both sides send the same text, so the expected list below holds whichever packet arrives
  // first.
  const std::string payload = "rtp-like payload";
  EXPECT_EQ(static_cast<int>(payload.size()),
            a_->channel->SendPacket(payload.data(), payload.size(), rtc::PacketOptions(), 0));
  EXPECT_EQ(static_cast<int>(payload.size()),
            b_->channel->SendPacket(payload.data(), payload.size(), rtc::PacketOptions(), 0));
  RunFor(10);
  EXPECT_EQ((std::vector<std::string>{payload, payload}), received_);
}

TEST_F(P2PTransportChannelTest, RemoteCandidateGenerations) {
  struct Case {
    std::vector<std::string> remote_ufrags;  // one parameter set per generation
    std::string username;
    uint32_t generation;
    bool kept;
    uint32_t expected_generation;
    std::string expected_password;
  };
  // With g0 and g1 known, a candidate without a username takes the password of the newest set; its
  // generation becomes 1 if it gave 0, while an explicit 5 is kept. The username g1 is found as
  // generation 1. The unknown name "next" is taken for the set still to come, so it gets
  // generation 2 and no password yet. The name g0 belongs to a past generation, and the candidate
  // is dropped.
  const Case cases[] = {
      {{}, "", 0, true, 0, ""},
      {{"g0"}, "", 0, true, 0, "pwd-g0"},
      {{"g0", "g1"}, "", 0, true, 1, "pwd-g1"},
      {{"g0", "g1"}, "", 5, true, 5, "pwd-g1"},
      {{"g0", "g1"}, "g1", 0, true, 1, "pwd-g1"},
      {{"g0", "g1"}, "next", 0, true, 2, ""},
      {{"g0", "g1"}, "g0", 0, false, 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // A new side for each case, so the stored list holds at most the candidate of that case.
    Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
    for (const std::string& ufrag : c.remote_ufrags)
      side->channel->SetRemoteIceParameters(IceParameters(ufrag, "pwd-" + ufrag, false));
    side->channel->AddRemoteCandidate(
        Remote("192.0.2.9:" + std::to_string(3000 + n++), c.username, "", c.generation));
    const auto& stored = side->channel->remote_candidates();
    ASSERT_EQ(c.kept ? 1u : 0u, stored.size());
    if (c.kept) {
      EXPECT_EQ(c.expected_generation, stored[0].generation());
      EXPECT_EQ(c.expected_password, stored[0].password());
    }
  }
}

TEST_F(P2PTransportChannelTest, DuplicateCandidatePairsOnceAndNewGenerationPrunesOld) {
  Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
  AddPort(side, &lan_, "192.0.2.1:1000");
  side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
  const Candidate candidate = Remote("192.0.2.2:2000", kUfragB, kPwdB);
  side->channel->AddRemoteCandidate(candidate);
  ASSERT_EQ(1u, side->channel->connections().size());
  {
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    side->channel->AddRemoteCandidate(candidate);
    EXPECT_EQ(1u, side->channel->connections().size());
    EXPECT_EQ(1u, side->channel->remote_candidates().size());
    // Lines are matched by the channel's source name, which leaves out what ports and pairs log. A
    // repeated candidate should produce the entry line of AddRemoteCandidate and nothing more; a
    // second line would mean that the channel went on to do something with it.
    int channel_lines = 0;
    for (const std::string& line : log.lines()) {
      if (line.find("p2ptransportchannel") != std::string::npos)
        ++channel_lines;
    }
    EXPECT_EQ(1, channel_lines);
    EXPECT_TRUE(log.Contains("P2PTransportChannel::AddRemoteCandidate "));
  }
  // A remote ICE restart: the old candidate leaves the list when one of the
  // new generation is remembered; its pair stays.
  side->channel->SetRemoteIceParameters(IceParameters("ufr2", "password-of-the-restart-1", false));
  // The candidate itself says generation 0, but its ufrag is that of the second parameter set, so
  // it is stored as generation 1. That makes the stored candidate of generation 0 outdated.
  side->channel->AddRemoteCandidate(Remote("192.0.2.3:2000", "ufr2", ""));
  ASSERT_EQ(1u, side->channel->remote_candidates().size());
  EXPECT_EQ("192.0.2.3:2000", side->channel->remote_candidates()[0].address().ToString());
  EXPECT_EQ(1u, side->channel->remote_candidates()[0].generation());
  EXPECT_EQ(2u, side->channel->connections().size());
}

TEST_F(P2PTransportChannelTest, NewLocalSessionPairsOnlyItsOwnPortsWithNewCandidates) {
  Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
  WiredPort* old_port = AddPort(side, &lan_, "192.0.2.1:1000");
  side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
  side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, kPwdB));
  // New credentials alone start nothing; the MaybeStartGathering call after them sees the change
  // and creates the second session. The port of the first session then counts as pruned.
  side->channel->SetIceCredentials("ufr9", "password-after-restart-9");
  side->channel->MaybeStartGathering();
  ASSERT_EQ(2u, side->allocator.sessions.size());
  EXPECT_EQ(1u, side->session()->generation());
  EXPECT_EQ((std::vector<PortInterface*>{old_port}), side->channel->pruned_ports());
  WiredPort* new_port = AddPort(side, &lan_, "192.0.2.1:1001");
  // The stored candidate pairs with the new port; a new one only with it.
  side->channel->AddRemoteCandidate(Remote("192.0.2.3:2000", kUfragB, kPwdB));
  EXPECT_EQ(3u, side->channel->connections().size());
  EXPECT_EQ(2u, new_port->GetConnections().size());
  EXPECT_EQ(1u, old_port->GetConnections().size());
  // The same credentials again start nothing.
  side->channel->MaybeStartGathering();
  EXPECT_EQ(2u, side->allocator.sessions.size());
}

TEST_F(P2PTransportChannelTest, CheckFromUnknownAddress) {
  struct Case {
    bool priority;
    bool network_info;
    int expected_error;  // 0: a prflx pair answers with success
  };
  // Without PRIORITY the check gets error 400 and leaves no pair behind, since a peer reflexive
  // candidate takes its priority from that attribute. The network info is optional: without it, id
  // and cost stay 0.
  const Case cases[] = {{false, false, 400}, {true, false, 0}, {true, true, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // The side is controlled while the check says its sender is controlling, so no role conflict
    // gets in the way of the answer.
    Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLED, 1);
    WiredPort* port = AddPort(side, &lan_, "192.0.2.1:" + std::to_string(1000 + n));
    side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
    // Emptied so that the first packet read below is the answer to this check. The check goes
    // straight into the port rather than over the wire, and the answer is there without running
    // the clock.
    port->sent().clear();
    const rtc::SocketAddress from = Addr("192.0.2.77:4567");
    port->Receive(CheckToA(STUN_ATTR_ICE_CONTROLLING, c.priority, c.network_info), from);
    ASSERT_FALSE(port->sent().empty());
    auto answer = Parse(port->sent().front().bytes);
    ASSERT_TRUE(answer);
    if (c.expected_error) {
      EXPECT_EQ(STUN_BINDING_ERROR_RESPONSE, answer->type());
      EXPECT_EQ(c.expected_error, answer->GetErrorCodeValue());
      EXPECT_TRUE(side->channel->connections().empty());
    } else {
      EXPECT_EQ(STUN_BINDING_RESPONSE, answer->type());
      ASSERT_EQ(1u, side->channel->connections().size());
      const Candidate& prflx = side->channel->connections()[0]->remote_candidate();
      EXPECT_EQ(PRFLX_PORT_TYPE, prflx.type());
      EXPECT_EQ(8u, prflx.id().size());
      // The foundation is the CRC-32 of the random 8-character id, written in decimal.
      EXPECT_EQ(std::to_string(rtc::UpdateCrc32(0, prflx.id().data(), prflx.id().size())),
                prflx.foundation());
      EXPECT_EQ(1853824767u, prflx.priority());
      // The username comes from the second half of the check's USERNAME. The check carries no
      // password, so that is taken from the remote parameters with the same ufrag.
      EXPECT_EQ(kUfragB, prflx.username());
      EXPECT_EQ(kPwdB, prflx.password());
      EXPECT_EQ(c.network_info ? 7 : 0, prflx.network_id());
      EXPECT_EQ(c.network_info ? 10 : 0, prflx.network_cost());
    }
    ++n;
  }
}

TEST_F(P2PTransportChannelTest, SendPacketErrors) {
  ConnectTwoSides();
  const char data[] = "x";
  // No time has passed since the candidates were swapped, so there is no writable pair yet to send
  // on.
  EXPECT_EQ(-1, a_->channel->SendPacket(data, 1, rtc::PacketOptions(), 0));
  EXPECT_EQ(ENOTCONN, a_->channel->GetError());
  RunFor(2000);
  ASSERT_TRUE(a_->channel->writable());
  struct Case {
    int flags;
    int result;
    int error;
  };
  // The order of the rows matters. Flags 1 and 0x10 are refused with EINVAL; the last row succeeds
  // and returns 1 byte, yet GetError still gives EINVAL, because a successful send does not reset
  // the last error.
  for (const Case& c : {Case{1, -1, EINVAL}, Case{0x10, -1, EINVAL}, Case{0, 1, EINVAL}}) {
    EXPECT_EQ(c.result, a_->channel->SendPacket(data, 1, rtc::PacketOptions(), c.flags));
    EXPECT_EQ(c.error, a_->channel->GetError());
  }
  // Side A's only port, so its selected pair is sure to run over it.
  ports_[0]->set_fail_sends(true);
  EXPECT_EQ(-1, a_->channel->SendPacket(data, 1, rtc::PacketOptions(), 0));
  EXPECT_EQ(101, a_->channel->GetError());
}

// Selection on a controlling agent with two candidate pairs that the test
// drives by hand: |first| is selected, then |second| changes.
TEST_F(P2PTransportChannelTest, SwitchRules) {
  struct Case {
    const char* name;
    int first_rtt;
    int second_rtt;
    bool second_costly;
    bool second_receiving;
    bool switches;
  };
  // The round trip gain must reach 100 ms: 300 to 201 gains 99 and stays, 300 to 200 gains 100 and
  // switches. In the last two rows the costlier pair loses in spite of a gain of 899 ms, whether
  // or not it is receiving.
  const Case cases[] = {
      {"rtt gain 99 ms", 300, 201, false, true, false},
      {"rtt gain 100 ms", 300, 200, false, true, true},
      {"costlier, not receiving, far better rtt", 900, 1, true, false, false},
      {"costlier, receiving", 900, 1, true, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
    AddPort(side, &lan_, "192.0.2.1:" + std::to_string(1000 + n));
    side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
    // Sides of earlier cases live until the fixture ends, so n gives each case ports of its own.
    // No port exists at the remote addresses, so the checks go unanswered and the pairs change
    // only through the calls below.
    const std::string first = "192.0.2.2:" + std::to_string(2000 + n);
    const std::string second = "192.0.2.3:" + std::to_string(2000 + n);
    side->channel->AddRemoteCandidate(Remote(first, kUfragB, kPwdB));
    Candidate costly = Remote(second, kUfragB, kPwdB);
    if (c.second_costly)
      costly.set_network_cost(900);
    side->channel->AddRemoteCandidate(costly);
    Connection* a = Find(side->channel.get(), first);
    Connection* b = Find(side->channel.get(), second);
    ASSERT_TRUE(a && b);
    // An answer fed in by hand makes the pair writable and receiving. The sort that follows is
    // posted, so RunFor(1) has to run before the selection is read.
    a->ReceivedPingResponse(c.first_rtt, "");
    RunFor(1);
    ASSERT_EQ(a, side->channel->selected_connection());
    // Setting the write state directly gives a pair that is writable but has never received
    // anything, which an answer could not do.
    if (c.second_receiving) {
      b->ReceivedPingResponse(c.second_rtt, "");
    } else {
      b->set_write_state(STATE_WRITABLE);
    }
    RunFor(1);
    EXPECT_EQ(c.switches ? b : a, side->channel->selected_connection());
    ++n;
  }
}

TEST_F(P2PTransportChannelTest, ControlledSidePrefersNominationThenLastData) {
  Side* side = AddSide(kUfragB, kPwdB, ICEROLE_CONTROLLED, 1);
  AddPort(side, &lan_, "192.0.2.1:1000");
  side->channel->SetRemoteIceParameters(IceParameters(kUfragA, kPwdA, false));
  side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragA, kPwdA));
  side->channel->AddRemoteCandidate(Remote("192.0.2.3:2000", kUfragA, kPwdA));
  Connection* a = Find(side->channel.get(), "192.0.2.2:2000");
  Connection* b = Find(side->channel.get(), "192.0.2.3:2000");
  a->ReceivedPingResponse(10, "");
  b->ReceivedPingResponse(10, "");
  RunFor(1);
  // The two pairs are equal at this point, so the test accepts whichever was picked and names the
  // remaining one from it. No check nominates either, which leaves the data to decide.
  Connection* first = side->channel->selected_connection();
  Connection* other = first == a ? b : a;
  ASSERT_NE(nullptr, first);
  // Data on the other pair: the later data wins at equal states.
  clock_.AdvanceTimeMillis(5);
  // The switch happens within this call, with no posted sort in between. The RunFor(1) further
  // down checks that the next sort does not undo it.
  other->OnReadPacket("d", 1, rtc::PacketTime());
  EXPECT_EQ(other, side->channel->selected_connection());
  RunFor(1);
  EXPECT_EQ(other, side->channel->selected_connection());
}

TEST_F(P2PTransportChannelTest, BestIpRulesKeepTheTurnServerOfTheSelectedPair) {
  KivGlobalConfig::ice_flags = 1;  // renomination bit clear
  const ProtocolAddress server_x(rtc::SocketAddress("203.0.113.10", 3478), PROTO_UDP);
  const ProtocolAddress server_y(rtc::SocketAddress("203.0.113.20", 3478), PROTO_UDP);
  Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
  WiredPort* x = AddPort(side, &lan_, "192.0.2.1:1000", RELAY_PORT_TYPE);
  x->set_server(server_x);
  WiredPort* y = AddPort(side, &lan_, "192.0.2.1:1001", RELAY_PORT_TYPE);
  y->set_server(server_y);
  // Renomination is announced from the start because a remote side without it clears the bit for
  // this channel, and the end of the test needs the bit to take effect.
  side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, true));
  side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, kPwdB, 0, RELAY_PORT_TYPE));
  // Both ports have a pair to the same remote address, so the pairs are looked up through their
  // ports; Find could not tell them apart.
  Connection* over_x = x->GetConnection(side->channel->remote_candidates()[0].address());
  Connection* over_y = y->GetConnection(side->channel->remote_candidates()[0].address());
  ASSERT_TRUE(over_x && over_y);
  // Relay-to-relay pairs are presumed writable before any answer: one is
  // selected at once and its server becomes the preferred one.
  Connection* selected = side->channel->selected_connection();
  ASSERT_TRUE(selected == over_x || selected == over_y);
  EXPECT_TRUE(side->channel->writable());
  Connection* other = selected == over_x ? over_y : over_x;
  // Copied, because the selected pair is destroyed further down while its server is still
  // compared.
  const ProtocolAddress preferred = selected->relay_server_address();
  EXPECT_EQ(preferred, side->channel->best_ip());
  // A better pair over the other server sorts behind the preferred one...
  other->ReceivedPingResponse(1, "");
  RunFor(1);
  EXPECT_EQ(selected, side->channel->selected_connection());
  EXPECT_EQ(selected, side->channel->connections().front());
  // ...and, with the preferred pair gone, is still never selected.
  {
    kiv_test::CapturingLogSink log;
    // From here on the pointer must not be followed. The RunFor(1) lets the sort that follows the
    // loss run, and the log shows that the other pair was considered and passed over.
    selected->Destroy();
    RunFor(1);
    EXPECT_EQ(nullptr, side->channel->selected_connection());
    EXPECT_TRUE(log.Contains(other->ToString() + " skipped"));
  }
  EXPECT_EQ(preferred, side->channel->best_ip());
  // With the bit set any server will do.
  KivGlobalConfig::ice_flags = 3;
  // Writing the flag does not sort by itself; giving the parameters again makes the channel look
  // at its pairs once more with the bit set.
  side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, true));
  RunFor(1);
  EXPECT_EQ(other, side->channel->selected_connection());
  EXPECT_EQ(other->relay_server_address(), side->channel->best_ip());
}

TEST_F(P2PTransportChannelTest, ReceivingChangeWithinTheSwitchingDelaySortsAgainLater) {
  Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
  AddPort(side, &lan_, "192.0.2.1:1000");
  side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
  side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, kPwdB));
  Candidate worse = Remote("192.0.2.3:2000", kUfragB, kPwdB);
  // With a lower priority b loses to a unless its receiving state counts.
  worse.set_priority(100);
  side->channel->AddRemoteCandidate(worse);
  Connection* a = Find(side->channel.get(), "192.0.2.2:2000");
  Connection* b = Find(side->channel.get(), "192.0.2.3:2000");
  IceConfig config;
  config.receiving_timeout = 300;
  side->channel->SetIceConfig(config);
  a->ReceivedPingResponse(10, "");
  RunFor(1);
  ASSERT_EQ(a, side->channel->selected_connection());
  // 401 ms after its only answer a is past the 300 ms timeout.
  RunFor(400);  // a stops receiving
  ASSERT_FALSE(a->receiving());
  b->ReceivedPingResponse(10, "");
  RunFor(1);
  // b has received for 1 ms only: the lower priority keeps a selected...
  EXPECT_EQ(a, side->channel->selected_connection());
  // ...until the delay has passed and the posted sort runs (b kept
  // receiving meanwhile; nothing else sorts in that time).
  for (int i = 0; i < 9; ++i) {
    // A packet every 100 ms keeps b within the 300 ms timeout. After nine rounds b has received
    // for 901 ms and a is still selected; after 200 ms more, at 1101 ms, the delay has passed and
    // b has taken over.
    b->OnReadPacket("d", 1, rtc::PacketTime());
    RunFor(100);
  }
  EXPECT_EQ(a, side->channel->selected_connection());
  RunFor(200);
  EXPECT_EQ(b, side->channel->selected_connection());
}

TEST_F(P2PTransportChannelTest, AllPairsTimedOutAreDestroyedAndRegatheringIsPostedOnce) {
  ConnectTwoSides();
  RunFor(2000);
  ASSERT_TRUE(a_->channel->writable());
  FakeSession* session = a_->session();
  // With the default policy the channel stops the session but does not clear it, so the test
  // clears it by hand to let the regathering reach it.
  session->ClearGettingPorts();
  // Cutting both destinations silences the link in both directions: neither checks nor answers
  // arrive, and the pairs time out within the minute that follows.
  drop_to_.insert("192.0.2.2:2000");
  drop_to_.insert("192.0.2.1:1000");
  RunFor(60000);
  EXPECT_TRUE(a_->channel->connections().empty());
  EXPECT_EQ(nullptr, a_->channel->selected_connection());
  EXPECT_FALSE(a_->channel->writable());
  EXPECT_EQ(STATE_FAILED, a_->channel->GetState());
  // Losing the selection regathered on all networks once.
  EXPECT_EQ(1, std::count(session->regathers.begin(), session->regathers.end(), true));
  // One periodic chain: every 10 s one regathering, after the selection
  // went away as before.
  const size_t before = session->regathers.size();
  // 100 s at one regathering per 10 s adds 10 calls. A second timer chain started by the lost
  // selection would show up here as more than that.
  RunFor(100000);
  EXPECT_EQ(before + 10, session->regathers.size());
}

TEST_F(P2PTransportChannelTest, DestroyedPortTakesItsPairsOutOfTheChannel) {
  ConnectTwoSides();
  RunFor(2000);
  ASSERT_NE(nullptr, a_->channel->selected_connection());
  WiredPort* port = ports_[0];
  // The port is gone after this call and only its recorded address remains in ports_. Pairs, port
  // list and selection are checked without running the clock, so they must be updated during the
  // call itself; writable and the state are read after time has passed.
  port->Destroy();
  EXPECT_TRUE(a_->channel->connections().empty());
  EXPECT_TRUE(a_->channel->ports().empty());
  EXPECT_EQ(nullptr, a_->channel->selected_connection());
  RunFor(1000);
  EXPECT_FALSE(a_->channel->writable());
  EXPECT_EQ(STATE_FAILED, a_->channel->GetState());
}

TEST_F(P2PTransportChannelTest, PingIntervals) {
  ConnectTwoSides();
  EXPECT_EQ(48, a_->channel->weak_ping_interval());
  EXPECT_EQ(250, a_->channel->check_receiving_interval());
  // Weak: 48 ms.
  EXPECT_EQ(48, a_->channel->CurrentPingInterval(rtc::TimeMillis()));
  RunFor(3000);
  ASSERT_TRUE(a_->channel->writable());
  // Strong with every pair pinged at least three times: 480 ms.
  EXPECT_EQ(480, a_->channel->CurrentPingInterval(rtc::TimeMillis()));
  IceConfig config;
  // The configured minimum wins over the shorter 480 ms interval.
  config.ice_check_min_interval = 600;
  a_->channel->SetIceConfig(config);
  EXPECT_EQ(600, a_->channel->CurrentPingInterval(rtc::TimeMillis()));
  struct Case {
    int receiving_timeout;
    int check_receiving_interval;
  };
  // The rows fit a tenth of the receiving timeout with a floor of 50 ms: 1000 gives 100 and 2500
  // gives 250, while 300 would give 30 and is raised to 50.
  for (const Case& c : {Case{300, 50}, Case{1000, 100}, Case{2500, 250}}) {
    IceConfig timeout;
    timeout.receiving_timeout = c.receiving_timeout;
    a_->channel->SetIceConfig(timeout);
    EXPECT_EQ(c.check_receiving_interval, a_->channel->check_receiving_interval());
  }
}

TEST_F(P2PTransportChannelTest, WeakPingIntervalFromFieldTrial) {
  // The trial has to be in place before the side is made, so that the channel finds it when it
  // reads the interval.
  kiv_test::ScopedFieldTrials trials("WebRTC-StunInterPacketDelay/75/");
  Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
  EXPECT_EQ(75, side->channel->weak_ping_interval());
}

TEST_F(P2PTransportChannelTest, PingSpacingOnTheFakeClock) {
  ConnectTwoSides();
  // A port on a second network whose pair is never answered keeps a pair
  // to check once the channel is strong.
  AddPort(a_, &wifi_, "198.51.100.1:1000");
  // Only packets towards this port are lost. Its checks still reach side B, but the answers do not
  // come back.
  drop_to_.insert("198.51.100.1:1000");
  std::vector<int64_t> times;
  // For each of side A's two ports, the index of the first sent packet not looked at yet. Side B
  // owns ports_[1], hence the jump from 0 to 2 below.
  std::vector<size_t> seen(2, 0);
  for (int ms = 0; ms < 4000; ++ms) {
    RunFor(1);
    for (size_t i = 0; i < 2; ++i) {
      WiredPort* port = i == 0 ? ports_[0] : ports_[2];
      for (; seen[i] < port->sent().size(); ++seen[i]) {
        // The ports also send answers and possibly other packets; only binding requests count as
        // checks.
        auto msg = Parse(port->sent()[seen[i]].bytes);
        if (msg && msg->type() == STUN_BINDING_REQUEST)
          times.push_back(rtc::TimeMillis());
      }
    }
  }
  ASSERT_GT(times.size(), 8u);
  // While weak the checks come 48 ms apart.
  EXPECT_EQ(48, times[2] - times[1]);
  EXPECT_EQ(48, times[3] - times[2]);
  // Strong, with every pair checked three times: at least 480 ms apart, on
  // the 250 ms tick.
  for (size_t i = times.size() - 3; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 480);
    // A check that falls due between two ticks waits for the next one, so the gap can exceed 480
    // ms by up to one tick, which makes 730 ms at most.
    EXPECT_LE(times[i] - times[i - 1], 480 + 250);
  }
}

TEST_F(P2PTransportChannelTest, WritablePairIntervals) {
  ConnectTwoSides();
  RunFor(5000);
  Connection* selected = a_->channel->selected_connection();
  ASSERT_NE(nullptr, selected);
  // The selected pair, stable after many answers, is checked every 2500 ms;
  // before it is stable every 900 ms.
  std::vector<int64_t> times;
  int pings = selected->num_pings_sent();
  for (int ms = 0; ms < 12000; ++ms) {
    RunFor(1);
    if (selected->num_pings_sent() != pings) {
      pings = selected->num_pings_sent();
      times.push_back(rtc::TimeMillis());
    }
  }
  ASSERT_GE(times.size(), 3u);
  // Only the last gap is judged, because earlier ones can date from before the pair was stable.
  // The bounds follow the pair's state at the end: 2500 to 2750 ms if stable, 900 to 1150 ms if
  // not.
  const int64_t gap = times.back() - times[times.size() - 2];
  EXPECT_GE(gap, selected->stable(rtc::TimeMillis()) ? 2500 : 900);
  EXPECT_LE(gap, (selected->stable(rtc::TimeMillis()) ? 2500 : 900) + 250);
}

TEST_F(P2PTransportChannelTest, BackupPairIsCheckedOnlyAfterTheBackupInterval) {
  ConnectTwoSides();
  WiredPort* wifi = AddPort(a_, &wifi_, "198.51.100.1:1000");
  RunFor(5000);
  ASSERT_EQ(STATE_COMPLETED, a_->channel->GetState());
  // Side B signalled a single candidate, so the second port has exactly one pair, and that is the
  // backup.
  ASSERT_EQ(1u, wifi->GetConnections().size());
  Connection* backup = wifi->GetConnections()[0];
  ASSERT_NE(backup, a_->channel->selected_connection());
  ASSERT_TRUE(backup->writable());
  ASSERT_GT(backup->rtt_samples(), 0);
  const int pings = backup->num_pings_sent();
  // The interval counts from the last answer, not from the last check. The clock first stops 100
  // ms before the check is due and must show no new one, then runs 900 ms past it and must show
  // exactly one.
  const int64_t due = backup->last_ping_response_received() + 25000;
  RunFor(due - rtc::TimeMillis() - 100);
  EXPECT_EQ(pings, backup->num_pings_sent());
  RunFor(1000);
  EXPECT_EQ(pings + 1, backup->num_pings_sent());
}

TEST_F(P2PTransportChannelTest, ConfigurationRefusalsKeepTheOtherFields) {
  Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
  AddPort(side, &lan_, "192.0.2.1:1000");
  side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
  side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, kPwdB));
  kiv_test::CapturingLogSink log;
  IceConfig config;
  // Two of these five fields come too late: a pair already exists, and AddSide has started the
  // gathering. The call must refuse just those two, keep their old values and still take over the
  // other three.
  config.presume_writable_when_fully_relayed = false;
  config.continual_gathering_policy = GATHER_CONTINUALLY;
  config.backup_connection_ping_interval = 7000;
  config.stable_writable_connection_ping_interval = 4000;
  config.receiving_switching_delay = 333;
  side->channel->SetIceConfig(config);
  EXPECT_TRUE(log.Contains("Trying to change 'presume writable' while connections already exist!"));
  EXPECT_TRUE(log.Contains(
      "Trying to change continual gathering policy when gathering has already started!"));
  // The missing space before the number belongs to the logged text and has to match exactly.
  EXPECT_TRUE(log.Contains("Set receiving_switching_delay to333"));
  EXPECT_TRUE(side->channel->config().presume_writable_when_fully_relayed);
  EXPECT_EQ(GATHER_ONCE, side->channel->config().continual_gathering_policy);
  EXPECT_EQ(7000, side->channel->config().backup_connection_ping_interval);
  EXPECT_EQ(4000, side->channel->config().stable_writable_connection_ping_interval);
  EXPECT_EQ(333, *side->channel->config().receiving_switching_delay);
  // Tie-breaker changes after ports exist are refused too.
  side->channel->SetIceTiebreaker(42);
  EXPECT_TRUE(log.Contains("Attempt to change tiebreaker after Port has been allocated."));
}

TEST_F(P2PTransportChannelTest, StateTable) {
  Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLED, 1);
  EXPECT_EQ(STATE_INIT, side->channel->GetState());
  AddPort(side, &lan_, "192.0.2.1:1000");
  side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
  side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, kPwdB));
  // One pair on the network is enough for this state; it does not need to have been answered.
  EXPECT_EQ(STATE_COMPLETED, side->channel->GetState());
  side->channel->AddRemoteCandidate(Remote("192.0.2.3:2000", kUfragB, kPwdB));
  // Two unpruned pairs on the same network mean that the choice between them is still open.
  EXPECT_EQ(STATE_CONNECTING, side->channel->GetState());
  // A pair on another network is its own.
  WiredPort* wifi = AddPort(side, &wifi_, "198.51.100.1:1000");
  // Two local ports times two remote candidates.
  EXPECT_EQ(4u, side->channel->connections().size());
  for (Connection* conn : wifi->GetConnections())
    conn->Prune();
  for (Connection* conn : side->channel->connections()) {
    if (conn->port() != wifi && conn->remote_candidate().address().port() == 2000 &&
        conn->remote_candidate().address().ipaddr() == Ip("192.0.2.3"))
      conn->Prune();
  }
  // The state is worked out again in a posted sort, not inside Prune.
  RunFor(1);
  EXPECT_EQ(STATE_COMPLETED, side->channel->GetState());
  for (Connection* conn : side->channel->connections())
    conn->Prune();
  RunFor(1);
  EXPECT_EQ(STATE_FAILED, side->channel->GetState());
}

TEST_F(P2PTransportChannelTest, GatheringStopsOnlyForTheNewestGeneration) {
  struct Case {
    ContinualGatheringPolicy policy;
    bool restart_first;  // the strong pair is on an older session's port
    bool stopped;
    bool cleared;
  };
  // A strong pair stops the session when gathering once and clears it when gathering continually.
  // After a restart the strong pair sits on the first session's port, so the second session is
  // left alone and goes on gathering.
  const Case cases[] = {
      {GATHER_ONCE, false, true, false},
      {GATHER_CONTINUALLY, false, false, true},
      {GATHER_ONCE, true, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
    sides_.pop_back();
    sides_.push_back(std::make_unique<Side>(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1));
    side = sides_.back().get();
    IceConfig config;
    config.continual_gathering_policy = c.policy;
    // The policy has to be set before MaybeStartGathering, because it is refused afterwards.
    // AddSide would already have started the gathering.
    side->channel->SetIceConfig(config);
    side->channel->MaybeStartGathering();
    AddPort(side, &lan_, "192.0.2.1:" + std::to_string(1000 + n));
    side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
    side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, kPwdB));
    if (c.restart_first) {
      side->channel->SetIceCredentials("ufr7", "password-after-restart-7");
      side->channel->MaybeStartGathering();
    }
    // There is exactly one pair, so index 0 needs no search.
    side->channel->connections()[0]->ReceivedPingResponse(10, "");
    RunFor(1);
    EXPECT_EQ(c.stopped, side->session()->IsStopped());
    EXPECT_EQ(c.cleared, side->session()->IsCleared());
    EXPECT_EQ(!c.stopped && !c.cleared, side->session()->IsGettingPorts());
    ++n;
  }
}

TEST_F(P2PTransportChannelTest, GatheringStateAndRemovedCandidates) {
  struct Case {
    ContinualGatheringPolicy policy;
    IceGatheringState after_done;
    size_t removed_reports;
  };
  // When gathering once, the end of allocation completes the gathering and removed candidates are
  // not reported. The two continual policies stay in the gathering state and pass removals on.
  const Case cases[] = {
      {GATHER_ONCE, kIceGatheringComplete, 0},
      {GATHER_CONTINUALLY, kIceGatheringGathering, 1},
      {GATHER_CONTINUALLY_AND_RECOVER, kIceGatheringGathering, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    sides_.push_back(std::make_unique<Side>(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1));
    Side* side = sides_.back().get();
    IceConfig config;
    config.continual_gathering_policy = c.policy;
    side->channel->SetIceConfig(config);
    EXPECT_EQ(kIceGatheringNew, side->channel->gathering_state());
    // The cases share one fixture, so what an earlier case recorded has to be cleared before the
    // new channel is connected.
    removed_.clear();
    gathering_signals_ = 0;
    side->channel->SignalGatheringState.connect(this, &P2PTransportChannelTest::OnGatheringState);
    side->channel->SignalCandidatesRemoved.connect(this,
                                                   &P2PTransportChannelTest::OnCandidatesRemoved);
    side->channel->MaybeStartGathering();
    EXPECT_EQ(kIceGatheringGathering, side->channel->gathering_state());
    FakeSession* session = side->session();
    Candidate gone = Remote("192.0.2.1:1000");
    // The session's candidate carries a foreign transport name, and the report must come out with
    // the channel's own name, "audio".
    gone.set_transport_name("other");
    session->SignalCandidatesRemoved(session, {gone});
    session->SignalCandidatesAllocationDone(session);
    EXPECT_EQ(c.after_done, side->channel->gathering_state());
    // One signal for entering the gathering state, and a second only if it also completes.
    EXPECT_EQ(c.after_done == kIceGatheringComplete ? 2 : 1, gathering_signals_);
    ASSERT_EQ(c.removed_reports, removed_.size());
    if (!removed_.empty())
      EXPECT_EQ("audio", removed_[0][0].transport_name());
  }
}

TEST_F(P2PTransportChannelTest, EmptyCredentialsBlockGathering) {
  // Built without AddSide, which would start gathering before the log sink is there to catch the
  // message. No session is ever created here, so session() must not be called.
  sides_.push_back(std::make_unique<Side>("", "", ICEROLE_CONTROLLING, 1));
  kiv_test::CapturingLogSink log;
  sides_.back()->channel->MaybeStartGathering();
  EXPECT_TRUE(sides_.back()->allocator.sessions.empty());
  EXPECT_TRUE(log.Contains("Cannot gather candidates because ICE parameters are empty ufrag: "));
  EXPECT_EQ(kIceGatheringNew, sides_.back()->channel->gathering_state());
}

// Every pair is told the remote side's kind, lite or full, whatever made it
// (a signalled candidate, a check from an address with no pair); a remote
// side without renomination clears the renomination bit for its own channel
// only (the process-wide flags and other channels keep it); with it, the
// selected pair's checks nominate by number, without it by USE-CANDIDATE.
TEST_F(P2PTransportChannelTest, PairsCarryTheRemoteModeAndRenominationRulesTheChannelsBit) {
  struct Case {
    IceMode remote_mode;
    bool remote_renomination;
    bool nominates_by_number;
  };
  const Case cases[] = {{ICEMODE_FULL, true, true},
                        {ICEMODE_FULL, false, false},
                        {ICEMODE_LITE, true, true},
                        {ICEMODE_LITE, false, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    KivGlobalConfig::ice_flags = 3;
    // A second channel in the same process, there to show that clearing the bit on one channel
    // leaves another untouched.
    Side* bystander = AddSide(kUfragB, kPwdB, ICEROLE_CONTROLLING, 2);
    Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
    side->channel->SetIceParameters(IceParameters(kUfragA, kPwdA, true));
    WiredPort* port = AddPort(side, &lan_, "192.0.2.1:" + std::to_string(1000 + n));
    side->channel->SetRemoteIceMode(c.remote_mode);
    {
      kiv_test::CapturingLogSink log;
      side->channel->SetRemoteIceParameters(
          IceParameters(kUfragB, "password-of-the-remote", c.remote_renomination));
      EXPECT_EQ(!c.remote_renomination, log.Contains("Therefore ice-renomination won't be used"));
      for (const std::string& line : log.lines())
        EXPECT_EQ(std::string::npos, line.find("password-of-the-remote")) << line;
    }
    EXPECT_EQ(3, KivGlobalConfig::ice_flags.load());
    EXPECT_TRUE(bystander->channel->RenominationFlagSet());
    EXPECT_EQ(c.remote_renomination, side->channel->RenominationFlagSet());

    side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, "password-of-the-remote"));
    // This side is controlling, so the check claims the controlled role to avoid a conflict. It
    // comes from an address no candidate named, which adds a second pair next to the signalled
    // one.
    port->Receive(CheckToA(STUN_ATTR_ICE_CONTROLLED, true, false), Addr("192.0.2.77:4567"));
    ASSERT_EQ(2u, side->channel->connections().size());
    for (Connection* pair : side->channel->connections())
      EXPECT_EQ(c.remote_mode, pair->remote_ice_mode()) << pair->ToString();

    Connection* signalled = Find(side->channel.get(), "192.0.2.2:2000");
    ASSERT_NE(nullptr, signalled);
    signalled->ReceivedPingResponse(10, "");
    RunFor(1);
    ASSERT_EQ(signalled, side->channel->selected_connection());
    // Emptied after the selection, so that the checks examined below were sent while the pair was
    // already the selected one.
    port->sent().clear();
    RunFor(3000);
    int checks = 0;
    for (const auto& sent : port->sent()) {
      auto msg = Parse(sent.bytes);
      // Leaves out answers and checks on the pair to the unknown address, since nomination is
      // expected on the selected pair only.
      if (!msg || msg->type() != STUN_BINDING_REQUEST || sent.to != signalled->remote_candidate().address())
        continue;
      ++checks;
      // Each check carries one of the two attributes and not the other.
      EXPECT_EQ(c.nominates_by_number, msg->GetUInt32(STUN_ATTR_NOMINATION) != nullptr);
      EXPECT_EQ(!c.nominates_by_number, msg->GetByteString(STUN_ATTR_USE_CANDIDATE) != nullptr);
    }
    // Guards against an empty pass: without a single check the loop above would have tested
    // nothing.
    EXPECT_GT(checks, 0);
    // A later remote with renomination does not bring the bit back.
    side->channel->SetRemoteIceParameters(IceParameters(kUfragB, "password-of-the-remote", true));
    EXPECT_EQ(c.remote_renomination, side->channel->RenominationFlagSet());
    ++n;
  }
}

TEST_F(P2PTransportChannelTest, BestIpIsClearedWhenItsServerIsGoneAndOnIceRestart) {
  KivGlobalConfig::ice_flags = 1;
  KivGlobalConfig::connect_to_which_rtc_ = KivGlobalConfig::kStandardRtc;
  const ProtocolAddress server(rtc::SocketAddress("203.0.113.10", 3478), PROTO_UDP);
  Side* side = AddSide(kUfragA, kPwdA, ICEROLE_CONTROLLING, 1);
  WiredPort* relay = AddPort(side, &lan_, "192.0.2.1:1000", RELAY_PORT_TYPE);
  relay->set_server(server);
  side->channel->SetRemoteIceParameters(IceParameters(kUfragB, kPwdB, false));
  side->channel->AddRemoteCandidate(Remote("192.0.2.2:2000", kUfragB, kPwdB, 0, RELAY_PORT_TYPE));
  // Both ends are relayed, so the pair is presumed writable and its server is preferred without
  // any time passing.
  ASSERT_EQ(server, side->channel->best_ip());
  FakeSession* session = side->session();
  session->done = true;
  // Long enough for one round of the 10 s regathering.
  RunFor(10000);
  // The regathering hands the server to the cleared session.
  ASSERT_TRUE(session->IsCleared());
  ASSERT_FALSE(session->regathers.empty());
  EXPECT_EQ(server, session->best_ip());
  // The server is reported gone: the channel and session forget it.
  session->turn_server_gone = true;
  RunFor(10000);
  EXPECT_TRUE(side->channel->best_ip().address.IsNil());
  EXPECT_TRUE(session->best_ip().address.IsNil());

  // An ICE restart forgets it as well.
  Side* restart = AddSide(kUfragB, kPwdB, ICEROLE_CONTROLLING, 1);
  WiredPort* relay2 = AddPort(restart, &lan_, "192.0.2.1:1001", RELAY_PORT_TYPE);
  relay2->set_server(server);
  restart->channel->SetRemoteIceParameters(IceParameters(kUfragA, kPwdA, false));
  restart->channel->AddRemoteCandidate(
      Remote("192.0.2.2:2001", kUfragA, kPwdA, 0, RELAY_PORT_TYPE));
  ASSERT_EQ(server, restart->channel->best_ip());
  // The restart takes effect during the MaybeStartGathering call, so the server must be forgotten
  // without the clock running.
  restart->channel->SetIceCredentials("ufr5", "password-after-restart-5");
  restart->channel->MaybeStartGathering();
  EXPECT_TRUE(restart->channel->best_ip().address.IsNil());
}

TEST_F(P2PTransportChannelTest, NoIcePasswordIsLogged) {
  // The sink is created before the sides so that it also catches what is logged while credentials
  // and candidates are set.
  kiv_test::CapturingLogSink log;
  ConnectTwoSides();
  RunFor(3000);
  // Makes sure the agents really went through checks and selection, so the loop below looks at the
  // log of a full connection and not just of its setup.
  ASSERT_TRUE(a_->channel->writable());
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find(kPwdA)) << line;
    EXPECT_EQ(std::string::npos, line.find(kPwdB)) << line;
  }
}

}  // namespace
}  // namespace cricket
