// The fault table of a participation: the real engine library and the real
// core service join at the room server, which fails one request type as
// scripted. Each fault ends with its code at the application's observer, the
// service answers a leave and ends with Release, leaving nothing behind.
// Faults that end in a signalling time-out of 30 s or more run inside one
// process on the fake clock (the SDK core's own tests); here every case ends
// within a few seconds.
#include <chrono>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "test/faults/room_participant.h"
#include "test/support/room_server_process.h"

namespace {

using kiv_test::RoomParticipant;
using kiv_test::RoomServerProcess;

// A reply without a code (an answer that is JSON but not a valid one).
constexpr int32_t kReplyWithoutCode = 0x01020502;
// The library's code for a service whose connection closed.
constexpr int32_t kServiceGone = 0x1050203;
// The SDK core's code for a lost signalling connection.
constexpr int32_t kSignallingLost = 0x0102020C;
// The service's answer to a leave when the failed join already left.
constexpr int32_t kNotInTheChannel = 0x01030204;

std::string Join(int32_t code) { return "join:" + std::to_string(code); }

std::string Events(EngineTestObserver& observer) {
  std::string text;
  for (const auto& event : observer.events()) text += event.text + " ";
  return text;
}

struct Case {
  const char* name;
  const char* fault;
  int32_t join_code;
  // A reply that cannot be read is dropped: the request is sent again.
  const char* resent_type;
};

const Case kCases[] = {
    {"allocation refused", R"({"type": "allocate", "action": "code", "code": 7})", 7, nullptr},
    {"allocation without servers",
     R"({"type": "allocate", "action": "raw", "body": "{\"code\":0,\"data\":{\"servers\":[]}}"})",
     kReplyWithoutCode, nullptr},
    {"allocation answered with an error page", R"({"type": "allocate", "action": "http500"})", 0,
     "allocate"},
    {"allocation answered with no JSON", R"({"type": "allocate", "action": "raw", "body": "<html>"})",
     0, "allocate"},
    {"join refused in its acknowledgement", R"({"type": "join", "action": "code", "code": 9})", 9,
     nullptr},
    {"join refused in its final answer",
     R"({"type": "join", "stage": "final", "action": "code", "code": 11})", 11, nullptr},
    {"join answered with an error page", R"({"type": "join", "action": "http500"})", 0, "join"},
    {"join connection closed unanswered", R"({"type": "join", "action": "close"})", 0, "join"},
    {"join acknowledged late", R"({"type": "join", "action": "delay", "delay": 1.5})", 0, nullptr},
    {"final join answer delivered twice",
     R"({"type": "join", "stage": "final", "action": "duplicate"})", 0, nullptr},
    {"final join answer late", R"({"type": "join", "stage": "final", "action": "delay", "delay": 1.5})",
     0, nullptr},
    {"connection closed on the first poll", R"({"type": "polling", "action": "close"})", 0, nullptr},
    {"error page on the first poll", R"({"type": "polling", "action": "http500"})", 0, nullptr},
    {"credential refresh fails", R"({"type": "stsupdate", "action": "http500", "count": -1})", 0,
     nullptr},
    {"credential refresh refused", R"({"type": "stsupdate", "action": "code", "code": 5, "count": -1})",
     0, nullptr},
    {"remote configuration fails", R"({"type": "adapt", "action": "http500", "count": -1})", 0, nullptr},
    {"HTTP DNS fails", R"({"type": "dns", "action": "http500", "count": -1})", 0, nullptr},
    {"leave refused", R"({"type": "leave", "action": "code", "code": 13})", 0, nullptr},
    {"leave lost", R"({"type": "leave", "action": "drop"})", 0, nullptr},
    {"leave answered with an error page", R"({"type": "leave", "action": "http500"})", 0, nullptr},
};

TEST(ParticipationFaultsTest, EachFaultEndsInItsCodeAndTheServiceEndsCleanly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RoomServerProcess room({"--hold", "1"});
    ASSERT_TRUE(room.started());
    ASSERT_TRUE(room.AddFault(c.fault));
    RoomParticipant alice(room, "alice");
    ASSERT_TRUE(alice.ok());
    ASSERT_EQ(0, alice.Join());
    const std::string joined = alice.observer().WaitForPrefix("join:", 15000);
    EXPECT_EQ(Join(c.join_code), joined);
    if (c.resent_type) {
      EXPECT_GE(room.Requests(c.resent_type).size(), 2u);
    }
    // The application leaves in every case; after a failed join the service
    // has left already and says so.
    const int32_t leave_code = c.join_code == 0 ? 0 : kNotInTheChannel;
    ASSERT_EQ(0, alice.engine()->LeaveChannel());
    EXPECT_TRUE(alice.observer().WaitFor("leave:" + std::to_string(leave_code), 15000))
        << Events(alice.observer());
    EXPECT_EQ(1, alice.observer().Count(joined)) << "one join answer";
    // The errors the service reports reach the application; the service and
    // its signalling stay.
    for (int32_t lost : {kServiceGone, kSignallingLost}) {
      EXPECT_EQ(0, alice.observer().Count("error:" + std::to_string(lost)))
          << "the service stayed: " << Events(alice.observer());
    }
    EXPECT_TRUE(alice.ReleaseAndCheckServiceGone());
  }
}

TEST(ParticipationFaultsTest, ServerKilledWhileJoinedStillLetsTheApplicationLeaveAndRelease) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  RoomParticipant alice(room, "alice");
  ASSERT_TRUE(alice.ok());
  ASSERT_EQ(0, alice.Join());
  ASSERT_TRUE(alice.observer().WaitFor(Join(0), 15000));
  room.Kill();
  ASSERT_EQ(0, alice.engine()->LeaveChannel());
  EXPECT_TRUE(alice.observer().WaitFor("leave:0", 15000));
  EXPECT_TRUE(alice.ReleaseAndCheckServiceGone());
}

// The room server dies under a joined application and comes back on its port
// after the outage, knowing nothing of the session: it refuses the polls, the
// application hears the loss of the signalling once and joins again with a
// new join at the server.
TEST(ParticipationFaultsTest, ServerRestartedWhileJoinedIsHeardAsTheLossAndJoinedAgain) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  RoomParticipant alice(room, "alice");
  ASSERT_TRUE(alice.ok());
  ASSERT_EQ(0, alice.Join());
  ASSERT_TRUE(alice.observer().WaitFor(Join(0), 15000));
  room.Kill();
  // The outage: its length is the case, nothing is awaited.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(room.StartAgain());
  const std::string lost = "error:" + std::to_string(kSignallingLost);
  EXPECT_TRUE(alice.observer().WaitFor(lost, 30000)) << Events(alice.observer());
  ASSERT_EQ(0, alice.engine()->LeaveChannel());
  EXPECT_TRUE(alice.observer().WaitFor("leave:0", 15000)) << Events(alice.observer());
  ASSERT_EQ(0, alice.Join());
  EXPECT_TRUE(alice.observer().WaitForCount(Join(0), 2, 15000)) << Events(alice.observer());
  EXPECT_FALSE(room.Requests("join").empty()) << "no join at the new server";
  EXPECT_EQ(1, alice.observer().Count(lost));
  // The restarted server refused the polls with its own code (404): the
  // application hears only engine codes (the loss, and the failed polls of
  // the outage), never the server's.
  for (const auto& event : alice.observer().events()) {
    if (event.text.rfind("error:", 0) == 0)
      EXPECT_GE(std::stoll(event.text.substr(6)), 0x01000000) << Events(alice.observer());
  }
  EXPECT_TRUE(alice.ReleaseAndCheckServiceGone());
}

// The server dies with the join in flight; the application gives up before
// the join's time-out: the leave is answered, the join never is.
TEST(ParticipationFaultsTest, ServerDyingOnTheJoinLeavesTheJoinUnansweredAfterALeave) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  ASSERT_TRUE(room.AddFault(R"({"type": "join", "action": "exit"})"));
  RoomParticipant alice(room, "alice");
  ASSERT_TRUE(alice.ok());
  ASSERT_EQ(0, alice.Join());
  ASSERT_NE(-1, room.WaitForExit(15000)) << "the join did not reach the server";
  ASSERT_EQ(0, alice.engine()->LeaveChannel());
  EXPECT_TRUE(alice.observer().WaitFor("leave:0", 15000));
  EXPECT_EQ("", alice.observer().WaitForPrefix("join:", 100)) << "no join answer";
  EXPECT_TRUE(alice.ReleaseAndCheckServiceGone());
}

// The room ends the participation and its bye arrives twice: the service
// ends once, and the application hears of it as the loss of its service.
TEST(ParticipationFaultsTest, ByeDeliveredTwiceEndsTheServiceOnce) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  RoomParticipant alice(room, "alice");
  ASSERT_TRUE(alice.ok());
  ASSERT_EQ(0, alice.Join());
  ASSERT_TRUE(alice.observer().WaitFor(Join(0), 15000));
  const auto joins = room.Requests("join");
  ASSERT_FALSE(joins.empty());
  const std::string session = joins[0].params.at("session");
  ASSERT_TRUE(room.AddFault(R"({"type": "bye", "stage": "push", "action": "duplicate"})"));
  ASSERT_NE("", room.Control("POST", "bye",
                             R"({"session": ")" + session + R"(", "code": 503, "description": "closed"})"));
  const std::string lost = "error:" + std::to_string(kServiceGone);
  EXPECT_TRUE(alice.observer().WaitFor(lost, 15000)) << Events(alice.observer());
  EXPECT_TRUE(alice.ReleaseAndCheckServiceGone());
  EXPECT_EQ(1, alice.observer().Count(lost));
}

}  // namespace
