// A call's statistics at their real boundary: alice and bob join the room
// server, each publishes audio and subscribes the other; bob stops receiving
// (unsubscribes), alice unpublishes and both leave. The room server's log
// credentials name the statistics collector stand-in as the log service and
// the applications track their log events to it: the collector receives each
// side's operation reports in the order of the participation, with their
// keys, and the log events of each core service. In the standard real-time
// service each call's statistics also fold into series: every publication's
// local media and connection series and every subscription's remote ones
// reach the collector, and a leave folds the partial ones.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/files_below.h"
#include "test/support/poll_until.h"

namespace {

using kiv_test::TwoApplicationCall;

constexpr int kStepMs = 60000;
// 30 statistics deliveries (a second apart) and the report's way to the
// collector.
constexpr int kSeriesMs = 90000;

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

// The reports of the user with the event id, in order.
std::vector<Json::Value> ReportsOf(const kiv_test::StatsCollectorProcess& collector,
                                   const std::string& user, const std::string& evetid) {
  std::vector<Json::Value> reports;
  for (const Json::Value& report : ReportsOf(collector, user)) {
    if (report["fields"]["evetid"].asString() == evetid) reports.push_back(report);
  }
  return reports;
}

size_t Elements(const std::string& list) {
  return static_cast<size_t>(std::count(list.begin(), list.end(), ',')) + 1;
}

// Every list of a series report holds `samples` elements (the load lists one
// for every second sample).
void ExpectLists(const Json::Value& args, size_t samples) {
  for (const std::string& key : args.getMemberNames()) {
    if (key == "calid" || key == "rmtid" || key == "tckid" || key == "src" || key == "codec" ||
        key == "ctm" || key == "relaytype" || key == "relayaddr") {
      continue;
    }
    const bool load = key == "cpu" || key == "syscpu" || key == "mem";
    EXPECT_EQ(load ? samples / 2 : samples, Elements(args[key].asString())) << key;
  }
}

TEST(CallStatistics, EachCallsSeriesReachTheCollectorAndALeaveFoldsThePartialOnes) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << missing;
  TwoApplicationCall::Options options;
  options.stats_collector = true;
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << call.error();
  ASSERT_TRUE(call.Start() && call.JoinAndConnect()) << call.error();
  const kiv_test::StatsCollectorProcess& collector = *call.stats_collector();
  const char* const kLocalMedia = "10070";
  const char* const kRemoteMedia = "10080";
  const char* const kLocalConnection = "10071";
  const char* const kRemoteConnection = "10081";
  const std::vector<std::string> users = {"alice", "bob"};
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] {
        for (const std::string& user : users) {
          for (const char* id : {kLocalMedia, kRemoteMedia, kLocalConnection, kRemoteConnection}) {
            if (ReportsOf(collector, user, id).empty()) return false;
          }
        }
        return true;
      },
      kSeriesMs))
      << Received(collector);

  // Each side's publication and subscription call ids.
  std::map<std::string, std::string> publication, subscription;
  for (const std::string& user : users) {
    publication[user] = First(ReportsOf(collector, user), "10030")["args"]["calid"].asString();
    subscription[user] = First(ReportsOf(collector, user), "10050")["args"]["calid"].asString();
    EXPECT_FALSE(publication[user].empty());
    EXPECT_FALSE(subscription[user].empty());
  }
  std::map<std::string, size_t> local_folds, media_folds;
  for (const std::string& user : users) {
    SCOPED_TRACE(user);
    const std::string& other = publication[user == "alice" ? "bob" : "alice"];
    const Json::Value sent = ReportsOf(collector, user, kLocalMedia)[0]["args"];
    EXPECT_EQ(17u, sent.size());
    EXPECT_EQ(publication[user], sent["calid"].asString());
    EXPECT_EQ("quorix_audio", sent["tckid"].asString());
    ExpectLists(sent, 30);
    const Json::Value received = ReportsOf(collector, user, kRemoteMedia)[0]["args"];
    EXPECT_EQ(42u, received.size());
    EXPECT_EQ(subscription[user], received["calid"].asString());
    EXPECT_EQ(other, received["rmtid"].asString());
    EXPECT_EQ("quorix_audio", received["tckid"].asString());
    ExpectLists(received, 30);
    const Json::Value local = ReportsOf(collector, user, kLocalConnection)[0];
    EXPECT_EQ(publication[user], local["args"]["calid"].asString());
    EXPECT_EQ(publication[user], local["fields"]["calid"].asString());
    ExpectLists(local["args"], 30);
    const Json::Value remote = ReportsOf(collector, user, kRemoteConnection)[0];
    EXPECT_EQ(subscription[user], remote["args"]["calid"].asString());
    EXPECT_EQ(other, remote["args"]["rmtid"].asString());
    EXPECT_EQ(other, remote["fields"]["rmtid"].asString());
    ExpectLists(remote["args"], 30);
    local_folds[user] = ReportsOf(collector, user, kLocalConnection).size();
    media_folds[user] = ReportsOf(collector, user, kLocalMedia).size();
  }

  // A few deliveries past the last fold (each observer notification comes
  // every second delivery), far from the next one.
  auto notifications = [&] {
    const std::string text = kiv_test::TextBelow(call.app(TwoApplicationCall::kBob)->log_path());
    size_t n = 0;
    for (size_t at = text.find("OnKivRTCRemoteAudioStats"); at != std::string::npos;
         at = text.find("OnKivRTCRemoteAudioStats", at + 1)) {
      ++n;
    }
    return n;
  };
  const size_t notified = notifications();
  ASSERT_TRUE(kiv_test::PollUntil([&] { return notifications() >= notified + 2; }, kStepMs));
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  for (const std::string& user : users) {
    SCOPED_TRACE(user);
    EXPECT_TRUE(kiv_test::PollUntil(
        [&] {
          return ReportsOf(collector, user, kLocalConnection).size() > local_folds[user] &&
                 ReportsOf(collector, user, kLocalMedia).size() > media_folds[user];
        },
        kStepMs))
        << Received(collector);
    // The publication's partial series, under its call id.
    for (const char* id : {kLocalConnection, kLocalMedia}) {
      const std::vector<Json::Value> folds = ReportsOf(collector, user, id);
      if (folds.size() <= (id == kLocalMedia ? media_folds : local_folds)[user]) continue;
      const Json::Value& args = folds.back()["args"];
      EXPECT_EQ(publication[user], args["calid"].asString()) << id;
      const size_t samples = Elements(args["rtt"].isNull() ? args["sbr"].asString()
                                                            : args["rtt"].asString());
      EXPECT_GE(samples, 3u) << id;
      EXPECT_LT(samples, 30u) << id;
      ExpectLists(args, samples);
    }
  }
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
