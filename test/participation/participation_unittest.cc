// Whole participations across real processes: two applications of the engine
// library, each with its own core service, in one channel at the loopback room
// server. Everything is checked where an application sees it (its observer)
// and where the server sees it (the requests it recorded).
#include <stdlib.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"

namespace {

using kiv_test::ParticipantProcess;
using kiv_test::RoomServerProcess;

// The participants of one room, as the room server lists them.
std::vector<std::string> UsersIn(const RoomServerProcess& room, const std::string& channel) {
  std::vector<std::string> users;
  const Json::Value rooms = kiv_test::ParseJson(room.Control("GET", "rooms"))["rooms"];
  for (const Json::Value& p : rooms[channel]) {
    if (p["joined"].asBool()) users.push_back(p["userid"].asString());
  }
  return users;
}

// Releases the application and checks that its service went with everything
// it made.
void ReleaseAndCheckClean(ParticipantProcess* participant) {
  EXPECT_TRUE(participant->Release());
  EXPECT_EQ(std::vector<std::string>{}, participant->ServiceLeftovers());
}

TEST(Participation, TwoApplicationsJoinOneChannelOverHttpAndLeave) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  ParticipantProcess alice, bob;
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(bob.ready());

  ASSERT_TRUE(alice.Join("room-http", "alice", room.base_url()));
  ASSERT_TRUE(alice.WaitForEvent("join:0"));
  ASSERT_TRUE(bob.Join("room-http", "bob", room.base_url()));
  ASSERT_TRUE(bob.WaitForEvent("join:0"));
  EXPECT_EQ((std::vector<std::string>{"alice", "bob"}), UsersIn(room, "room-http"));
  EXPECT_EQ(2u, room.Requests("allocate").size());
  EXPECT_EQ(2u, room.Requests("join").size());

  // Each publishes by itself once joined. Without a media transport the
  // publication fails with the provider's code: never reported as done, and
  // nothing reaches the server.
  for (ParticipantProcess* p : {&alice, &bob}) {
    const std::string published = p->WaitForEventPrefix("publish:");
    ASSERT_FALSE(published.empty());
    EXPECT_NE("publish:0:0", published);
    EXPECT_EQ(":0", published.substr(published.size() - 2)) << published;
  }
  // An asked-for publish ends the same way.
  ASSERT_TRUE(alice.Publish());
  EXPECT_EQ(alice.WaitForEventPrefix("publish:"), alice.WaitForEventPrefix("publish:", 2));
  EXPECT_TRUE(room.Requests("publish").empty());

  // Bob leaves: he gets his answer, alice sees him go, the room keeps her.
  ASSERT_TRUE(bob.Leave());
  ASSERT_TRUE(bob.WaitForEvent("leave:0"));
  ASSERT_TRUE(alice.WaitForEvent("offline:bob"));
  EXPECT_EQ(std::vector<std::string>{"alice"}, UsersIn(room, "room-http"));
  ReleaseAndCheckClean(&bob);

  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  EXPECT_EQ(2u, room.Requests("leave").size());
  ReleaseAndCheckClean(&alice);
  for (const std::string& event : alice.events()) {
    EXPECT_EQ(std::string::npos, event.find("error:")) << event;
  }
}

// A join the room refuses is answered with the failure; the engine's own
// leave after it sends no leave answer, and no publish starts. The next join
// of the same application succeeds.
TEST(Participation, RefusedJoinIsAnsweredWithItsFailureOnly) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  ASSERT_TRUE(room.AddFault(R"({"type": "join", "stage": "final", "action": "code",
                                "code": 403})"));
  ParticipantProcess alice;
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(alice.Join("room-refused", "alice", room.base_url()));
  const std::string refused = alice.WaitForEventPrefix("join:");
  ASSERT_FALSE(refused.empty());
  EXPECT_NE("join:0", refused);
  EXPECT_TRUE(UsersIn(room, "room-refused").empty());

  ASSERT_TRUE(alice.Join("room-refused", "alice", room.base_url()));
  ASSERT_TRUE(alice.WaitForEvent("join:0"));
  std::vector<std::string> before_second_join;
  for (const std::string& event : alice.events()) {
    if (event == "join:0") break;
    before_second_join.push_back(event);
  }
  EXPECT_EQ(std::vector<std::string>{refused}, before_second_join);
  EXPECT_EQ(std::vector<std::string>{"alice"}, UsersIn(room, "room-refused"));
  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  ReleaseAndCheckClean(&alice);
}

// WebSocket signalling. The agent and key URLs name no port, so the room
// server serves its agent on port 80 and the key endpoint on 443 inside a
// network namespace of the test's own; the applications trust the test's CA
// through a mount namespace of their own. A service takes the WebSocket road
// when the remote configuration it stored on an earlier start says so.
class WebSocketParticipation : public ::testing::Test {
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
    ASSERT_TRUE(room_->Configure(R"({"adapt": {"config": {}, "user_specifed_group": {},
        "user_specified": {"enable_signal_mode": 4, "enable_signal_mode_permillage": 1000}}})"));
  }

  // Options of an application whose service starts on the WebSocket road:
  // one participation over HTTP in `log_dir` stored the configuration.
  ParticipantProcess::Options WebSocketStart(const kiv_test::ScopedTempDir& log_dir) {
    ParticipantProcess::Options options{log_dir.path(), ca_.ca_cert_path()};
    ParticipantProcess first(options);
    EXPECT_TRUE(first.ready());
    EXPECT_TRUE(first.Join("room-config", "first", room_->base_url(), {kAgent}));
    EXPECT_TRUE(first.WaitForEvent("join:0"));
    EXPECT_TRUE(first.Leave());
    EXPECT_TRUE(first.WaitForEvent("leave:0"));
    EXPECT_TRUE(first.Release());
    return options;
  }
  // The messages of a type the agent received, by their tids.
  std::set<std::string> AgentMessages(const std::string& type) const {
    std::set<std::string> tids;
    const Json::Value log = kiv_test::ParseJson(room_->Fetch("GET", "/_fixture/ws/log"));
    for (const Json::Value& m : log["messages"]) {
      if (m["messagetype"].asString() == type) tids.insert(m["header"]["tid"].asString());
    }
    return tids;
  }

  static constexpr char kAgent[] = "127.0.0.1";
  kiv_test::ScopedNetNamespace ns_;
  kiv_test::TestCa ca_;
  std::unique_ptr<RoomServerProcess> room_;
};

TEST_F(WebSocketParticipation, TwoApplicationsJoinDirectlyAndLeave) {
  kiv_test::ScopedTempDir alice_logs, bob_logs;
  ParticipantProcess alice(WebSocketStart(alice_logs)), bob(WebSocketStart(bob_logs));
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(bob.ready());
  const size_t http_joins = room_->Requests("join").size();

  ASSERT_TRUE(alice.Join("room-ws", "alice", room_->base_url(), {kAgent}));
  ASSERT_TRUE(alice.WaitForEvent("join:0"));
  ASSERT_TRUE(bob.Join("room-ws", "bob", room_->base_url(), {kAgent}));
  ASSERT_TRUE(bob.WaitForEvent("join:0"));
  EXPECT_EQ(2u, AgentMessages("join").size());
  EXPECT_EQ(http_joins, room_->Requests("join").size()) << "no join over HTTP";
  EXPECT_EQ((std::vector<std::string>{"alice", "bob"}), UsersIn(*room_, "room-ws"));

  ASSERT_TRUE(bob.Leave());
  ASSERT_TRUE(bob.WaitForEvent("leave:0"));
  ASSERT_TRUE(alice.WaitForEvent("offline:bob"));
  ReleaseAndCheckClean(&bob);
  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  EXPECT_EQ(2u, AgentMessages("leave").size());
  ReleaseAndCheckClean(&alice);
}

// The agent refuses the upgrade: the join falls back to the HTTP road with a
// fresh allocation and succeeds there.
TEST_F(WebSocketParticipation, RefusedUpgradeFallsBackToHttp) {
  kiv_test::ScopedTempDir logs;
  ParticipantProcess alice(WebSocketStart(logs));
  ASSERT_TRUE(alice.ready());
  ASSERT_EQ("{\"ok\": true}", room_->Control("POST", "ws/config", R"({"refuse": true})"));
  const size_t allocations = room_->Requests("allocate").size();

  ASSERT_TRUE(alice.Join("room-fallback", "alice", room_->base_url(), {kAgent}));
  ASSERT_TRUE(alice.WaitForEvent("join:0"));
  EXPECT_TRUE(AgentMessages("join").empty());
  const Json::Value log = kiv_test::ParseJson(room_->Fetch("GET", "/_fixture/ws/log"));
  EXPECT_NE(std::string::npos, Json::FastWriter().write(log["events"]).find("refused"));
  EXPECT_EQ(allocations + 1, room_->Requests("allocate").size());
  EXPECT_EQ(std::vector<std::string>{"alice"}, UsersIn(*room_, "room-fallback"));
  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  ReleaseAndCheckClean(&alice);
}

}  // namespace
