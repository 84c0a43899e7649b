/*
 * Drives a TestPort with hand-built STUN packets under a fake clock and checks what the port
 * sends, signals and logs. The PortTest fixture owns one port, and its slots count the signals
 * that port raises. Request writes a binding request with chosen parts left out or wrong, the port
 * receives the bytes, and LastAnswerCode reads the answer back from the list of sent packets.
 * Lifetime tests go through RunFor, which moves the clock from one due message to the next. Case
 * tables reuse one port, so counts are reset or compared with the state before each case.
 */
#include "webrtc/p2p/base/port.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/p2p/base/test_port.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/helpers.h"

namespace cricket {
namespace {

const char kUfrag[] = "evtj";
const char kPassword[] = "VOgYmcXo6WrTqBz/QlBxDz";
const char kRemoteUfrag[] = "h6vY";

// RFC 5769 2.1: "evtj:h6vY", ICE-CONTROLLED, PRIORITY 0x6e0001ff.
const char kRfc5769SampleRequest[] =
    "000100582112a442b7e7a701bc34d686fa87dfae802200105354554e207465737420636c69656e74"
    "002400046e0001ff80290008932ff9b151263b36000600096576746a3a68367659202020"
    "000800149aeaa70cbfd8cb56781ef2b5b2d3f249c1b571a280280004e57a3bcf";

// Two hex digits make one byte, so "0001" gives the bytes 0x00 and 0x01. The bound i + 1 < size
// drops a lone last digit, and std::stoi throws on a pair it cannot parse.
std::string Bytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A text that does not parse fails the test without stopping it, and the caller still gets an
// address object.
rtc::IPAddress Ip(const std::string& text) {
  rtc::IPAddress ip;
  EXPECT_TRUE(rtc::IPFromString(text, &ip));
  return ip;
}

// A binding request as a peer writes it.
struct Request {
  // The case tables fill these fields by position, as in {"evtj:h6vY", true, kPassword, &small},
  // so their order matters. A null username leaves USERNAME out.
  const char* username = "evtj:h6vY";
  bool integrity = true;
  const char* key = kPassword;
  // These three point at the caller's values, which have to live until Write() runs; null leaves
  // the attribute out. Both roles can be set at once, which RoleConflicts uses.
  const uint64_t* controlling = nullptr;
  const uint64_t* controlled = nullptr;
  const uint32_t* retransmit_count = nullptr;

  std::string Write() const {
    IceMessage msg;
    msg.SetType(STUN_BINDING_REQUEST);
    // A STUN transaction ID is 96 bits, hence 12 characters.
    msg.SetTransactionID(rtc::CreateRandomString(12));
    if (username)
      msg.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME,
                                                                 std::string(username)));
    if (controlling)
      msg.AddAttribute(
          std::make_unique<StunUInt64Attribute>(STUN_ATTR_ICE_CONTROLLING, *controlling));
    if (controlled)
      msg.AddAttribute(
          std::make_unique<StunUInt64Attribute>(STUN_ATTR_ICE_CONTROLLED, *controlled));
    if (retransmit_count)
      msg.AddAttribute(
          std::make_unique<StunUInt32Attribute>(STUN_ATTR_RETRANSMIT_COUNT, *retransmit_count));
    // MESSAGE-INTEGRITY covers what stands before it, so it comes after the other attributes, and
    // FINGERPRINT has to be last.
    if (integrity)
      msg.AddMessageIntegrity(key);
    msg.AddFingerprint();
    rtc::ByteBufferWriter buf;
    msg.Write(&buf);
    // The length is passed because the binary message can contain zero bytes.
    return std::string(buf.Data(), buf.Length());
  }
};

// Gives null when the bytes do not read as a STUN message.
std::unique_ptr<IceMessage> Parse(const std::string& bytes) {
  auto msg = std::make_unique<IceMessage>();
  rtc::ByteBufferReader reader(bytes.data(), bytes.size());
  return msg->Read(&reader) ? std::move(msg) : nullptr;
}

class PortTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  PortTest()
      : clock_(),
        network_("eth0", "Test", Ip("10.0.0.0"), 24, rtc::ADAPTER_TYPE_ETHERNET),
        remote_(Ip("10.0.0.9"), 5000) {
    port_ = NewPort(kUfrag, kPassword);
  }
  // OnDestroyed has set port_ to null if the port is already gone, and the delete then does
  // nothing. Being in the destructor body, it runs before network_, which the port points to, is
  // destroyed.
  ~PortTest() override { delete port_; }

  // The caller owns the result; the fixture deletes only the port held in port_. All ports made
  // here share the fixture's slots and counters.
  TestPort* NewPort(const std::string& ufrag, const std::string& password) {
    auto* port = new TestPort(rtc::Thread::Current(), &network_, Ip("10.0.0.2"), ufrag, password);
    port->set_address(rtc::SocketAddress(Ip("10.0.0.2"), 4000));
    port->SignalUnknownAddress.connect(this, &PortTest::OnUnknownAddress);
    port->SignalRoleConflict.connect(this, &PortTest::OnRoleConflict);
    port->SignalDestroyed.connect(this, &PortTest::OnDestroyed);
    return port;
  }

  void OnUnknownAddress(PortInterface*, const rtc::SocketAddress&, ProtocolType,
                        IceMessage* msg, const std::string& remote_ufrag, bool port_muxed) {
    ++unknown_address_count_;
    unknown_remote_ufrag_ = remote_ufrag;
    const StunUInt32Attribute* priority = msg->GetUInt32(STUN_ATTR_PRIORITY);
    unknown_priority_ = priority ? priority->value() : 0;
    EXPECT_FALSE(port_muxed);
  }
  void OnRoleConflict(PortInterface*) { ++role_conflict_count_; }
  // The comparison matters when a test has a second port, whose end must not clear port_. A null
  // port_ also stops the loop in RunFor.
  void OnDestroyed(PortInterface* port) {
    if (port == port_)
      port_ = nullptr;
  }

  // The error code of the last answer, 0 for success, -1 for none.
  int LastAnswerCode(size_t answers_before) {
    // The caller notes sent().size() before the request, so an unchanged size means that the port
    // stayed silent. An answer that does not parse gives -1 too, but has already failed the test.
    if (port_->sent().size() == answers_before)
      return -1;
    auto answer = Parse(port_->sent().back().bytes);
    EXPECT_TRUE(answer);
    if (!answer)
      return -1;
    return answer->type() == STUN_BINDING_RESPONSE ? 0 : answer->GetErrorCodeValue();
  }

  // Steps the fake clock to the due time of each queued message instead of jumping by |ms|, so
  // timers set along the way fire at their own times. A message due exactly at the end still runs:
  // after RunFor(44749), a timer due at 44750 has a delay of 1, which RunFor(1) accepts.
  void RunFor(int64_t ms) {
    rtc::Thread* thread = rtc::Thread::Current();
    const int64_t end = rtc::TimeMillis() + ms;
    // Messages already due run first, so RunFor(0) is enough to complete posted work.
    thread->ProcessMessages(0);
    while (port_) {
      const int delay = thread->GetDelay();
      if (delay == rtc::kForever || rtc::TimeMillis() + delay > end)
        break;
      clock_.AdvanceTimeMillis(delay);
      thread->ProcessMessages(0);
    }
    // Uses up the time left before the next message, so that calls add up: 44749 and then 1 make
    // 44750 ms.
    clock_.AdvanceTimeMillis(end - rtc::TimeMillis());
  }

  rtc::ScopedFakeClock clock_;
  rtc::Network network_;
  rtc::SocketAddress remote_;
  TestPort* port_;
  int unknown_address_count_ = 0;
  std::string unknown_remote_ufrag_;
  uint32_t unknown_priority_ = 0;
  int role_conflict_count_ = 0;
};

// Each expected priority is type preference << 24, plus local preference << 8, plus 256 -
// component. Type 126 and component 1 give 2113929216 + 7680 + 255 = 2113937151; component 2 gives
// one less.
TEST_F(PortTest, PrioritiesAndFoundations) {
  struct Case {
    int component;
    uint32_t type_preference;
    uint32_t priority;
  } cases[] = {
      {1, 126, (126u << 24) | (30u << 8) | 255},
      {2, 126, (126u << 24) | (30u << 8) | 254},
      {1, 100, (100u << 24) | (30u << 8) | 255},
  };
  for (const Case& c : cases) {
    port_->set_component(c.component);
    port_->AddAddress(rtc::SocketAddress(Ip("10.0.0.2"), 4000), rtc::SocketAddress(Ip("10.0.0.2"), 4000),
                      rtc::SocketAddress(), "udp", "", "", LOCAL_PORT_TYPE, c.type_preference, 0,
                      "", false);
    EXPECT_EQ(c.priority, port_->Candidates().back().priority()) << c.component;
  }
  // Candidates of the same type, base IP and protocols share a foundation: ports 4000 and 9 give
  // the same value, while relays reached over UDP and over TCP differ.
  const rtc::SocketAddress base(Ip("10.0.0.2"), 4000);
  EXPECT_EQ(ComputeFoundation("local", "udp", "", base), ComputeFoundation("local", "udp", "", base));
  EXPECT_EQ(ComputeFoundation("local", "udp", "", base),
            ComputeFoundation("local", "udp", "", rtc::SocketAddress(Ip("10.0.0.2"), 9)));
  EXPECT_NE(ComputeFoundation("relay", "udp", "udp", base),
            ComputeFoundation("relay", "udp", "tcp", base));
  EXPECT_EQ(port_->Candidates()[0].foundation(), ComputeFoundation("local", "udp", "", base));
  EXPECT_EQ(kPassword, port_->Candidates()[0].password());
  // The candidate carries the password, yet its text form must not show it.
  EXPECT_EQ(std::string::npos, port_->Candidates()[0].ToString(false).find(kPassword));
}

TEST_F(PortTest, RandomCredentialsWhenNoneAreGiven) {
  TestPort* port = NewPort("", "");
  // ICE requires at least 4 characters of user fragment and 22 of password; both lengths meet
  // that.
  EXPECT_EQ(4u, port->username_fragment().size());
  EXPECT_EQ(24u, port->password().size());
  delete port;
}

TEST_F(PortTest, AnswersBadBindingRequestsWithTheirErrors) {
  // Lower than the tie-breaker of 100 set below, so with both sides controlling the port keeps its
  // role and refuses the request with 487.
  const uint64_t small = 1;
  port_->SetIceRole(ICEROLE_CONTROLLING);
  port_->SetIceTiebreaker(100);
  struct Case {
    const char* name;
    Request request;
    int code;
    // Whether the answer carries MESSAGE-INTEGRITY. The 400 and 401 answers go to a sender that
    // has not shown it knows the password, so they have none; the 487 follows a request that
    // passed the integrity check.
    bool integrity;
    const char* log;
  } cases[] = {
      {"no USERNAME", {nullptr}, 400, false, "Received STUN request without username/M-I from "},
      {"no MESSAGE-INTEGRITY", {"evtj:h6vY", false}, 400, false,
       "Received STUN request without username/M-I from "},
      {"USERNAME without colon", {"evtjh6vY"}, 401, false,
       "Received STUN request with bad local username  from "},
      {"other local ufrag", {"abcd:h6vY"}, 401, false,
       "Received STUN request with bad local username abcd from "},
      {"bad MESSAGE-INTEGRITY", {"evtj:h6vY", true, "wrong password"}, 401, false,
       "Received STUN request with bad M-I from "},
      {"lost tie-break", {"evtj:h6vY", true, kPassword, &small}, 487, true,
       "Sending STUN binding error: reason=Role Conflict ec=487"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv_test::CapturingLogSink log;
    const size_t before = port_->sent().size();
    port_->Receive(c.request.Write(), remote_);
    // Stops the test on a mismatch, since the lines below read sent().back() and the parsed answer
    // without checking that there is one.
    ASSERT_EQ(c.code, LastAnswerCode(before));
    const std::string& answer = port_->sent().back().bytes;
    EXPECT_EQ(remote_, port_->sent().back().to);
    EXPECT_EQ(c.integrity, Parse(answer)->GetByteString(STUN_ATTR_MESSAGE_INTEGRITY) != nullptr);
    if (c.integrity) {
      EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(answer.data(), answer.size(), kPassword));
    }
    EXPECT_TRUE(StunMessage::ValidateFingerprint(answer.data(), answer.size()));
    EXPECT_TRUE(log.Contains(c.log));
    // One answer per check, and none reported.
    EXPECT_EQ(before + 1, port_->sent().size());
    EXPECT_EQ(0, unknown_address_count_);
  }
}

TEST_F(PortTest, ReportsTheRfc5769RequestFromAnUnknownAddress) {
  port_->Receive(Bytes(kRfc5769SampleRequest), remote_);
  EXPECT_EQ(1, unknown_address_count_);
  // USERNAME names the receiver first and the sender second, so the remote fragment is what
  // follows the colon in "evtj:h6vY".
  EXPECT_EQ(kRemoteUfrag, unknown_remote_ufrag_);
  EXPECT_EQ(0x6e0001ffu, unknown_priority_);
  // The port only reports a request from an unknown address; answering it is left to whoever
  // listens to the signal.
  EXPECT_TRUE(port_->sent().empty());
}

TEST_F(PortTest, RoleConflicts) {
  struct Case {
    const char* name;
    IceRole own_role;
    bool remote_controlling;
    // Set together with remote_controlling, this one wins: the peer counts as controlled, which
    // does not conflict with a controlling port.
    bool remote_controlled;
    // Compared with the port's own 50. The higher value is to end up controlling, and a tie counts
    // as the remote being higher. If both are controlling and the remote has 49, the port keeps
    // its role and answers 487. If both are controlled and the remote has 49, the port is the one
    // to change, so it signals the conflict.
    uint64_t remote_tiebreaker;
    // With the port's own "evtj" and an equal tie-breaker the request counts as the port's own,
    // and no conflict is raised.
    const char* remote_ufrag;
    bool conflict_signal;
    bool answered_487;
  } cases[] = {
      {"both controlling, equal", ICEROLE_CONTROLLING, true, false, 50, "h6vY", true, false},
      {"both controlling, remote lower", ICEROLE_CONTROLLING, true, false, 49, "h6vY", false, true},
      {"both controlled, equal", ICEROLE_CONTROLLED, false, true, 50, "h6vY", false, true},
      {"both controlled, remote lower", ICEROLE_CONTROLLED, false, true, 49, "h6vY", true, false},
      {"both attributes count as controlled", ICEROLE_CONTROLLING, true, true, 1, "h6vY", false,
       false},
      {"own request looped back", ICEROLE_CONTROLLING, true, false, 50, "evtj", false, false},
      {"different roles", ICEROLE_CONTROLLED, true, false, 1, "h6vY", false, false},
      {"own role unknown", ICEROLE_UNKNOWN, true, false, 1, "h6vY", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    role_conflict_count_ = 0;
    unknown_address_count_ = 0;
    port_->SetIceRole(c.own_role);
    port_->SetIceTiebreaker(50);
    Request request;
    // Kept in a named string because request.username holds only a pointer into it, which Write()
    // reads further down.
    const std::string username = std::string(kUfrag) + ":" + c.remote_ufrag;
    request.username = username.c_str();
    if (c.remote_controlling)
      request.controlling = &c.remote_tiebreaker;
    if (c.remote_controlled)
      request.controlled = &c.remote_tiebreaker;
    const size_t before = port_->sent().size();
    port_->Receive(request.Write(), remote_);
    EXPECT_EQ(c.conflict_signal ? 1 : 0, role_conflict_count_);
    EXPECT_EQ(c.answered_487 ? 487 : -1, LastAnswerCode(before));
    // A request answered 487 is not reported as well.
    EXPECT_EQ(c.answered_487 ? 0 : 1, unknown_address_count_);
  }
}

TEST_F(PortTest, EchoesTheRetransmitCountAndLogsHighOnes) {
  port_->PrepareAddress();
  Connection* conn = port_->CreateConnection(
      Candidate(1, "udp", remote_, 1, kRemoteUfrag, "remote-password-0123456", "local", 0, "1"),
      PortInterface::ORIGIN_MESSAGE);
  ASSERT_TRUE(conn);
  // A count has to exceed 5 to be logged, so 5 and 6 lie on either side of the limit. A fresh log
  // sink per round keeps the two apart.
  for (uint32_t count : {5u, 6u}) {
    kiv_test::CapturingLogSink log;
    Request request;
    request.retransmit_count = &count;
    auto msg = Parse(request.Write());
    port_->SendBindingResponse(msg.get(), remote_);
    auto answer = Parse(port_->sent().back().bytes);
    ASSERT_TRUE(answer);
    EXPECT_EQ(count, answer->GetUInt32(STUN_ATTR_RETRANSMIT_COUNT)->value());
    EXPECT_EQ(remote_, answer->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS)->GetAddress());
    EXPECT_EQ(count > 5, log.Contains("Received a remote ping with high retransmit count: 6"));
  }
  // Both answers went to remote_, the address of conn, so they are counted there.
  EXPECT_EQ(2u, conn->stats().sent_ping_responses);
}

TEST_F(PortTest, LogsOnlyEvery500thNonStunPacket) {
  kiv_test::CapturingLogSink log;
  // With one line per 500 packets, the first and the 501st are logged, which makes two.
  for (int i = 0; i < 501; ++i)
    port_->Receive("not stun at all", remote_);
  EXPECT_EQ(2, log.Count("Received non-STUN packet from unknown address (10.0.0.x:5000)"));
  EXPECT_TRUE(port_->sent().empty());
}

TEST_F(PortTest, NetworkCostFollowsTheAdapterType) {
  struct Case {
    rtc::AdapterType type;
    uint16_t cost;
  } cases[] = {{rtc::ADAPTER_TYPE_CELLULAR, 900}, {rtc::ADAPTER_TYPE_WIFI, 10},
               {rtc::ADAPTER_TYPE_VPN, 10},       {rtc::ADAPTER_TYPE_LOOPBACK, 0},
               {rtc::ADAPTER_TYPE_UNKNOWN, 50},   {rtc::ADAPTER_TYPE_ETHERNET, 0}};
  port_->PrepareAddress();
  Connection* conn = port_->CreateConnection(
      Candidate(1, "udp", remote_, 1, kRemoteUfrag, "", "local", 0, "1"),
      PortInterface::ORIGIN_MESSAGE);
  int state_changes = 0;
  struct Counter : public sigslot::has_slots<> {
    int* count;
    void On(Connection*) { ++*count; }
  } counter;
  counter.count = &state_changes;
  conn->SignalStateChange.connect(&counter, &Counter::On);
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    const int before = state_changes;
    // Has to be worked out before set_type(), which changes the port's cost.
    const bool changes = c.cost != port_->network_cost();
    network_.set_type(c.type);
    EXPECT_EQ(c.cost, port_->network_cost()) << c.type;
    EXPECT_EQ(c.cost, port_->Candidates()[0].network_cost()) << c.type;
    // Wi-Fi to VPN keeps the cost: nothing is signalled or logged.
    EXPECT_EQ(before + (changes ? 1 : 0), state_changes) << c.type;
    EXPECT_EQ(changes, log.Contains("Network cost changed from ")) << c.type;
  }
  // From Ethernet's 0 the costs run 900, 10, 10, 0, 50, 0; the repeated 10 is no change, which
  // leaves five.
  EXPECT_EQ(5, state_changes);
}

TEST_F(PortTest, DiesWithoutConnectionsAfterItsTimeoutUnlessKeptAlive) {
  // The time-out is 44750 ms: the port is still there one millisecond before and gone on the last.
  RunFor(44749);
  ASSERT_TRUE(port_);
  RunFor(1);
  EXPECT_FALSE(port_);

  port_ = NewPort(kUfrag, kPassword);
  port_->KeepAliveUntilPruned();
  // Ten time-outs pass without effect; after Prune() the port goes without any further wait.
  RunFor(10 * 44750);
  ASSERT_TRUE(port_);
  port_->Prune();
  RunFor(0);
  EXPECT_FALSE(port_);
}

TEST_F(PortTest, DiesOnlyOnceItsLastConnectionIsGone) {
  port_->PrepareAddress();
  Connection* conn = port_->CreateConnection(
      Candidate(1, "udp", remote_, 1, kRemoteUfrag, "", "local", 0, "1"),
      PortInterface::ORIGIN_MESSAGE);
  // Longer than the 44750 ms time-out, so it is the connection that keeps the port alive.
  RunFor(50000);
  ASSERT_TRUE(port_);
  conn->Destroy();
  // The time-out runs from the loss of the last connection, not from the port's creation: the port
  // is 50000 ms old by now and still gets the full 44750.
  RunFor(44749);
  ASSERT_TRUE(port_);
  EXPECT_TRUE(port_->GetConnections().empty());
  RunFor(1);
  EXPECT_FALSE(port_);
}

TEST_F(PortTest, ServerReportIsTakenOncePending) {
  EXPECT_EQ("", port_->TakeServerReport().result_text);
  port_->StartServerReport("island-1");
  port_->server_report()->report_state = 1;
  const ProtocolAddress server(rtc::SocketAddress(Ip("192.0.2.7"), 3478), PROTO_TCP);
  port_->FinishServerReport(PortServerReport::kTimeout, server);
  // With report_state at 1 the report is not handed out, and the attempt leaves the stored result
  // in place for the take further down.
  EXPECT_FALSE(port_->TakeServerReport().pending);
  port_->server_report()->report_state = 2;
  port_->FinishServerReport(PortServerReport::kSuccess, server);  // Only the first result stays.
  PortServerReportRecord record = port_->TakeServerReport();
  EXPECT_TRUE(record.pending);
  EXPECT_EQ("timeout", record.result_text);
  EXPECT_EQ("192.0.2.7", record.server_ip);
  EXPECT_EQ("island-1", record.server_text);
  EXPECT_EQ("tcp", record.protocol);
  EXPECT_EQ(3478, record.server_port);
  EXPECT_EQ("local", record.port_type);
  // Taking the record uses it up, so one report is not delivered twice.
  EXPECT_FALSE(port_->TakeServerReport().pending);

  port_->server_report()->report_state = 1;
  port_->FinishServerReport(7, server);
  EXPECT_EQ("", port_->server_report()->result_text);
}

}  // namespace
}  // namespace cricket
