#include "webrtc/p2p/base/connection.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/test_port.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/helpers.h"

namespace cricket {
namespace {

const char kLocalUfrag[] = "locl";
const char kLocalPassword[] = "local-password-012345678";
const char kRemoteUfrag[] = "remt";
const char kRemotePassword[] = "remote-password-01234567";
const int64_t kStartMs = 100000;

rtc::IPAddress Ip(const std::string& text) {
  rtc::IPAddress ip;
  EXPECT_TRUE(rtc::IPFromString(text, &ip));
  return ip;
}

std::unique_ptr<IceMessage> Parse(const std::string& bytes) {
  auto msg = std::make_unique<IceMessage>();
  rtc::ByteBufferReader reader(bytes.data(), bytes.size());
  return msg->Read(&reader) ? std::move(msg) : nullptr;
}

std::string Write(StunMessage* msg, const std::string& key) {
  if (!key.empty())
    msg->AddMessageIntegrity(key);
  msg->AddFingerprint();
  rtc::ByteBufferWriter buf;
  msg->Write(&buf);
  return std::string(buf.Data(), buf.Length());
}

class ConnectionTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  ConnectionTest()
      : clock_(kStartMs * rtc::kNumNanosecsPerMillisec),
        network_("eth0", "Test", Ip("10.0.0.0"), 24, rtc::ADAPTER_TYPE_WIFI),
        local_address_(Ip("10.0.0.2"), 4000),
        remote_address_(Ip("10.0.0.9"), 5000) {
    network_.set_id(7);
    port_ = std::make_unique<TestPort>(rtc::Thread::Current(), &network_, Ip("10.0.0.2"),
                                       kLocalUfrag, kLocalPassword);
    port_->set_address(local_address_);
    port_->PrepareAddress();
    port_->SetIceTiebreaker(0x1122334455667788);
    conn_ = NewConnection();
  }
  ~ConnectionTest() override { webrtc::KivGlobalConfig::connect_to_which_rtc_ = 1; }

  Connection* NewConnection() {
    Candidate remote(1, "udp", remote_address_, 0x6e0001ff, kRemoteUfrag, kRemotePassword,
                     LOCAL_PORT_TYPE, 0, "9");
    Connection* conn = port_->CreateConnection(remote, PortInterface::ORIGIN_MESSAGE);
    conn->SignalDestroyed.connect(this, &ConnectionTest::OnDestroyed);
    conn->SignalZephrinRtcError.connect(this, &ConnectionTest::OnZephrinRtcError);
    conn->SignalNominated.connect(this, &ConnectionTest::OnNominated);
    return conn;
  }

  void OnDestroyed(Connection* conn) {
    if (conn == conn_)
      conn_ = nullptr;
  }
  void OnZephrinRtcError(const ZephrinRtcError& error) { rtc_errors_.push_back(error); }
  void OnNominated(Connection*) { ++nominated_count_; }

  int64_t Now() const { return rtc::TimeMillis(); }
  void Advance(int64_t ms) { clock_.AdvanceTimeMillis(ms); }
  // Runs the posted messages that are due (the deferred deletes).
  void RunDue() { rtc::Thread::Current()->ProcessMessages(0); }

  // Sends a check and returns it as the peer reads it.
  std::unique_ptr<IceMessage> Ping() {
    conn_->Ping(Now());
    return Parse(port_->sent().back().bytes);
  }

  // The peer's success answer to `request`, signed with its password.
  std::string SuccessAnswer(const StunMessage& request, const rtc::SocketAddress& mapped) {
    StunMessage answer;
    answer.SetType(STUN_BINDING_RESPONSE);
    answer.SetTransactionID(request.transaction_id());
    answer.AddAttribute(
        std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_MAPPED_ADDRESS, mapped));
    return Write(&answer, kRemotePassword);
  }

  std::string ErrorAnswer(const StunMessage& request, int code, const std::string& reason,
                          const std::string& key = kRemotePassword) {
    StunMessage answer;
    answer.SetType(STUN_BINDING_ERROR_RESPONSE);
    answer.SetTransactionID(request.transaction_id());
    answer.AddAttribute(
        std::make_unique<StunErrorCodeAttribute>(STUN_ATTR_ERROR_CODE, code, reason));
    return Write(&answer, key);
  }

  // A check from the peer on this pair.
  std::string PeerCheck() {
    IceMessage check;
    check.SetType(STUN_BINDING_REQUEST);
    check.SetTransactionID(rtc::CreateRandomString(12));
    check.AddAttribute(std::make_unique<StunByteStringAttribute>(
        STUN_ATTR_USERNAME, std::string(kLocalUfrag) + ":" + kRemoteUfrag));
    return Write(&check, kLocalPassword);
  }

  void Receive(const std::string& bytes) {
    conn_->OnReadPacket(bytes.data(), bytes.size(), rtc::PacketTime());
  }

  // Pings and answers after `rtt` ms.
  void PingAndAnswer(int rtt) {
    auto request = Ping();
    Advance(rtt);
    Receive(SuccessAnswer(*request, local_address_));
  }

  rtc::ScopedFakeClock clock_;
  rtc::Network network_;
  rtc::SocketAddress local_address_;
  rtc::SocketAddress remote_address_;
  std::unique_ptr<TestPort> port_;
  Connection* conn_;
  std::vector<ZephrinRtcError> rtc_errors_;
  int nominated_count_ = 0;
};

TEST_F(ConnectionTest, BecomesUnreliableOnlyWithoutDataForFiveSeconds) {
  struct Case {
    const char* name;
    int unanswered;
    int64_t data_age_ms;  // -1: no data.
    WriteState expected;
  } cases[] = {
      {"data 4999 ms old", 5, 4999, STATE_WRITABLE},
      {"data 5000 ms old", 5, 5000, STATE_WRITE_UNRELIABLE},
      {"no data", 5, -1, STATE_WRITE_UNRELIABLE},
      {"only 4 unanswered", 4, -1, STATE_WRITABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn_ = NewConnection();
    PingAndAnswer(0);
    ASSERT_EQ(STATE_WRITABLE, conn_->write_state());
    // Unanswered checks 100 ms apart from `first`, data (when any) at its
    // age before the evaluation 5001 ms after the first check.
    const int64_t first = Now() + 1000;
    const int64_t evaluate_at = first + 5001;
    std::vector<std::pair<int64_t, bool>> events;  // (time, is data)
    for (int i = 0; i < c.unanswered; ++i)
      events.emplace_back(first + 100 * i, false);
    if (c.data_age_ms >= 0)
      events.emplace_back(evaluate_at - c.data_age_ms, true);
    std::sort(events.begin(), events.end());
    for (const auto& event : events) {
      Advance(event.first - Now());
      if (event.second)
        Receive("data");
      else
        conn_->Ping(Now());
    }
    Advance(evaluate_at - Now());
    conn_->UpdateState(Now());
    EXPECT_EQ(c.expected, conn_->write_state());
    Advance(60000);
  }
}

TEST_F(ConnectionTest, UnwritableLineAtMostEveryFiveSeconds) {
  PingAndAnswer(0);
  for (int i = 0; i < 5; ++i) {
    Advance(1000);
    conn_->Ping(Now());
  }
  kiv_test::CapturingLogSink log;
  // Due from the second step on; again 5000 ms later.
  for (int i = 0; i < 7; ++i) {
    Advance(1000);
    Receive("data");  // Keeps the pair writable.
    conn_->UpdateState(Now());
  }
  EXPECT_EQ(STATE_WRITABLE, conn_->write_state());
  EXPECT_EQ(2, log.Count("Unwritable after 5 ping failures and "));
}

// A peer that sends data but answers no check keeps the pair writable; the
// checks it will never answer stay bounded, the oldest still counted.
TEST_F(ConnectionTest, UnansweredChecksOfAPairKeptAliveByDataAreBounded) {
  PingAndAnswer(0);
  const int64_t first = Now() + 900;
  for (int i = 0; i < 400; ++i) {  // Six minutes at the 900 ms interval.
    Advance(900);
    Receive("data");
    conn_->Ping(Now());
    conn_->UpdateState(Now());
  }
  EXPECT_EQ(STATE_WRITABLE, conn_->write_state());
  // The five oldest, and what was sent within the answer time-out.
  EXPECT_GE(5u + 60000 / 900 + 1, conn_->pings_since_last_response().size());
  EXPECT_EQ(first, conn_->pings_since_last_response().front().sent_time);
}

TEST_F(ConnectionTest, TimesOutAfterFifteenSecondsWithoutAnswer) {
  conn_->Ping(Now());
  Advance(15000);
  conn_->UpdateState(Now());
  EXPECT_EQ(STATE_WRITE_INIT, conn_->write_state());
  Advance(1);
  conn_->UpdateState(Now());
  EXPECT_EQ(STATE_WRITE_TIMEOUT, conn_->write_state());
}

TEST_F(ConnectionTest, DiesThirtySecondsAfterItsLastPacket) {
  Receive("data");
  Advance(30000);
  conn_->UpdateState(Now());
  RunDue();
  ASSERT_TRUE(conn_);
  Advance(1);
  conn_->UpdateState(Now());
  RunDue();
  EXPECT_FALSE(conn_);
}

TEST_F(ConnectionTest, PairThatNeverReceivedDiesOnlyTimedOutAndOlderThanTenSeconds) {
  conn_->Ping(Now());
  Advance(10001);
  conn_->UpdateState(Now());
  RunDue();
  ASSERT_TRUE(conn_);  // Still STATE_WRITE_INIT.
  conn_->Prune();
  Advance(1);
  conn_->UpdateState(Now());
  RunDue();
  EXPECT_FALSE(conn_);

  conn_ = NewConnection();
  conn_->Prune();
  Advance(10000);
  conn_->UpdateState(Now());
  RunDue();
  ASSERT_TRUE(conn_);
  Advance(1);
  conn_->UpdateState(Now());
  RunDue();
  EXPECT_FALSE(conn_);
}

TEST_F(ConnectionTest, ReceivingUntilExactlyTheReceivingTimeout) {
  Receive("data");
  EXPECT_TRUE(conn_->receiving());
  Advance(2500);
  conn_->UpdateState(Now());
  EXPECT_TRUE(conn_->receiving());
  Advance(1);
  conn_->UpdateState(Now());
  EXPECT_FALSE(conn_->receiving());
}

TEST_F(ConnectionTest, RoundTripSmoothingAndDebugText) {
  EXPECT_EQ("-]", conn_->ToString().substr(conn_->ToString().size() - 2));
  PingAndAnswer(40);
  EXPECT_EQ("40]", conn_->ToString().substr(conn_->ToString().size() - 3));

  conn_ = NewConnection();
  PingAndAnswer(200);
  EXPECT_EQ(200, conn_->rtt());
  PingAndAnswer(100);
  EXPECT_EQ(175, conn_->rtt());
  EXPECT_FALSE(conn_->stable(Now()));
  for (int i = 0; i < 3; ++i)
    PingAndAnswer(100);
  EXPECT_TRUE(conn_->stable(Now()));
  EXPECT_EQ(600u, conn_->stats().total_round_trip_time_ms);
}

TEST_F(ConnectionTest, RoundTripEstimateIsTwiceTheRttClamped) {
  struct Case {
    int rtt;
    int estimate;
  } cases[] = {{50, 100}, {51, 102}, {29999, 59998}, {30000, 60000}};
  for (const Case& c : cases) {
    conn_ = NewConnection();
    PingAndAnswer(c.rtt);
    kiv_test::CapturingLogSink log;
    conn_->UpdateState(Now());
    EXPECT_TRUE(log.Contains(", rtt=" + std::to_string(c.estimate) + ", pings_since")) << c.rtt;
  }
}

TEST_F(ConnectionTest, CheckSummaryText) {
  for (int i = 0; i < 5; ++i)
    conn_->Ping(Now());
  for (int i = 0; i < 15; ++i)
    PingAndAnswer(10);
  for (int i = 0; i < 10; ++i)
    Receive(PeerCheck());
  EXPECT_EQ("CCC 1|75|66", conn_->CheckSummaryText());
}

TEST_F(ConnectionTest, PrintsAtMostMaxOutstandingChecks) {
  for (int i = 0; i < 7; ++i)
    conn_->Ping(Now());
  std::string text;
  conn_->PrintPingsSinceLastResponse(&text, 5);
  EXPECT_EQ("... 2 more", text.substr(text.size() - 10));
  EXPECT_EQ(5 * 25u + 10u, text.size());
}

TEST_F(ConnectionTest, CheckAttributesInOrder) {
  port_->SetIceRole(ICEROLE_CONTROLLING);
  port_->set_send_retransmit_count_attribute(true);
  conn_->set_use_candidate_attr(true);
  conn_->set_nomination(2);
  for (int i = 0; i < 3; ++i)
    conn_->Ping(Now());
  auto check = Ping();
  ASSERT_TRUE(check);
  std::vector<int> types;
  for (const auto& attr : check->attributes())
    types.push_back(attr->type());
  EXPECT_EQ((std::vector<int>{STUN_ATTR_USERNAME, STUN_ATTR_RETRANSMIT_COUNT, STUN_ATTR_NETWORK_INFO,
                              STUN_ATTR_ICE_CONTROLLING, STUN_ATTR_USE_CANDIDATE,
                              STUN_ATTR_NOMINATION, STUN_ATTR_PRIORITY,
                              STUN_ATTR_MESSAGE_INTEGRITY, STUN_ATTR_FINGERPRINT}),
            types);
  EXPECT_EQ("remt:locl", check->GetByteString(STUN_ATTR_USERNAME)->GetString());
  EXPECT_EQ(3u, check->GetUInt32(STUN_ATTR_RETRANSMIT_COUNT)->value());
  EXPECT_EQ((7u << 16) | 10u, check->GetUInt32(STUN_ATTR_NETWORK_INFO)->value());
  EXPECT_EQ(0x1122334455667788u, check->GetUInt64(STUN_ATTR_ICE_CONTROLLING)->value());
  EXPECT_EQ(2u, check->GetUInt32(STUN_ATTR_NOMINATION)->value());
  EXPECT_EQ((110u << 24) | (conn_->local_candidate().priority() & 0xFFFFFF),
            check->GetUInt32(STUN_ATTR_PRIORITY)->value());
  const std::string& bytes = port_->sent().back().bytes;
  EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), kRemotePassword));
  EXPECT_TRUE(StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
  EXPECT_FALSE(port_->sent().back().payload);

  // Answered: the count starts again and the acknowledged nomination is not sent.
  Receive(SuccessAnswer(*check, local_address_));
  EXPECT_EQ(2u, conn_->acked_nomination());
  auto next = Ping();
  EXPECT_EQ(0u, next->GetUInt32(STUN_ATTR_RETRANSMIT_COUNT)->value());
  EXPECT_TRUE(next->GetByteString(STUN_ATTR_USE_CANDIDATE));
  EXPECT_FALSE(next->GetUInt32(STUN_ATTR_NOMINATION));

  port_->SetIceRole(ICEROLE_CONTROLLED);
  auto controlled = Ping();
  EXPECT_TRUE(controlled->GetUInt64(STUN_ATTR_ICE_CONTROLLED));
  EXPECT_FALSE(controlled->GetUInt64(STUN_ATTR_ICE_CONTROLLING));
  EXPECT_FALSE(controlled->GetByteString(STUN_ATTR_USE_CANDIDATE));
  EXPECT_FALSE(controlled->GetUInt32(STUN_ATTR_NOMINATION));
}

TEST_F(ConnectionTest, CheckPriorityTakesThePeerReflexiveTypePreference) {
  // Whatever the local candidate's own type, the check asks for a
  // peer-reflexive priority: 110 over UDP, 80 over TCP.
  port_->AddAddress(rtc::SocketAddress(Ip("10.0.0.2"), 4001), rtc::SocketAddress(Ip("10.0.0.2"), 4001),
                    rtc::SocketAddress(), "tcp", "", "passive", LOCAL_PORT_TYPE, 90, 0, "", false);
  Candidate remote(1, "tcp", rtc::SocketAddress(Ip("10.0.0.9"), 5001), 1, kRemoteUfrag,
                   kRemotePassword, LOCAL_PORT_TYPE, 0, "9");
  ProxyConnection* tcp = new ProxyConnection(port_.get(), 1, remote);
  port_->AddOrReplaceConnection(tcp);
  tcp->Ping(Now());
  auto check = Parse(port_->sent().back().bytes);
  const uint32_t local_priority = port_->Candidates()[1].priority();
  EXPECT_EQ(90u, local_priority >> 24);
  EXPECT_EQ((80u << 24) | (local_priority & 0xFFFFFF), check->GetUInt32(STUN_ATTR_PRIORITY)->value());
}

TEST_F(ConnectionTest, ErrorAnswers) {
  struct Case {
    int rtc_mode;
    int code;
    const char* reason;
    bool keeps_pair;
    bool role_conflict;
    const char* rtc_error;  // null: no record.
  } cases[] = {
      {1, 401, "", true, false, nullptr},
      {1, 420, "Unknown", true, false, nullptr},
      {1, 430, "Stale", true, false, nullptr},
      {1, 500, "Server Error", true, false, nullptr},
      {1, 487, "Role Conflict", true, true, nullptr},
      {1, 403, "Forbidden", false, false, nullptr},
      {1, 404, "", false, false, nullptr},
      {1, 611, "", false, false, nullptr},
      {1, 600, "", false, false, nullptr},
      {2, 401, "", true, false, "Illegal requests to zephrin RTC"},
      {2, 420, "", true, false, nullptr},
      {2, 403, "Go away", false, false, "Go away"},
      {2, 404, "", false, false, "Illegal requests to zephrin RTC"},
      {2, 611, "Full", false, false, "Full"},
      {2, 600, "", false, false, nullptr},
  };
  int role_conflicts = 0;
  struct Counter : public sigslot::has_slots<> {
    int* count;
    void On(PortInterface*) { ++*count; }
  } counter;
  counter.count = &role_conflicts;
  port_->SignalRoleConflict.connect(&counter, &Counter::On);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rtc_mode) + "/" + std::to_string(c.code));
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = c.rtc_mode;
    conn_ = NewConnection();
    rtc_errors_.clear();
    role_conflicts = 0;
    auto check = Ping();
    Receive(ErrorAnswer(*check, c.code, c.reason));
    RunDue();
    EXPECT_EQ(c.keeps_pair, conn_ != nullptr);
    EXPECT_EQ(c.role_conflict ? 1 : 0, role_conflicts);
    ASSERT_EQ(c.rtc_error ? 1u : 0u, rtc_errors_.size());
    if (c.rtc_error) {
      EXPECT_EQ(2, rtc_errors_[0].rtc_type);
      EXPECT_EQ(c.code, rtc_errors_[0].error_code);
      EXPECT_EQ(c.rtc_error, rtc_errors_[0].error_message);
    }
    if (conn_) {
      // An error answer leaves the write state and the outstanding list alone.
      EXPECT_EQ(STATE_WRITE_INIT, conn_->write_state());
      EXPECT_EQ(1u, conn_->pings_since_last_response().size());
    }
  }
}

TEST_F(ConnectionTest, UnsignedAndCodelessErrorAnswersAreDropped) {
  webrtc::KivGlobalConfig::connect_to_which_rtc_ = 2;
  auto check = Ping();
  Receive(ErrorAnswer(*check, 403, "forged", ""));
  Receive(ErrorAnswer(*check, 403, "forged", "not the peer's password"));
  kiv_test::CapturingLogSink log;
  StunMessage codeless;
  codeless.SetType(STUN_BINDING_ERROR_RESPONSE);
  codeless.SetTransactionID(check->transaction_id());
  Receive(Write(&codeless, kRemotePassword));
  EXPECT_TRUE(log.Contains("Received STUN binding error without a error code from 10.0.0.x:5000"));
  RunDue();
  ASSERT_TRUE(conn_);
  EXPECT_TRUE(rtc_errors_.empty());
}

TEST_F(ConnectionTest, LearnsOnePeerReflexiveCandidatePerMappedAddress) {
  const rtc::SocketAddress mapped(Ip("203.0.113.5"), 6000);
  for (int i = 0; i < 2; ++i) {
    auto check = Ping();
    Receive(SuccessAnswer(*check, mapped));
  }
  ASSERT_EQ(2u, port_->Candidates().size());
  const Candidate& prflx = port_->Candidates()[1];
  EXPECT_EQ(PRFLX_PORT_TYPE, prflx.type());
  EXPECT_EQ(mapped, prflx.address());
  EXPECT_EQ(local_address_, prflx.related_address());
  EXPECT_EQ((110u << 24) | (port_->Candidates()[0].priority() & 0xFFFFFF), prflx.priority());
  EXPECT_EQ(ComputeFoundation(PRFLX_PORT_TYPE, "udp", "", local_address_), prflx.foundation());
  EXPECT_EQ(&prflx, &conn_->local_candidate());

  // Back to the host address: the index switches, nothing is added.
  auto check = Ping();
  Receive(SuccessAnswer(*check, local_address_));
  EXPECT_EQ(2u, port_->Candidates().size());
  EXPECT_EQ(&port_->Candidates()[0], &conn_->local_candidate());
}

// Each new mapped address would add a candidate for the port's whole life:
// the port learns a bounded number and the pair keeps its candidate after.
TEST_F(ConnectionTest, LearnedPeerReflexiveCandidatesAreBounded) {
  kiv_test::CapturingLogSink log;
  for (int i = 0; i < 20; ++i) {
    auto check = Ping();
    Receive(SuccessAnswer(*check, rtc::SocketAddress(Ip("203.0.113.5"), 6000 + i)));
  }
  ASSERT_EQ(1u + 8u, port_->Candidates().size());
  EXPECT_EQ(rtc::SocketAddress(Ip("203.0.113.5"), 6007), conn_->local_candidate().address());
  EXPECT_EQ(STATE_WRITABLE, conn_->write_state());
  EXPECT_EQ(12, log.Count("Not learning another peer-reflexive local candidate"));
}

TEST_F(ConnectionTest, NominationFromTheControllingPeer) {
  port_->SetIceRole(ICEROLE_CONTROLLED);
  struct Case {
    int nomination;  // -1: none.
    bool use_candidate;
    uint32_t expected;
    int signals;
  } cases[] = {{-1, true, 1, 1}, {5, false, 5, 2}, {3, false, 5, 2}, {0, true, 5, 2}};
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    IceMessage check;
    check.SetType(STUN_BINDING_REQUEST);
    check.SetTransactionID(rtc::CreateRandomString(12));
    check.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME,
                                                                 std::string("locl:remt")));
    if (c.use_candidate)
      check.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USE_CANDIDATE));
    if (c.nomination >= 0)
      check.AddAttribute(
          std::make_unique<StunUInt32Attribute>(STUN_ATTR_NOMINATION, c.nomination));
    check.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_NETWORK_INFO, (3 << 16) | 900));
    Receive(Write(&check, kLocalPassword));
    EXPECT_EQ(c.expected, conn_->remote_nomination()) << c.nomination;
    EXPECT_EQ(c.signals, nominated_count_) << c.nomination;
    EXPECT_EQ(c.nomination == 0, log.Contains("Invalid nomination: 0")) << c.nomination;
    EXPECT_EQ(910u, conn_->ComputeNetworkCost());
  }
  EXPECT_EQ(4u, conn_->stats().recv_ping_requests);
}

TEST_F(ConnectionTest, BadRemoteUsernameIsRefusedOnThePair) {
  kiv_test::CapturingLogSink log;
  IceMessage check;
  check.SetType(STUN_BINDING_REQUEST);
  check.SetTransactionID(rtc::CreateRandomString(12));
  check.AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, std::string("locl:othr")));
  Receive(Write(&check, kLocalPassword));
  auto answer = Parse(port_->sent().back().bytes);
  EXPECT_EQ(401, answer->GetErrorCodeValue());
  EXPECT_TRUE(log.Contains("Received STUN request with bad remote username othr"));
  EXPECT_EQ(0u, conn_->stats().recv_ping_requests);
}

TEST_F(ConnectionTest, RecoveryMakesWritableButDataTakesNoRttSample) {
  struct Case {
    const char* name;
    bool data;
    int rtt_after;
  } cases[] = {{"data packet", true, 100}, {"binding indication", false, (3 * 100 + 5500) / 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn_ = NewConnection();
    PingAndAnswer(100);
    for (int i = 0; i < 5; ++i) {
      Advance(1000);
      conn_->Ping(Now());
    }
    Advance(1500);
    conn_->UpdateState(Now());
    ASSERT_EQ(STATE_WRITE_UNRELIABLE, conn_->write_state());
    if (c.data) {
      Receive("data");
    } else {
      StunMessage indication;
      indication.SetType(STUN_BINDING_INDICATION);
      indication.SetTransactionID(rtc::CreateRandomString(12));
      Receive(Write(&indication, ""));
    }
    EXPECT_EQ(STATE_WRITABLE, conn_->write_state());
    EXPECT_TRUE(conn_->pings_since_last_response().empty());
    EXPECT_EQ(c.rtt_after, conn_->rtt());
  }
}

TEST_F(ConnectionTest, DataOnATimedOutPairStartsChecksAgain) {
  conn_->Ping(Now());
  Advance(15001);
  conn_->UpdateState(Now());
  ASSERT_EQ(STATE_WRITE_TIMEOUT, conn_->write_state());
  kiv_test::CapturingLogSink log;
  Receive("data");
  EXPECT_EQ(STATE_WRITE_INIT, conn_->write_state());
  EXPECT_TRUE(log.Contains("Received a data packet on a timed-out Connection. "
                           "Resetting state to STATE_WRITE_INIT."));
}

TEST_F(ConnectionTest, SendsDataThroughThePortAndCountsFailures) {
  rtc::PacketOptions options;
  EXPECT_EQ(4, conn_->Send("data", 4, options));
  EXPECT_TRUE(port_->sent().back().payload);
  port_->set_fail_sends(true);
  EXPECT_EQ(-1, conn_->Send("data", 4, options));
  EXPECT_EQ(101, conn_->GetError());
  ConnectionInfo info = conn_->stats();
  EXPECT_EQ(2u, info.sent_total_packets);
  EXPECT_EQ(1u, info.sent_discarded_packets);
  EXPECT_EQ(4u, info.sent_total_bytes);

  kiv_test::CapturingLogSink log;
  conn_->Ping(Now());
  EXPECT_TRUE(log.Contains("Failed to send STUN ping  err=-1 id="));
  EXPECT_EQ(1u, conn_->pings_since_last_response().size());
}

TEST_F(ConnectionTest, LocalCandidateIndexOutsideThePortIsRefused) {
  Candidate remote(1, "udp", rtc::SocketAddress(Ip("10.0.0.8"), 1), 1, kRemoteUfrag,
                   kRemotePassword, LOCAL_PORT_TYPE, 0, "9");
  EXPECT_DEATH(ProxyConnection(port_.get(), 1, remote), "Check failed");
}

}  // namespace
}  // namespace cricket
