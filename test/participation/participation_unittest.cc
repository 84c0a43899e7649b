// Whole participations across real processes: two applications of the engine
// library, each with its own core service, in one channel at the loopback room
// server. Everything is checked where an application sees it (its observer)
// and where the server sees it (the requests it recorded).
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/participation/websocket_room.h"
#include "test/support/files_below.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"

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

// The inodes of the TCP and UDP sockets in a process's network namespace.
std::set<std::string> InternetSocketInodes(const std::string& proc) {
  std::set<std::string> inodes;
  for (const char* table_name : {"tcp", "tcp6", "udp", "udp6"}) {
    std::ifstream table(proc + "/net/" + table_name);
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string field;
      for (int i = 0; i < 9 && fields >> field; ++i) {
      }
      if (fields >> field) inodes.insert(field);
    }
  }
  return inodes;
}

// The descriptors above stderr of a running process that would survive an
// exec (no close-on-exec flag), as "<fd> <target>": pipes, epoll and event
// descriptors, files and TCP/UDP sockets. libcurl's internal socket pairs
// cannot be made close-on-exec from outside; the service's one exec site
// closes every descriptor above stderr instead.
std::vector<std::string> InheritableDescriptors(pid_t pid) {
  std::vector<std::string> found;
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::set<std::string> internet_sockets = InternetSocketInodes(proc);
  DIR* dir = opendir((proc + "/fdinfo").c_str());
  if (dir == nullptr) return {"cannot read " + proc + "/fdinfo"};
  while (struct dirent* entry = readdir(dir)) {
    const int fd = atoi(entry->d_name);
    if (fd <= 2) continue;
    std::ifstream info(proc + "/fdinfo/" + entry->d_name);
    std::string key, flags;
    while (info >> key >> flags && key != "flags:") {
    }
    // The flags are octal; O_CLOEXEC is 02000000.
    if (key == "flags:" && (std::stoul(flags, nullptr, 8) & O_CLOEXEC) == 0) {
      char target[256] = {};
      readlink((proc + "/fd/" + entry->d_name).c_str(), target, sizeof(target) - 1);
      const std::string text = target;
      const std::string socket = "socket:[";
      if (text.compare(0, socket.size(), socket) == 0 &&
          !internet_sockets.count(text.substr(socket.size(), text.size() - socket.size() - 1))) {
        continue;
      }
      found.push_back(std::to_string(fd) + " " + text);
    }
  }
  closedir(dir);
  return found;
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
  // What the service opened (IPC, HTTP connections, pipes, epoll) stays out
  // of any program it would start.
  EXPECT_EQ(std::vector<std::string>{}, InheritableDescriptors(alice.service_pid()));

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

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// Whether the client answered the push `tid` it got in `session`.
bool PushAnswered(const RoomServerProcess& room, const std::string& session,
                  const std::string& tid) {
  const Json::Value pushes =
      kiv_test::ParseJson(room.Control("GET", "pushes?session=" + session))["pushes"];
  for (const Json::Value& push : pushes) {
    if (push["tid"].asString() == tid) return push["acked"].asBool();
  }
  return false;
}

// Waits until the participant answered the push `tid`: its answers reach
// the server as "response" requests, after the event reached the application.
bool WaitForPushAnswer(const RoomServerProcess& room, const std::string& session,
                       const std::string& tid) {
  for (size_t seen = room.Requests("response").size();; ++seen) {
    if (PushAnswered(room, session, tid)) return true;
    if (room.WaitForRequests("response", seen + 1).size() <= seen) return false;
  }
}

// The session the room server gave a joined participant.
std::string SessionOf(const RoomServerProcess& room, const std::string& channel,
                      const std::string& user) {
  const Json::Value rooms = kiv_test::ParseJson(room.Control("GET", "rooms"))["rooms"];
  for (const Json::Value& p : rooms[channel]) {
    if (p["userid"].asString() == user) return p["session"].asString();
  }
  return std::string();
}

// A publication of one participant pushed by the room reaches the other
// application as that user coming on line (no real publish can reach the
// server before a media transport exists), and its service subscribes. The
// room's bye ends a participation: the service ends by itself and its
// application sees its connection go.
// Services started together once drew the same transaction ids: the room
// server, which takes a repeated id for a re-send, answered a later join with
// the first one's acknowledgement, and its own answer never came.
TEST(Participation, ThreeApplicationsJoiningAtOnceAreAllJoined) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  ParticipantProcess ann, ben, cat;
  const std::vector<std::pair<ParticipantProcess*, std::string>> users = {
      {&ann, "ann"}, {&ben, "ben"}, {&cat, "cat"}};
  for (const auto& [participant, user] : users) ASSERT_TRUE(participant->ready());
  for (const auto& [participant, user] : users) {
    ASSERT_TRUE(participant->Join("room-at-once", user, room.base_url()));
  }
  for (const auto& [participant, user] : users) {
    EXPECT_TRUE(participant->WaitForEvent("join:0"))
        << user << ": " << ::testing::PrintToString(participant->events());
  }
  std::set<std::string> tids, sessions;
  for (const RoomServerProcess::Request& join : room.Requests("join")) {
    tids.insert(join.params.at("tid"));
    sessions.insert(join.params.at("session"));
  }
  EXPECT_EQ(3u, tids.size());
  EXPECT_EQ(3u, sessions.size());
  std::vector<std::string> joined = UsersIn(room, "room-at-once");
  std::sort(joined.begin(), joined.end());
  EXPECT_EQ((std::vector<std::string>{"ann", "ben", "cat"}), joined);
  for (const auto& [participant, user] : users) ReleaseAndCheckClean(participant);
}

TEST(Participation, RemotePublishGoesOnLineAndByeEndsTheService) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  ParticipantProcess alice, bob;
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(bob.ready());
  ASSERT_TRUE(alice.Join("room-push", "alice", room.base_url()));
  ASSERT_TRUE(alice.WaitForEvent("join:0"));
  ASSERT_TRUE(bob.Join("room-push", "bob", room.base_url()));
  ASSERT_TRUE(bob.WaitForEvent("join:0"));
  const std::string alice_session = SessionOf(room, "room-push", "alice");
  const std::string bob_session = SessionOf(room, "room-push", "bob");
  ASSERT_FALSE(alice_session.empty());
  ASSERT_FALSE(bob_session.empty());
  // A join alone is no publication: nobody is on line yet.
  for (const std::string& event : alice.events()) EXPECT_NE("online:bob", event);

  Json::Value push;
  push["session"] = alice_session;
  push["event"] = "publishers";
  Json::Value publisher;
  publisher["userid"] = "bob";
  publisher["session"] = bob_session;
  publisher["callid"] = "bob-call-1";
  publisher["displayName"] = "bob";
  Json::Value stream;
  stream["mslabel"] = "bob-stream";
  stream["label"] = "quorix_audio";
  stream["type"] = "audio";
  stream["state"] = "active";
  publisher["streams"].append(stream);
  push["data"]["publishers"].append(publisher);
  const std::string tid =
      kiv_test::ParseJson(room.Push(CompactJson(push)))["tid"].asString();
  ASSERT_FALSE(tid.empty());
  ASSERT_TRUE(alice.WaitForEvent("online:bob"));
  EXPECT_TRUE(WaitForPushAnswer(room, alice_session, tid));
  EXPECT_EQ(1u, std::count(alice.events().begin(), alice.events().end(), "online:bob"));

  // The room ends bob's participation.
  Json::Value bye;
  bye["session"] = bob_session;
  bye["code"] = 0;
  bye["description"] = "room closed";
  const std::string bye_tid =
      kiv_test::ParseJson(room.Control("POST", "bye", CompactJson(bye)))["tid"].asString();
  ASSERT_FALSE(bye_tid.empty());
  // 0x1050203: the library lost its service.
  ASSERT_TRUE(bob.WaitForEvent("error:17105411"));
  ReleaseAndCheckClean(&bob);
  // The service took it as the room's bye: it sent its bye notice (0x2003,
  // which the library drops) and released itself.
  EXPECT_NE(std::string::npos,
            kiv_test::TextBelow(bob.log_path() + "/Kiv_RTC_Log_Client").find("onBye"));
  EXPECT_TRUE(std::find(alice.events().begin(), alice.events().end(), "error:17105411") ==
              alice.events().end());

  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  ReleaseAndCheckClean(&alice);
  // Alice's service subscribed to bob's audio; without a media transport the
  // subscription fails before any request reaches the room.
  const std::string alice_log = kiv_test::TextBelow(alice.log_path() + "/Kiv_RTC_Log_Client");
  EXPECT_NE(std::string::npos, alice_log.find("Subscribe(bob-call-1, [A----]) Start"));
  EXPECT_NE(std::string::npos, alice_log.find("Subscribe---Subscribe Fail. callid=bob-call-1"));
  EXPECT_TRUE(room.Requests("subscribe").empty());
}

// A join the room refuses is answered with the failure; the engine's own
// leave after it sends no leave answer, and no publish starts. The next join
// of the same application succeeds. The recording taps run from the join's
// start (the playout tap delivers the mix while the join is answered), so tap
// data is not an answer and is left out of the comparison.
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
    if (event.rfind("audio:", 0) == 0 || event.rfind("video:", 0) == 0) continue;
    before_second_join.push_back(event);
  }
  EXPECT_EQ(std::vector<std::string>{refused}, before_second_join);
  EXPECT_EQ(std::vector<std::string>{"alice"}, UsersIn(room, "room-refused"));
  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  ReleaseAndCheckClean(&alice);
}

// WebSocket signalling at the room's agent (see websocket_room.h).
using WebSocketParticipation = kiv_test::WebSocketRoomTest;

TEST_F(WebSocketParticipation, TwoApplicationsJoinDirectlyAndLeave) {
  kiv_test::ScopedTempDir alice_logs, bob_logs;
  ParticipantProcess::Options alice_options, bob_options;
  ASSERT_TRUE(ws_.PrepareWebSocketStart(alice_logs.path(), &alice_options));
  ASSERT_TRUE(ws_.PrepareWebSocketStart(bob_logs.path(), &bob_options));
  ParticipantProcess alice(alice_options), bob(bob_options);
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(bob.ready());
  const size_t http_joins = room_->Requests("join").size();

  ASSERT_TRUE(alice.Join("room-ws", "alice", room_->base_url(), {kAgent}));
  ASSERT_TRUE(alice.WaitForEvent("join:0"));
  ASSERT_TRUE(bob.Join("room-ws", "bob", room_->base_url(), {kAgent}));
  ASSERT_TRUE(bob.WaitForEvent("join:0"));
  EXPECT_EQ(2u, ws_.AgentMessages("join").size());
  EXPECT_EQ(http_joins, room_->Requests("join").size()) << "no join over HTTP";
  EXPECT_EQ((std::vector<std::string>{"alice", "bob"}), UsersIn(*room_, "room-ws"));
  EXPECT_EQ(std::vector<std::string>{}, InheritableDescriptors(alice.service_pid()));

  ASSERT_TRUE(bob.Leave());
  ASSERT_TRUE(bob.WaitForEvent("leave:0"));
  ASSERT_TRUE(alice.WaitForEvent("offline:bob"));
  ReleaseAndCheckClean(&bob);
  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  EXPECT_EQ(2u, ws_.AgentMessages("leave").size());
  ReleaseAndCheckClean(&alice);
}

// The agent refuses the upgrade: the join falls back to the HTTP road with a
// fresh allocation and succeeds there.
TEST_F(WebSocketParticipation, RefusedUpgradeFallsBackToHttp) {
  kiv_test::ScopedTempDir logs;
  ParticipantProcess::Options options;
  ASSERT_TRUE(ws_.PrepareWebSocketStart(logs.path(), &options));
  ParticipantProcess alice(options);
  ASSERT_TRUE(alice.ready());
  ASSERT_EQ("{\"ok\": true}", room_->Control("POST", "ws/config", R"({"refuse": true})"));
  const size_t allocations = room_->Requests("allocate").size();

  ASSERT_TRUE(alice.Join("room-fallback", "alice", room_->base_url(), {kAgent}));
  ASSERT_TRUE(alice.WaitForEvent("join:0"));
  EXPECT_TRUE(ws_.AgentMessages("join").empty());
  const Json::Value log = ws_.AgentLog();
  EXPECT_NE(std::string::npos, Json::FastWriter().write(log["events"]).find("refused"));
  EXPECT_EQ(allocations + 1, room_->Requests("allocate").size());
  EXPECT_EQ(std::vector<std::string>{"alice"}, UsersIn(*room_, "room-fallback"));
  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0"));
  ReleaseAndCheckClean(&alice);
}

}  // namespace
