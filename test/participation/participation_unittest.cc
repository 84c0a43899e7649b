// Whole participations across real processes: two applications of the engine
// library, each with its own core service, in one channel at the loopback room
// server. Everything is checked where an application sees it (its observer)
// and where the server sees it (the requests it recorded).
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/room_server_process.h"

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

}  // namespace
