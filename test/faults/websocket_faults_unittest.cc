// Faults of the WebSocket join: the agent of the room server fails the
// join-direct as scripted. A join that the agent refuses, cuts or leaves
// unanswered before it completes switches to the HTTP road and succeeds
// there; answers that come late or twice still make one join. Each ends with
// one join answer at the application and a service that leaves cleanly. No
// secret of such a participation is logged.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/participation/websocket_room.h"
#include "test/support/files_below.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"

namespace {

using kiv_test::ParticipantProcess;

// The SDK core's code for a lost signalling connection.
constexpr int32_t kSignallingLost = 0x0102020C;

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

// The room's agent on port 80 and key endpoint on 443 in a network namespace
// of the test's own (see websocket_room.h).
using WebSocketFaultsTest = kiv_test::WebSocketRoomTest;

TEST_F(WebSocketFaultsTest, EachJoinFaultEndsInOneJoinAnswer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kiv_test::ScopedTempDir logs;
    ParticipantProcess::Options options;
    ASSERT_TRUE(ws_.PrepareWebSocketStart(logs.path(), &options));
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

// The room server (and its agent) dies under a joined application and comes
// back on its ports after the outage, knowing nothing of the session: the
// agent refuses the reconnect, the application hears the loss of the
// signalling once and joins again with a new join at the agent.
TEST_F(WebSocketFaultsTest, AgentRestartedWhileJoinedIsHeardAsTheLossAndJoinedAgain) {
  kiv_test::ScopedTempDir logs;
  ParticipantProcess::Options options;
  ASSERT_TRUE(ws_.PrepareWebSocketStart(logs.path(), &options));
  ParticipantProcess alice(options);
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(alice.Join("restart-room", "alice", room_->base_url(), {kAgent}));
  ASSERT_EQ("join:0", alice.WaitForEventPrefix("join:", 1, 20000));
  room_->Kill();
  // The outage: its length is the case, nothing is awaited.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(ws_.StartRoomAgain()) << ws_.error();
  const std::string lost = "error:" + std::to_string(kSignallingLost);
  EXPECT_TRUE(alice.WaitForEvent(lost, 30000)) << ::testing::PrintToString(alice.events());
  ASSERT_TRUE(alice.Leave());
  EXPECT_TRUE(alice.WaitForEvent("leave:0"));
  ASSERT_TRUE(alice.Join("restart-room", "alice", room_->base_url(), {kAgent}));
  EXPECT_EQ("join:0", alice.WaitForEventPrefix("join:", 2, 20000));
  EXPECT_EQ(1u, ws_.AgentMessages("join").size()) << "the join at the new agent";
  int losses = 0;
  for (const std::string& event : alice.events()) losses += event == lost ? 1 : 0;
  EXPECT_EQ(1, losses);
  ASSERT_TRUE(alice.Leave());
  EXPECT_TRUE(alice.WaitForEvent("leave:0"));
  EXPECT_TRUE(alice.Release());
  EXPECT_TRUE(alice.ServiceLeftovers().empty());
}

// The secrets of a WebSocket participation (the join's token and nonce, the
// payload key and the credentials the agent handed out) reach no log file and
// no output line of the application or its service.
TEST_F(WebSocketFaultsTest, NoSecretOfAWebSocketParticipationIsLogged) {
  kiv_test::ScopedTempDir logs;
  ParticipantProcess::Options options;
  ASSERT_TRUE(ws_.PrepareWebSocketStart(logs.path(), &options));
  ParticipantProcess alice(options);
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
