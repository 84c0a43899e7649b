// An audio call between two applications through the forwarding media-server
// stand-in (connect mode 2, as the call acceptance runs it), the room
// server's log credentials naming the statistics collector. Alice pushes a
// tone, bob only listens; the stand-in answers with plain opus (no RED), so
// that the stream's RTP payload is the codec's. Every 2000 ms bob's core service hands its
// observer alice's audio statistics: her call id, "quorix_audio" and a
// received bitrate within 20 % of what the stand-in's capture shows it sent
// bob. After 30 statistics deliveries each call's connection series reaches
// the collector as one folded report (outside the standard real-time
// service every delivery counts as received: type 19, "rmtid" "cdn_live")
// with lists of 30, load lists of 15 and "ctm" in wall-clock milliseconds.
// No call reports a media series: every delivery being received, under
// "cdn_live", no subscription's track flags ever match it. The leave folds
// each side's partial publication series, under its call id.
#include <stdio.h>
#include <sys/time.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/child_process.h"
#include "test/support/files_below.h"
#include "test/support/poll_until.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/standin_capture.h"
#include "test/support/stats_collector_process.h"

namespace {

using kiv_test::ParticipantProcess;

constexpr int kStepMs = 60000;
// 30 deliveries of the statistics routine (996 ms apart at hop count 1)
// and the time the report takes to the collector.
constexpr int kSeriesMs = 90000;
const char kRemoteConnection[] = "10081";
const char kPublishResult[] = "10030";

int64_t WallMs() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

size_t Elements(const std::string& list) {
  return static_cast<size_t>(std::count(list.begin(), list.end(), ',')) + 1;
}

// The logs of the collector carrying the event id.
std::vector<Json::Value> LogsOf(const kiv_test::StatsCollectorProcess& collector,
                                const std::string& event_id) {
  std::vector<Json::Value> found;
  for (const Json::Value& log : collector.Logs()) {
    if (log["fields"]["evetid"].asString() == event_id) found.push_back(log);
  }
  return found;
}

TEST(StatisticsCallTest, ObserverGetsAudioStatsAndTheCollectorTheFoldedSeries) {
  kiv_test::StatsCollectorProcess collector;
  ASSERT_TRUE(collector.started());
  kiv_test::ScopedTempDir dir;
  const std::string capture = dir.File("standin.pcap");
  kiv_test::ChildProcess standin({"/usr/bin/python3", kiv_test::FixturePath("forwarding_standin.py"),
                                  "--listen", "127.0.0.1:0", "--pcap", capture, "--own-formats"},
                                 true);
  std::string port;
  ASSERT_TRUE(standin.WaitForLine("ready ", &port, kStepMs));
  kiv_test::RoomServerProcess room({"--hold", "1", "--standin", "127.0.0.1:" + port,
                                    "--standin-forwards", "--vesk-endpoint", collector.endpoint()});
  ASSERT_TRUE(room.started());

  ParticipantProcess::Options options;
  options.local_configuration = kiv_test::MeasuredAudioConfiguration();
  options.environment = {"KIV_RTC_WEB_TRACKING_ENDPOINT=" + collector.endpoint(),
                         "KIV_RTC_WEB_TRACKING_PROJECT=kivrtc",
                         "KIV_RTC_WEB_TRACKING_LOGSTORE=client"};
  ParticipantProcess alice(options), bob(options);
  for (ParticipantProcess* app : {&alice, &bob}) {
    ASSERT_TRUE(app->ready());
    ASSERT_TRUE(app->SetJoinProfile(2, 1, 0, true));
    ASSERT_EQ(0, app->Call("source 48000 1"));
  }
  const int64_t start_ms = WallMs();
  ASSERT_TRUE(alice.Join("stats-call", "alice", room.base_url()));
  ASSERT_TRUE(bob.Join("stats-call", "bob", room.base_url()));
  for (ParticipantProcess* app : {&alice, &bob}) {
    ASSERT_TRUE(app->WaitForEvent("join:0", kStepMs)) << app->Text();
    ASSERT_TRUE(app->WaitForEvent("publish:0:1", kStepMs)) << app->Text();
  }
  ASSERT_TRUE(bob.WaitForEvent("online:alice", kStepMs));
  const std::string tone = dir.File("tone.raw");
  kiv_test::RunCommand("sox -V1 -n -r 48000 -e signed -b 16 -c 1 -t raw '" + tone +
                       "' synth 50 sine 1000 vol 0.25");
  ASSERT_EQ(0, alice.Call("push " + tone));

  // Bob's observer: a line per notification for the subscribed audio.
  const std::regex observed(
      "OnKivRTCRemoteAudioStats call id ([^,]+), track label quorix_audio, RemoteAudioStats: "
      "quality [0-9]+, network_transport_delay 0, audio_loss_rate [0-9]+, rcvd_bitrate ([0-9]+), "
      "total_frozen_times [0-9]+");
  // Each line's call id and received bitrate (kbit/s).
  auto observer_lines = [&] {
    std::vector<std::pair<std::string, int>> lines;
    const std::string text = kiv_test::TextBelow(bob.log_path() + "/Kiv_RTC_Log_Client");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), observed);
         it != std::sregex_iterator(); ++it) {
      lines.emplace_back((*it)[1].str(), std::stoi((*it)[2].str()));
    }
    return lines;
  };
  // Each side's two calls fold their connection series after 30 samples.
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] { return LogsOf(collector, kRemoteConnection).size() >= 4; }, kSeriesMs))
      << LogsOf(collector, kRemoteConnection).size();
  const int64_t end_ms = WallMs();
  const std::vector<std::pair<std::string, int>> lines = observer_lines();
  // A notification every 2000 ms from bob's join on, most of them after his
  // subscription carried audio.
  EXPECT_GE(lines.size(), 10u);
  std::set<std::string> call_ids;
  int with_bitrate = 0;
  for (const auto& [call_id, kbps] : lines) {
    call_ids.insert(call_id);
    if (kbps > 0) ++with_bitrate;
    EXPECT_LE(kbps, 512);
  }
  EXPECT_EQ(1u, call_ids.size());
  EXPECT_GE(with_bitrate, 8);
  // The notifications of the steady call beside the capture's rate.
  ASSERT_FALSE(lines.empty());
  std::vector<int> steady;
  for (size_t i = lines.size() / 2; i < lines.size(); ++i) steady.push_back(lines[i].second);
  std::sort(steady.begin(), steady.end());
  const double sent_kbps = kiv_test::LargestSentRtpKbps(capture, 10);
  printf("bob's observer: median %d kbit/s received; the stand-in sent him %.1f kbit/s\n",
         steady[steady.size() / 2], sent_kbps);
  EXPECT_NEAR(sent_kbps, steady[steady.size() / 2], sent_kbps * 0.2);

  const std::vector<Json::Value> logs = LogsOf(collector, kRemoteConnection);
  std::set<std::string> calls;
  for (const Json::Value& log : logs) {
    const Json::Value& fields = log["fields"];
    const Json::Value& args = log["args"];
    calls.insert(args["calid"].asString());
    // The shared keys name the participation and, while it went out, the call.
    EXPECT_EQ("participation-app", fields["apid"].asString());
    EXPECT_EQ("stats-call", fields["channelid"].asString());
    EXPECT_EQ(args["calid"].asString(), fields["calid"].asString());
    EXPECT_EQ("cdn_live", args["rmtid"].asString());
    EXPECT_EQ("cdn_live", fields["rmtid"].asString());
    EXPECT_FALSE(fields["sesid"].asString().empty());
    EXPECT_EQ("0.6.0", fields["statsvrs"].asString());
    for (const char* list : {"rtt", "asb", "turnrtt", "brps", "bsps"}) {
      EXPECT_EQ(30u, Elements(args[list].asString())) << list;
    }
    for (const char* list : {"cpu", "syscpu", "mem"}) {
      EXPECT_EQ(15u, Elements(args[list].asString())) << list;
    }
    EXPECT_FALSE(args.isMember("twccrtt"));
    // The bandwidth estimate's time: the media engine's wall clock.
    const int64_t ctm = std::stoll(args["ctm"].asString());
    EXPECT_GE(ctm, start_ms);
    EXPECT_LE(ctm, end_ms);
  }
  // Alice's and bob's publication and subscription.
  EXPECT_EQ(4u, calls.size());
  // The log groups as the log producer sends them: each side's first log
  // names the component's version.
  int first_logs = 0;
  for (const Json::Value& group : collector.Records("logs")) {
    EXPECT_EQ("Event Track", group["topic"].asString());
    EXPECT_EQ("kiv-test", group["project"].asString());
    EXPECT_EQ("stats", group["store"].asString());
    for (const Json::Value& log : group["logs"]) {
      const Json::Value& fields = log["fields"];
      for (const char* key : {"evetid", "tm", "args", "sessionId"}) {
        EXPECT_TRUE(fields.isMember(key)) << key;
      }
      if (fields.isMember("log_component_version")) {
        EXPECT_EQ("v1.5", fields["log_component_version"].asString());
        ++first_logs;
      }
    }
  }
  EXPECT_EQ(2, first_logs);

  // The local and remote media series and the local connection series.
  for (const char* event_id : {"10070", "10080", "10071"}) {
    EXPECT_TRUE(LogsOf(collector, event_id).empty()) << event_id;
  }

  // Each side's publication and its folded series so far.
  std::map<std::string, std::string> publication;
  for (const Json::Value& log : LogsOf(collector, kPublishResult)) {
    publication[log["fields"]["usrid"].asString()] = log["args"]["calid"].asString();
  }
  ASSERT_EQ(2u, publication.size());
  auto series_of = [&](const std::string& call_id) {
    std::vector<Json::Value> found;
    for (const Json::Value& log : LogsOf(collector, kRemoteConnection)) {
      if (log["args"]["calid"].asString() == call_id) found.push_back(log);
    }
    return found;
  };
  std::map<std::string, size_t> folded;
  for (const auto& [user, call_id] : publication) folded[user] = series_of(call_id).size();
  // A few samples past the last call's fold (a delivery every second), far
  // from the next one.
  const size_t notified = observer_lines().size();
  ASSERT_TRUE(kiv_test::PollUntil([&] { return observer_lines().size() >= notified + 2; },
                                  kStepMs));
  EXPECT_FALSE(alice.WaitForEventPrefix("pushed:", 1, kStepMs).empty());
  for (ParticipantProcess* app : {&alice, &bob}) {
    EXPECT_TRUE(app->Leave());
    EXPECT_TRUE(app->WaitForEvent("leave:0", kStepMs));
  }
  for (const auto& [user, call_id] : publication) {
    SCOPED_TRACE(user);
    EXPECT_TRUE(kiv_test::PollUntil(
        [&, user = user, call_id = call_id] { return series_of(call_id).size() > folded[user]; },
        kStepMs));
    const std::vector<Json::Value> series = series_of(call_id);
    if (series.size() <= folded[user]) continue;
    // The leave's partial series: its samples in every list, a load sample
    // for every second one.
    const Json::Value& args = series.back()["args"];
    const size_t samples = Elements(args["rtt"].asString());
    EXPECT_GE(samples, 3u);
    EXPECT_LT(samples, 30u);
    for (const char* list : {"asb", "turnrtt", "brps", "bsps"}) {
      EXPECT_EQ(samples, Elements(args[list].asString())) << list;
    }
    for (const char* list : {"cpu", "syscpu", "mem"}) {
      EXPECT_EQ(samples / 2, Elements(args[list].asString())) << list;
    }
    EXPECT_EQ(call_id, series.back()["fields"]["calid"].asString());
  }
  for (ParticipantProcess* app : {&alice, &bob}) EXPECT_TRUE(app->Release());
}

}  // namespace
