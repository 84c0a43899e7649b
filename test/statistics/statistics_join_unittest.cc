// A join whose statistics reach the collector stand-in: the application
// and its core service take the tracking host from the environment, the
// room server's log credentials name the collector as the log service. The
// collector's GETs carry the keys of the engine's life-cycle events exactly,
// in byte order behind the API version; no log of the run holds a secret
// the room server handed out.
#include <sys/time.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/files_below.h"
#include "test/support/poll_until.h"
#include "test/support/room_server_process.h"
#include "test/support/stats_collector_process.h"

namespace {

using kiv_test::ParticipantProcess;

constexpr int kStepMs = 60000;

int64_t WallMs() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

// The event's keys in the order the GET carried them.
std::vector<std::string> Keys(const Json::Value& track) {
  std::vector<std::string> keys;
  for (const Json::Value& key : track["keys"]) keys.push_back(key.asString());
  return keys;
}

// The engine library's own life-cycle events; the core service's log events
// (70011 and on) come beside them.
std::vector<Json::Value> LifecycleTracks(const kiv_test::StatsCollectorProcess& collector) {
  std::vector<Json::Value> tracks;
  for (const Json::Value& track : collector.Records("track")) {
    if (track["fields"]["evetid"].asString().rfind("100000", 0) == 0) tracks.push_back(track);
  }
  return tracks;
}

TEST(StatisticsJoinTest, LifecycleEventsReachTheCollectorFieldByField) {
  kiv_test::StatsCollectorProcess collector;
  ASSERT_TRUE(collector.started());
  kiv_test::RoomServerProcess room({"--hold", "1", "--vesk-endpoint", collector.endpoint()});
  ASSERT_TRUE(room.started());

  ParticipantProcess::Options options;
  options.environment = {"KIV_RTC_WEB_TRACKING_ENDPOINT=" + collector.endpoint(),
                         "KIV_RTC_WEB_TRACKING_PROJECT=kivrtc",
                         "KIV_RTC_WEB_TRACKING_LOGSTORE=client"};
  const int64_t start_ms = WallMs();
  ParticipantProcess alice(options);
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(alice.SetJoinProfile(2, 1, 0, true));
  ASSERT_TRUE(alice.Join("stats-room", "alice", room.base_url()));
  ASSERT_TRUE(alice.WaitForEvent("join:0", kStepMs)) << alice.Text();
  // The log credentials were asked for and handed out.
  ASSERT_FALSE(room.WaitForRequests("stsupdate", 1, kStepMs).empty());
  ASSERT_TRUE(alice.Leave());
  ASSERT_TRUE(alice.WaitForEvent("leave:0", kStepMs));
  ASSERT_TRUE(kiv_test::PollUntil([&] { return LifecycleTracks(collector).size() == 3; }, kStepMs))
      << collector.Records("track").size();
  const Json::Value secrets = [&] {
    Json::Value parsed;
    Json::Reader().parse(room.Control("GET", "secrets"), parsed);
    return parsed["secrets"];
  }();
  ASSERT_TRUE(alice.Release());
  const int64_t end_ms = WallMs();

  struct Expected {
    const char* evetid;
    const char* msg;
    bool with_ids;
  };
  const Expected expected[] = {{"1000000", "CreateInstance", false},
                               {"1000002", "JoinChannel", true},
                               {"1000003", "LeaveChannel", true}};
  const std::vector<Json::Value> tracks = LifecycleTracks(collector);
  ASSERT_EQ(3u, tracks.size());
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].msg);
    const Json::Value& track = tracks[i];
    EXPECT_EQ("kivrtc", track["project"].asString());
    EXPECT_EQ("client", track["store"].asString());
    EXPECT_EQ("0.6.0", track["api_version"].asString());
    const Json::Value& fields = track["fields"];
    EXPECT_EQ(expected[i].evetid, fields["evetid"].asString());
    EXPECT_EQ(expected[i].msg, fields["msg"].asString());
    const int64_t tm = std::stoll(fields["tm"].asString());
    EXPECT_GE(tm, start_ms);
    EXPECT_LE(tm, end_ms);
    if (expected[i].with_ids) {
      EXPECT_EQ((std::vector<std::string>{"appid", "channel", "evetid", "msg", "tm", "userid"}),
                Keys(track));
      EXPECT_EQ("participation-app", fields["appid"].asString());
      EXPECT_EQ("stats-room", fields["channel"].asString());
      EXPECT_EQ("alice", fields["userid"].asString());
    } else {
      EXPECT_EQ((std::vector<std::string>{"evetid", "msg", "tm"}), Keys(track));
    }
  }
  EXPECT_TRUE(collector.Records("reject").empty());

  ASSERT_GE(secrets.size(), 2u);
  std::vector<kiv_test::FileText> logs = kiv_test::FilesBelow(alice.log_path());
  logs.push_back({"application output", alice.Text()});
  for (const kiv_test::FileText& log : logs) {
    for (const Json::Value& secret : secrets) {
      EXPECT_EQ(std::string::npos, log.content.find(secret.asString()))
          << log.path << " holds " << secret.asString();
    }
  }
}

}  // namespace
