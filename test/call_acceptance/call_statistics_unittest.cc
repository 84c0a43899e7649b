// A call's statistics at their real boundary: alice and bob join the room
// server, each publishes audio and subscribes the other; bob stops receiving
// (unsubscribes), alice unpublishes and both leave. The room server's log
// credentials name the statistics collector stand-in as the log service and
// the applications track their log events to it: the collector receives each
// side's operation reports in the order of the participation, with their
// keys, and the log events of each core service.
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/poll_until.h"

namespace {

using kiv_test::TwoApplicationCall;

constexpr int kStepMs = 60000;

// The audio/video reports the collector received from one user, in order.
std::vector<Json::Value> ReportsOf(const kiv_test::StatsCollectorProcess& collector,
                                   const std::string& user) {
  std::vector<Json::Value> reports;
  for (const Json::Value& log : collector.Logs()) {
    if (log["fields"]["usrid"].asString() == user) reports.push_back(log);
  }
  return reports;
}

std::vector<std::string> EventIds(const std::vector<Json::Value>& reports) {
  std::vector<std::string> ids;
  for (const Json::Value& report : reports) ids.push_back(report["fields"]["evetid"].asString());
  return ids;
}

// "<user>:<evetid>" of every report received, for a failure's message.
std::string Received(const kiv_test::StatsCollectorProcess& collector) {
  std::string text;
  for (const Json::Value& log : collector.Logs()) {
    text += log["fields"]["usrid"].asString() + ":" + log["fields"]["evetid"].asString() + " ";
  }
  return text;
}

// The first report of the event id, null when there is none.
Json::Value First(const std::vector<Json::Value>& reports, const std::string& evetid) {
  for (const Json::Value& report : reports) {
    if (report["fields"]["evetid"].asString() == evetid) return report;
  }
  return Json::Value();
}

// The subsequence of `ids` made of the ids in `wanted`, first occurrences only.
std::vector<std::string> FirstOccurrences(const std::vector<std::string>& ids,
                                          const std::vector<std::string>& wanted) {
  std::vector<std::string> seen;
  for (const std::string& id : ids) {
    bool is_wanted = false, is_seen = false;
    for (const std::string& w : wanted) is_wanted |= w == id;
    for (const std::string& s : seen) is_seen |= s == id;
    if (is_wanted && !is_seen) seen.push_back(id);
  }
  return seen;
}

TEST(CallStatistics, EachSidesOperationReportsAndLogEventsReachTheCollector) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << missing;
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.stats_collector = true;
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << call.error();
  ASSERT_TRUE(call.Start() && call.JoinAndConnect()) << call.error();
  const kiv_test::StatsCollectorProcess& collector = *call.stats_collector();

  // Each side's first packet sent and first packet received are reported.
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] {
        return !First(ReportsOf(collector, "alice"), "10031").isNull() &&
               !First(ReportsOf(collector, "bob"), "10051").isNull();
      },
      kStepMs))
      << Received(collector);
  ASSERT_EQ(0, call.app(TwoApplicationCall::kBob)->Call("stopreceiving"));
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] { return !First(ReportsOf(collector, "bob"), "10060").isNull(); }, kStepMs))
      << Received(collector);
  ASSERT_EQ(0, call.app(TwoApplicationCall::kAlice)->Call("unpublish"));
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] { return !First(ReportsOf(collector, "alice"), "10040").isNull(); }, kStepMs))
      << Received(collector);
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] {
        return !First(ReportsOf(collector, "alice"), "10020").isNull() &&
               !First(ReportsOf(collector, "bob"), "10020").isNull();
      },
      kStepMs))
      << Received(collector);

  const std::vector<Json::Value> alice = ReportsOf(collector, "alice");
  const std::vector<Json::Value> bob = ReportsOf(collector, "bob");
  // join, publish result, first packet sent, unpublish, leave.
  EXPECT_EQ((std::vector<std::string>{"10010", "10030", "10031", "10040", "10020"}),
            FirstOccurrences(EventIds(alice),
                             {"10010", "10030", "10031", "10040", "10060", "10020"}));
  // join, subscribe result, first packet received, unsubscribe, leave.
  EXPECT_EQ((std::vector<std::string>{"10010", "10050", "10051", "10060", "10020"}),
            FirstOccurrences(EventIds(bob), {"10010", "10050", "10051", "10060", "10020"}));

  const Json::Value join = First(alice, "10010");
  EXPECT_EQ("0", join["args"]["rslt"].asString());
  EXPECT_EQ("alice", join["args"]["usrn"].asString());
  EXPECT_EQ("0", join["args"]["gslbrslt"].asString());
  EXPECT_FALSE(join["args"]["tid"].asString().empty());
  EXPECT_EQ("acceptance", join["fields"]["channelid"].asString());
  const Json::Value published = First(alice, "10030");
  for (const char* key : {"isaudio", "isvl", "isvs", "isvss", "isvp", "rslt", "calid", "tid",
                          "pubtm", "isarecording"}) {
    EXPECT_TRUE(published["args"].isMember(key)) << key;
  }
  EXPECT_EQ("1", published["args"]["isaudio"].asString());
  EXPECT_EQ("0", published["args"]["isvl"].asString());
  EXPECT_EQ("0", published["args"]["rslt"].asString());
  const Json::Value sent = First(alice, "10031");
  EXPECT_EQ("quorix_audio", sent["args"]["tckid"].asString());
  EXPECT_EQ(published["args"]["calid"], sent["args"]["calid"]);
  const Json::Value subscribed = First(bob, "10050");
  EXPECT_EQ("0", subscribed["args"]["rslt"].asString());
  EXPECT_EQ("1", subscribed["args"]["isaudio"].asString());
  EXPECT_TRUE(subscribed["args"].isMember("subtm"));
  EXPECT_TRUE(subscribed["args"].isMember("onjointofirstsub"));
  EXPECT_EQ(published["args"]["calid"], subscribed["args"]["rmtid"]);
  const Json::Value received = First(bob, "10051");
  EXPECT_EQ("quorix_audio", received["args"]["tckid"].asString());
  EXPECT_EQ(subscribed["args"]["calid"], received["args"]["calid"]);
  const Json::Value unsubscribed = First(bob, "10060");
  EXPECT_EQ("0", unsubscribed["args"]["rslt"].asString());
  EXPECT_EQ(published["args"]["calid"], unsubscribed["args"]["rmtid"]);
  EXPECT_EQ("0", First(alice, "10040")["args"]["rslt"].asString());
  EXPECT_EQ("0", First(alice, "10020")["args"]["rslt"].asString());
  for (const Json::Value& report : alice) {
    EXPECT_EQ("alice", report["fields"]["usrid"].asString());
    EXPECT_FALSE(report["fields"]["instid"].asString().empty());
  }

  // Each core service's log events: creation, join, join result, credential
  // result and leave, the last four naming their user.
  for (const char* user : {"alice", "bob"}) {
    SCOPED_TRACE(user);
    std::map<std::string, int> events;
    for (const Json::Value& track : collector.Records("track")) {
      const std::string id = track["fields"]["evetid"].asString();
      if (id.rfind("700", 0) == 0 && (id == "70011" || track["fields"]["usrid"] == user)) {
        ++events[id];
      }
    }
    for (const char* id : {"70012", "70013", "70014", "70015"}) EXPECT_GE(events[id], 1) << id;
  }
  int creations = 0;
  for (const Json::Value& track : collector.Records("track")) {
    creations += track["fields"]["evetid"].asString() == "70011";
  }
  EXPECT_EQ(2, creations);
}

}  // namespace
