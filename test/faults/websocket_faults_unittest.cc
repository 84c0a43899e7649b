// Faults of the WebSocket join: the agent of the room server fails the
// join-direct as scripted. A join that the agent refuses, cuts or leaves
// unanswered before it completes switches to the HTTP road and succeeds
// there; answers that come late or twice still make one join. Each ends with
// one join answer at the application and a service that leaves cleanly. No
// secret of such a participation is logged.
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/files_below.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"

namespace {

using kiv_test::ParticipantProcess;
using kiv_test::RoomServerProcess;

constexpr char kAgent[] = "127.0.0.1";

struct Case {
  const char* name;
  const char* fault;
  bool over_http;  // the join ended on the HTTP road
};

const Case kCases[] = {
    {"join refused by the agent", R"({"type": "join", "stage": "ws", "action": "code", "code": 7})",
     true},
    {"agent closes with 1011 on the join",
     R"({"type": "join", "stage": "ws", "action": "close1011"})", true},
    {"join unanswered until its time-out", R"({"type": "join", "stage": "ws", "action": "drop"})",
     true},
    {"join answered late", R"({"type": "join", "stage": "ws", "action": "delay", "delay": 1.5})",
     false},
    {"join answered twice", R"({"type": "join", "stage": "ws", "action": "duplicate"})", false},
};

// The agent serves on port 80 and the key endpoint on 443 inside a network
// namespace of the test's own; the applications trust the test's CA.
class WebSocketFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ns_.ok()) GTEST_SKIP() << ns_.error();
    ASSERT_TRUE(ns_.Run({"ip", "link", "set", "lo", "up"}));
    ASSERT_TRUE(ca_.Create({"agent.test"}));
    setenv("ROOM_WS_TLS_CERT", ca_.server_cert_path().c_str(), 1);
    setenv("ROOM_WS_TLS_KEY", ca_.server_key_path().c_str(), 1);
    room_.reset(new RoomServerProcess({"--hold", "1", "--port", "80"}));
    unsetenv("ROOM_WS_TLS_CERT");
    unsetenv("ROOM_WS_TLS_KEY");
    ASSERT_TRUE(room_->started());
    // The remote configuration that puts a service on the WebSocket road at
    // its next start.
    ASSERT_TRUE(room_->Configure(R"({"adapt": {"config": {}, "user_specifed_group": {},
        "user_specified": {"enable_signal_mode": 4, "enable_signal_mode_permillage": 1000}}})"));
  }
  // Options of an application whose service starts on the WebSocket road: a
  // participation over HTTP in `logs` stored the configuration.
  ParticipantProcess::Options WebSocketStart(const kiv_test::ScopedTempDir& logs) {
    const ParticipantProcess::Options options{logs.path(), ca_.ca_cert_path()};
    ParticipantProcess first(options);
    EXPECT_TRUE(first.Join("config-room", "first", room_->base_url(), {kAgent}));
    EXPECT_TRUE(first.WaitForEvent("join:0"));
    EXPECT_TRUE(first.Leave());
    EXPECT_TRUE(first.WaitForEvent("leave:0"));
    EXPECT_TRUE(first.Release());
    return options;
  }

  kiv_test::ScopedNetNamespace ns_;
  kiv_test::TestCa ca_;
  std::unique_ptr<RoomServerProcess> room_;
};

TEST_F(WebSocketFaultsTest, EachJoinFaultEndsInOneJoinAnswer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kiv_test::ScopedTempDir logs;
    const ParticipantProcess::Options options = WebSocketStart(logs);
    ASSERT_TRUE(room_->AddFault(c.fault));
    const size_t allocations = room_->Requests("allocate").size();
    ParticipantProcess alice(options);
    ASSERT_TRUE(alice.ready());
    ASSERT_TRUE(alice.Join("fault-room", "alice", room_->base_url(), {kAgent}));
    EXPECT_EQ("join:0", alice.WaitForEventPrefix("join:", 1, 20000));
    EXPECT_EQ(c.over_http ? allocations + 1 : allocations, room_->Requests("allocate").size());
    ASSERT_TRUE(alice.Leave());
    EXPECT_TRUE(alice.WaitForEvent("leave:0"));
    EXPECT_EQ("", alice.WaitForEventPrefix("join:", 2, 100)) << "one join answer";
    EXPECT_TRUE(alice.Release());
    EXPECT_TRUE(alice.ServiceLeftovers().empty());
  }
}

// The secrets of a WebSocket participation (the join's token and nonce, the
// payload key and the credentials the agent handed out) reach no log file and
// no output line of the application or its service.
TEST_F(WebSocketFaultsTest, NoSecretOfAWebSocketParticipationIsLogged) {
  kiv_test::ScopedTempDir logs;
  ParticipantProcess alice(WebSocketStart(logs));
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(alice.Join("secret-room", "alice", room_->base_url(), {kAgent}));
  ASSERT_TRUE(alice.WaitForEvent("join:0"));
  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  ASSERT_TRUE(alice.Release());
  std::vector<std::string> secrets = {"participation-token", "participation-nonce"};
  const Json::Value handed_out = kiv_test::ParseJson(room_->Control("GET", "secrets"))["secrets"];
  for (const Json::Value& secret : handed_out) secrets.push_back(secret.asString());
  bool payload_key_handed_out = false;
  for (const std::string& secret : secrets) payload_key_handed_out |= secret == "AgentPayloadKey1";
  EXPECT_TRUE(payload_key_handed_out);

  std::vector<std::string> texts = alice.lines();
  bool service_logged_the_join = false;
  for (const kiv_test::FileText& file : kiv_test::FilesBelow(logs.path())) {
    texts.push_back(file.content);
    service_logged_the_join |= file.content.find("joindirect") != std::string::npos ||
                               file.content.find("JoinChannelDirect") != std::string::npos;
  }
  EXPECT_TRUE(service_logged_the_join);
  for (const std::string& secret : secrets) {
    for (const std::string& text : texts) {
      EXPECT_EQ(std::string::npos, text.find(secret)) << "\"" << secret << "\" logged";
    }
  }
}

}  // namespace
