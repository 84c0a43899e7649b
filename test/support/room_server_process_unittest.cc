/*
 * Drives a room server child process over HTTP and checks what it answers, records and pushes. A
 * join is acknowledged at once in its own answer, while its outcome, and news for the other
 * participants, waits in the session's queue until a poll fetches it. A poll takes out what is
 * queued, so the order of polls in a test decides what the next one shows. Join, Poll and Events
 * wrap this cycle, and the tests add the control side: recorded requests, pushes, faults and
 * secrets.
 */
#include "test/support/room_server_process.h"

#include <json/json.h>

#include <chrono>
#include <future>
#include <memory>

#include "gtest/gtest.h"

namespace kiv_test {
namespace {

Json::Value Parse(const std::string& text) { return ParseJson(text); }

// The messages of one long-poll answer ("data.datalist"), empty when idle.
Json::Value Poll(const RoomServerProcess& room, const std::string& session) {
  Json::Value answer =
      Parse(room.Fetch("GET", "/signaling/v1/polling?appid=a&session=" + session + "&seq=0"));
  // An idle answer has no "datalist"; indexing then yields a null value, whose size is 0 and which
  // a loop passes over, so callers can treat both cases alike.
  return answer["data"]["datalist"];
}

// The session is derived from the user, so later polls for "u1" must name "s-u1". The values go
// into the query unescaped and have to be URL-safe already. The result is the acknowledgement, not
// the outcome of the join.
std::string Join(const RoomServerProcess& room, const std::string& user,
                 const std::string& tid) {
  return room.Fetch("POST",
                    "/signaling/v1/join?appid=a&userid=" + user + "&room=r&session=s-" + user +
                        "&token=t&display-name=" + user + "&tid=" + tid,
                    "{}");
}

std::vector<std::string> Events(const Json::Value& messages) {
  std::vector<std::string> events;
  for (const Json::Value& m : messages) {
    // A push carries an event name and a final answer does not, so {"event":"join"} becomes "join"
    // and {"tid":"T1"} becomes "final:T1". Tests can then compare kind and order in one vector.
    events.push_back(m["data"].isMember("event") ? m["data"]["event"].asString()
                                                 : "final:" + m["data"]["tid"].asString());
  }
  return events;
}

TEST(RoomServerProcessTest, RecordsRawQueriesAndAnswersAllocation) {
  RoomServerProcess room;
  ASSERT_TRUE(room.started());
  Json::Value gslb =
      Parse(room.Fetch("GET", "/gslb/v1/allocate?appid=a%20b&channelid=r&token=x%26y"));
  EXPECT_EQ(0, gslb["code"].asInt());
  EXPECT_EQ(room.base_url(), gslb["data"]["slb_ips"][0]["url"].asString());
  EXPECT_FALSE(gslb["data"]["servers"].empty());
  EXPECT_FALSE(gslb["data"]["routers"].empty());
  auto requests = room.Requests("allocate");
  ASSERT_EQ(1u, requests.size());
  // The raw query keeps its escapes while the parameters are decoded. The escaped ampersand shows
  // that splitting comes before decoding: the other way round, the token would end at "x".
  EXPECT_EQ("appid=a%20b&channelid=r&token=x%26y", requests[0].query);
  EXPECT_EQ("x&y", requests[0].params["token"]);
  EXPECT_EQ("GET", requests[0].method);

  Json::Value dns = Parse(room.Fetch("GET", "/100123/d?host=signal.example"));
  EXPECT_EQ("signal.example", dns["host"].asString());
  EXPECT_EQ("127.0.0.1", dns["ips"][0].asString());
}

// A wait for requests returns once they arrived, and what there is when its
// time is up.
TEST(RoomServerProcessTest, WaitsAtTheServerForRequests) {
  RoomServerProcess room;
  ASSERT_TRUE(room.started());
  EXPECT_TRUE(room.WaitForRequests("join", 1, 100).empty());
  // The join runs on its own thread so that the wait below can begin before the request has
  // arrived.
  auto join = std::async(std::launch::async, [&] { return Join(room, "u1", "T1"); });
  const auto joins = room.WaitForRequests("join", 1);
  ASSERT_EQ(1u, joins.size());
  EXPECT_EQ("u1", joins[0].params.at("userid"));
  EXPECT_EQ(1u, room.WaitForRequests("join", 2, 100).size());
  join.get();
}

TEST(RoomServerProcessTest, OneParticipantsActionsReachTheOthersAsPushes) {
  RoomServerProcess room({"--hold", "0.2"});
  ASSERT_TRUE(room.started());
  EXPECT_EQ(0, Parse(Join(room, "u1", "T1"))["code"].asInt());
  // Takes u1's own answer out of the queue; left there, it would turn up ahead of u2's join in the
  // later poll.
  EXPECT_EQ((std::vector<std::string>{"final:T1"}), Events(Poll(room, "s-u1")));
  Join(room, "u2", "T2");
  EXPECT_EQ((std::vector<std::string>{"final:T2", "join"}), Events(Poll(room, "s-u2")));
  EXPECT_EQ((std::vector<std::string>{"join"}), Events(Poll(room, "s-u1")));

  room.Fetch("POST", "/signaling/v1/publish?appid=a&session=s-u1&token=t&callid=c1&tid=T3",
             R"({"jsep":{"type":"offer","sdp":"offer-sdp"},"streams":[{"mslabel":"m"}]})");
  Json::Value final_answer = Poll(room, "s-u1");
  ASSERT_EQ(1u, final_answer.size());
  EXPECT_EQ("answer", final_answer[0]["data"]["jsep"]["type"].asString());
  Json::Value publishers = Poll(room, "s-u2");
  ASSERT_EQ(1u, publishers.size());
  EXPECT_EQ("c1", publishers[0]["data"]["publishers"][0]["callid"].asString());

  // The callee is the callid that u1 published, which is how u2 gets that offer's SDP in a push.
  room.Fetch("POST",
             "/signaling/v1/subscribe?appid=a&session=s-u2&token=t&callid=c2&callee=c1&tid=T4",
             R"({"streams":[]})");
  Json::Value subscribed = Poll(room, "s-u2");
  EXPECT_EQ((std::vector<std::string>{"final:T4", "offer"}), Events(subscribed));
  EXPECT_EQ("offer-sdp", subscribed[1]["data"]["jsep"]["sdp"].asString());
  EXPECT_EQ((std::vector<std::string>{"subscribe"}), Events(Poll(room, "s-u1")));

  // The push answer is recorded against the push.
  std::string offer_tid = subscribed[1]["data"]["tid"].asString();
  EXPECT_EQ(0, Parse(room.Fetch("POST", "/signaling/v1/response?session=s-u2&tid=" + offer_tid,
                                R"({"code":0,"data":{"event":"offer"}})"))["code"]
                   .asInt());
  Json::Value pushes = Parse(room.Control("GET", "pushes?session=s-u2"))["pushes"];
  bool offer_acked = false;
  for (const Json::Value& p : pushes) offer_acked |= p["tid"] == offer_tid && p["acked"].asBool();
  EXPECT_TRUE(offer_acked);

  room.Fetch("GET", "/signaling/v1/leave?appid=a&session=s-u1&token=t&tid=T5");
  EXPECT_EQ((std::vector<std::string>{"unpublish", "leave"}), Events(Poll(room, "s-u2")));
}

TEST(RoomServerProcessTest, IdlePollIsHeldAndEachMessageGoesOutOnce) {
  RoomServerProcess room({"--hold", "0.2"});
  ASSERT_TRUE(room.started());
  Join(room, "u1", "T1");
  EXPECT_EQ(1u, Poll(room, "s-u1").size());
  // Fetched directly because Poll would return an empty value either way; here the member itself
  // must be absent.
  Json::Value idle = Parse(room.Fetch("GET", "/signaling/v1/polling?session=s-u1&seq=1"));
  EXPECT_EQ(0, idle["code"].asInt());
  EXPECT_FALSE(idle["data"].isMember("datalist"));
  // A repeated join (same tid) gets the stored ack and queues nothing again.
  EXPECT_EQ(Parse(Join(room, "u1", "T1")), Parse(R"({"code":0,"data":{"tid":"T1"}})"));
  EXPECT_TRUE(Poll(room, "s-u1").empty());
  // A poll of an unknown session is refused in its code.
  EXPECT_NE(0, Parse(room.Fetch("GET", "/signaling/v1/polling?session=nobody"))["code"].asInt());
}

TEST(RoomServerProcessTest, AFourthHeldPollReleasesTheOldest) {
  RoomServerProcess room({"--hold", "60"});
  ASSERT_TRUE(room.started());
  Join(room, "u1", "T1");
  // Empties the queue of the join's answer; otherwise one of the three polls below would return
  // with it at once instead of being held.
  Poll(room, "s-u1");
  std::vector<std::future<Json::Value>> polls;
  for (int i = 0; i < 3; ++i) {
    polls.push_back(std::async(std::launch::async, [&] { return Poll(room, "s-u1"); }));
  }
  // Wait until the server holds all three before the fourth arrives.
  ASSERT_EQ(4u, room.WaitForRequests("polling", 4).size());
  auto fourth = std::async(std::launch::async, [&] { return Poll(room, "s-u1"); });
  auto count_released = [&] {
    int released = 0;
    for (auto& poll : polls) {
      released += poll.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
    }
    return released;
  };
  // A try without a release waits 10 ms on each of the three futures, so 500 tries take about 15
  // s. That is well below the 60 s hold, so a poll that returns here was not simply held to its
  // end.
  for (int tries = 0; tries < 500 && count_released() == 0; ++tries) {
  }
  EXPECT_EQ(1, count_released());
  room.Push(R"({"session": "s-u1", "event": "statusnotify", "data": {"status": []}})");
  EXPECT_EQ(std::future_status::ready, fourth.wait_for(std::chrono::seconds(5)));
  // Futures from std::async wait for their threads when destroyed, so polls still held would keep
  // the test from ending until their hold ran out.
  room.Fetch("GET", "/signaling/v1/leave?session=s-u1&tid=T2");  // releases the rest
}

TEST(RoomServerProcessTest, FaultScriptsShapeTheAnswers) {
  struct Case {
    const char* fault;
    long status;
    const char* answer;
  } cases[] = {
      {R"({"type": "allocate", "action": "code", "code": 7})", 200, R"({"code":7,"data":{"tid":""}})"},
      {R"({"type": "allocate", "action": "http500"})", 500, ""},
      {R"({"type": "allocate", "action": "raw", "body": "{\"code\":0}"})", 200, R"({"code":0})"},
  };
  RoomServerProcess room;
  ASSERT_TRUE(room.started());
  // One server serves all rows, so a script left over from one would spoil the next; the plain
  // request at the end of each round checks that none is.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(room.AddFault(c.fault));
    long status = 0;
    std::string text = room.Fetch("GET", "/gslb/v1/allocate?appid=a", "", &status);
    EXPECT_EQ(c.status, status);
    if (*c.answer) {
      EXPECT_EQ(Parse(c.answer), Parse(text));
    }
    // A script is used up by one request.
    EXPECT_EQ(0, Parse(room.Fetch("GET", "/gslb/v1/allocate?appid=a"))["code"].asInt());
  }
}

TEST(RoomServerProcessTest, FinalStageFaultsRefuseOrRepeatTheFinalAnswer) {
  RoomServerProcess room({"--hold", "0.2"});
  ASSERT_TRUE(room.started());
  room.AddFault(R"({"type": "join", "stage": "final", "action": "code", "code": 9})");
  // The fault applies to the final stage alone: the acknowledgement still has code 0, and the 9
  // comes with the poll.
  EXPECT_EQ(0, Parse(Join(room, "u1", "T1"))["code"].asInt());
  Json::Value refused = Poll(room, "s-u1");
  ASSERT_EQ(1u, refused.size());
  EXPECT_EQ(9, refused[0]["code"].asInt());

  room.AddFault(R"({"type": "join", "stage": "final", "action": "duplicate"})");
  // A new tid makes this a new join; a repeated one would get the stored acknowledgement and queue
  // nothing.
  Join(room, "u1", "T2");
  EXPECT_EQ((std::vector<std::string>{"final:T2", "final:T2"}), Events(Poll(room, "s-u1")));
}

TEST(RoomServerProcessTest, JoinAnswerCarriesATurnPasswordListedAmongTheSecrets) {
  RoomServerProcess room({"--hold", "0.2"});
  ASSERT_TRUE(room.started());
  Join(room, "u1", "T1");
  Json::Value final_answer = Poll(room, "s-u1");
  ASSERT_EQ(1u, final_answer.size());
  const std::string password = final_answer[0]["data"]["turn"]["password"].asString();
  // A missing member would read as an empty string, and that must not pass for a password.
  ASSERT_FALSE(password.empty());
  bool listed = false;
  const Json::Value secrets = Parse(room.Control("GET", "secrets"))["secrets"];
  for (const Json::Value& secret : secrets) {
    listed |= secret.asString() == password;
  }
  EXPECT_TRUE(listed);
}

// Two ways a server dies under its clients: mid-request by script, or killed
// by the test; either way nothing answers on its port afterwards.
TEST(RoomServerProcessTest, ServerThatDiesAnswersNothingMore) {
  for (bool by_script : {true, false}) {
    SCOPED_TRACE(by_script ? "exit fault" : "Kill");
    RoomServerProcess room;
    ASSERT_TRUE(room.started());
    if (by_script) {
      ASSERT_TRUE(room.AddFault(R"({"type": "allocate", "action": "exit"})"));
      // Starts at -1 so that the 0 checked below must have been written by Fetch, as the sign that
      // no HTTP status came back.
      long status = -1;
      EXPECT_EQ("", room.Fetch("GET", "/gslb/v1/allocate?appid=a", "", &status));
      EXPECT_EQ(0, status);
    } else {
      room.Kill();
    }
    EXPECT_EQ("", room.Control("GET", "rooms"));
  }
}

}  // namespace
}  // namespace kiv_test
