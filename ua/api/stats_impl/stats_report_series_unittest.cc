// The sample intake and the series folds of the stats report object, read
// back from the reports its transport hands the (recording) log manager.
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/stats_impl/legacy_stats_collector.h"
#include "ua/api/stats_impl/recording_log_manager.h"
#include "ua/api/stats_impl/stats_cache.h"
#include "ua/api/stats_impl/stats_report.h"
#include "ua/provider/modules/collected_stats_report.h"

namespace {

using Values = std::map<std::string, std::string>;

// Report types to the event ids the collector sees.
const char kSentMedia[] = "10070";          // 16
const char kReceivedMedia[] = "10080";      // 17
const char kLocalConnection[] = "10071";    // 18
const char kRemoteConnection[] = "10081";   // 19

// Builds a sample through SampleFromEntry instead of filling StatsSample by hand, so the values
// are keyed by the names the collected reports use. Calls that give no time get 1000.
StatsSample Sample(SampleKind kind, const Values& values, double time = 1000) {
  CollectedStatsReport entry;
  entry.values = values;
  entry.timestamp = time;
  return SampleFromEntry(kind, entry);
}

// An empty remote_call_id marks the set as local, which Deliver relies on. Arguments left out
// still give non-null parts: a sample with no values, or an empty track list.
StatsSampleSet Set(const std::string& call_id, const std::string& remote_call_id,
                   const Values& bandwidth = {}, const Values& connection = {},
                   std::vector<StatsSample> video = {}, std::vector<StatsSample> audio = {}) {
  StatsSampleSet set;
  set.call_id = call_id;
  set.remote_call_id = remote_call_id;
  // The bandwidth sample is stamped 5000 while the connection sample keeps the default 1000. A
  // "ctm" of 5000 in a connection log therefore shows that the time came from the bandwidth
  // sample.
  set.bandwidth = std::make_shared<StatsSample>(Sample(SampleKind::kBandwidth, bandwidth, 5000));
  set.connection = std::make_shared<StatsSample>(Sample(SampleKind::kConnection, connection));
  set.video = std::make_shared<std::vector<StatsSample>>(std::move(video));
  set.audio = std::make_shared<std::vector<StatsSample>>(std::move(audio));
  return set;
}

// `text` n times, joined with ",".
std::string Repeat(const std::string& text, size_t n) {
  // The comma goes before each element but the first, so n of 0 gives an empty string, the load
  // list expected after a single sample.
  std::string list;
  for (size_t i = 0; i < n; ++i) list += (i ? "," : "") + text;
  return list;
}

size_t Elements(const std::string& list) {
  // Counts separators, so "7,9" gives 2 and an empty element still counts. An empty list gives 1,
  // not 0.
  return static_cast<size_t>(std::count(list.begin(), list.end(), ',')) + 1;
}

// Joins a report object to a recording manager and a scripted clock. The lambdas capture this, so
// the rig must stay where it was built, and a test can change hop_count between deliveries and
// have the next one see it.
struct SeriesRig {
  SeriesRig()
      : report([this](const std::string&, const std::string&, const std::string&,
                      const std::string&) -> LogManagerImp* { return &manager; },
               &ntp, [this] { return hop_count; }) {
    report.SetLogCredentials("kid", "ksecret", "ktoken", "log.example", "kivrtc", "client");
  }
  // Every recorded log: its pairs, with "args" split into its own keys.
  struct Log {
    // The pairs as recorded, with "args" still one joined string; a name recorded twice keeps its
    // later value.
    Values fields;
    Values args;
  };
  // Parses the recorded logs afresh on each call and keeps their order, so back() is the latest.
  // An empty event_id selects every log. It reads manager.logs without a lock, so threads that
  // still report must be joined first.
  std::vector<Log> Logs(const std::string& event_id = "") const {
    std::vector<Log> logs;
    for (const auto& recorded : manager.logs) {
      Log log;
      for (const auto& pair : recorded.pairs) log.fields[pair.first] = pair.second;
      // operator[] yields an empty text for a log without the key, so such a log is passed over
      // when an id is asked for.
      if (!event_id.empty() && log.fields["evetid"] != event_id) continue;
      const std::string args = log.fields["args"];
      size_t at = 0;
      // For "a=1&b=" the first round takes "a=1" and moves to 4, the second takes "b=" and moves
      // to 7, past the size of 6, which ends the loop. The check for empty args keeps a log
      // without them from gaining an entry with an empty key.
      while (at <= args.size() && !args.empty()) {
        // find gives npos for the last part; the clamp to the size keeps end + 1 from wrapping
        // round to 0 and looping for ever.
        const size_t end = std::min(args.find('&', at), args.size());
        const std::string part = args.substr(at, end - at);
        const size_t equals = part.find('=');
        // Splits at the first "=" alone, so later ones stay in the value. A part without one
        // becomes a key with an empty value.
        log.args[part.substr(0, equals)] = equals == std::string::npos ? "" : part.substr(equals + 1);
        at = end + 1;
      }
      logs.push_back(log);
    }
    return logs;
  }
  void Deliver(const StatsSampleSet& set, int times = 1) {
    for (int i = 0; i < times; ++i) {
      // The side follows from the set itself: without a remote call id it goes in as local.
      if (set.remote_call_id.empty()) {
        report.OnLocalStats(set);
      } else {
        report.OnRemoteStats(set);
      }
    }
  }

  // The report is declared last because it is built with pointers to the members above it; it is
  // constructed after them and destroyed before them.
  kiv_test::RecordingLogManager manager;
  kiv_test::ScriptedServerTime ntp;
  uint32_t hop_count = 1;
  StatsReport report;
};

TEST(StatsReportIntake, TheHopCountSetsHowManySamplesADeliveryAdds) {
  struct Case {
    uint32_t hop_count;
    int deliveries_before;  // that do not yet fill the series
  };
  // Each row reaches thirty samples with one more delivery: 15 x 2, 1 x 30, 10 x 3, and 0 counted
  // as 1 x 30. The row's own deliveries stop one short, at 15, 29, 20 and 29.
  for (const Case& c : {Case{15, 1}, Case{1, 29}, Case{10, 2}, Case{0, 29}}) {
    SCOPED_TRACE(c.hop_count);
    SeriesRig rig;
    rig.hop_count = c.hop_count;
    // The filling delivery below carries another value, 9, so the list shows which samples came
    // from which delivery.
    rig.Deliver(Set("c1", "", {}, {{"googRtt", "7"}}), c.deliveries_before);
    EXPECT_TRUE(rig.Logs(kLocalConnection).empty());
    rig.Deliver(Set("c1", "", {}, {{"googRtt", "9"}}));
    const std::vector<SeriesRig::Log> logs = rig.Logs(kLocalConnection);
    ASSERT_EQ(1u, logs.size());
    // Each delivery's samples are identical copies, in order.
    const std::string rtt = logs[0].args.at("rtt");
    EXPECT_EQ(30u, Elements(rtt));
    // Repeats the intake's rule that a hop count below 2 stands for one sample. With 10 the list
    // is twenty times "7" and then ten times "9".
    const uint32_t last = c.hop_count >= 2 ? c.hop_count : 1;
    EXPECT_EQ(Repeat("7", 30 - last) + "," + Repeat("9", last), rtt);
  }
}

TEST(StatsReportIntake, OneLocalSetFeedsTheConnectionAndEachTrackSeries) {
  SeriesRig rig;
  // The tracks are published before the delivery because a series that fills while its track is
  // unpublished is dropped without a report.
  for (const char* track : {"quorix_video_camera_large", "quorix_video_camera_small", "quorix_audio"}) {
    rig.report.SetPublishedTrack(track, true);
  }
  rig.hop_count = 30;  // one delivery: the first sample and 29 more
  rig.Deliver(Set("c1", "", {}, {},
                  {Sample(SampleKind::kVideoSend, {{"googTrackId", "quorix_video_camera_large"}}),
                   Sample(SampleKind::kVideoSend, {{"googTrackId", "quorix_video_camera_small"}})},
                  {Sample(SampleKind::kAudioSend, {{"googTrackId", "quorix_audio"}})}));
  EXPECT_EQ(1u, rig.Logs(kLocalConnection).size());
  std::vector<std::string> tracks;
  for (const SeriesRig::Log& log : rig.Logs(kSentMedia)) tracks.push_back(log.args.at("tckid"));
  // The reports come out in the order of the set, video entries first and audio last.
  EXPECT_EQ((std::vector<std::string>{"quorix_video_camera_large", "quorix_video_camera_small",
                                      "quorix_audio"}),
            tracks);
}

TEST(StatsReportIntake, LocalAndRemoteSetsOfOtherCallsKeepTwoConnectionSeries) {
  SeriesRig rig;
  rig.hop_count = 30;
  // Both sides get the same bandwidth values, so keys missing from the remote log are missing
  // because of its side and not for want of input.
  const Values bandwidth = {{"googAvailableSendBandwidth", "9"}, {"TwccRtt", "40"}};
  rig.Deliver(Set("pub", "", bandwidth));
  rig.Deliver(Set("sub", "remote-1", bandwidth));
  const std::vector<SeriesRig::Log> local = rig.Logs(kLocalConnection);
  const std::vector<SeriesRig::Log> remote = rig.Logs(kRemoteConnection);
  ASSERT_EQ(1u, local.size());
  ASSERT_EQ(1u, remote.size());
  EXPECT_EQ("pub", local[0].args.at("calid"));
  EXPECT_EQ("", local[0].args.at("rmtid"));
  EXPECT_EQ("remote-1", remote[0].args.at("rmtid"));
  // Thirteen keys on both sides; the seven of the bandwidth estimate only locally.
  const std::vector<std::string> local_only = {"aeb", "teb", "transb", "bckdm",
                                               "twccrtt", "twccrttmx", "twcclr"};
  // 20 is the 13 shared keys plus the 7 in local_only.
  EXPECT_EQ(20u, local[0].args.size());
  EXPECT_EQ(13u, remote[0].args.size());
  for (const std::string& key : local_only) {
    EXPECT_EQ(1u, local[0].args.count(key)) << key;
    EXPECT_EQ(0u, remote[0].args.count(key)) << key;
  }
  EXPECT_EQ("5000", local[0].args.at("ctm"));
  // The shared "calid" and "rmtid" name the series while it goes out and
  // are empty again after.
  EXPECT_EQ("pub", local[0].fields.at("calid"));
  EXPECT_EQ("remote-1", remote[0].fields.at("rmtid"));
  // A report sent outside the series carries whatever the shared pairs hold at that moment, which
  // is how the reset becomes visible. It is read with back() over the unfiltered logs.
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 0);
  const SeriesRig::Log after = rig.Logs().back();
  EXPECT_EQ("", after.fields.at("calid"));
  EXPECT_EQ("", after.fields.at("rmtid"));
}

TEST(StatsReportFolds, LoadListsHoldEveryOtherSampleAndFlushesFoldWhatIsThere) {
  SeriesRig rig;
  // FlushSeries with side 0 is given no call id, so the publish call id is set here to match the
  // "c1" of the sets.
  rig.report.SetPublishCallId("c1");
  // The three figures differ from one another, so a mix-up of the "cpu", "mem" and "syscpu" lists
  // would show; they stay constant, so only the list lengths vary.
  rig.report.SetReportCallback([] { return R"({"cpu_usage":"12","mem_usage":"300","system_cpu_usage":"40"})"; });
  struct Case {
    int samples;
    size_t load_samples;
  };
  // The load count is half the sample count, rounded down: 30 gives 15, 5 gives 2 and 1 gives 0.
  for (const Case& c : {Case{30, 15}, Case{5, 2}, Case{1, 0}}) {
    SCOPED_TRACE(c.samples);
    // The cases share one rig and its logs pile up, so each case checks for one log more than
    // before.
    const size_t before = rig.Logs(kLocalConnection).size();
    rig.Deliver(Set("c1", "", {}, {{"googRtt", "3"}}), c.samples);
    // Thirty samples fold by themselves on the last delivery; shorter series stay open until
    // flushed.
    if (c.samples < 30) rig.report.FlushSeries(0, "");
    const std::vector<SeriesRig::Log> logs = rig.Logs(kLocalConnection);
    ASSERT_EQ(before + 1, logs.size());
    const Values& args = logs.back().args;
    EXPECT_EQ(Repeat("3", c.samples), args.at("rtt"));
    EXPECT_EQ(Repeat("12", c.load_samples), args.at("cpu"));
    EXPECT_EQ(Repeat("40", c.load_samples), args.at("syscpu"));
    EXPECT_EQ(Repeat("300", c.load_samples), args.at("mem"));
  }
  // Flushed twice in a row: nothing to fold the second time.
  rig.Deliver(Set("c1", "", {}, {}), 2);
  rig.report.FlushSeries(0, "");
  const size_t flushed = rig.Logs(kLocalConnection).size();
  rig.report.FlushSeries(0, "");
  EXPECT_EQ(flushed, rig.Logs(kLocalConnection).size());
}

TEST(StatsReportFolds, TwccRttOverSixtySecondsRepeatsTheLastValidValue) {
  struct Case {
    std::vector<std::string> texts;
    std::string list;
  };
  // In the first row 70000 is over 60000 and repeats the 40 before it. In the second, 60001 has no
  // earlier value to repeat and gives -1, 60000 is still within the limit, and "x" reads as 0. In
  // the third, empty text reads as 0, " -5ms" as -5, and the oversized number repeats that -5.
  const Case cases[] = {{{"40", "70000", "55"}, "40,40,55"},
                        {{"60001", "60000", "x"}, "-1,60000,0"},
                        {{"", " -5ms", "99999999999"}, "0,-5,-5"}};
  for (const Case& c : cases) {
    // A new rig for each row keeps the last valid value of one row from reaching the next.
    SeriesRig rig;
    rig.report.SetPublishCallId("c1");
    for (const std::string& text : c.texts) rig.Deliver(Set("c1", "", {{"TwccRtt", text}}));
    rig.report.FlushSeries(0, "");
    const std::vector<SeriesRig::Log> logs = rig.Logs(kLocalConnection);
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(c.list, logs[0].args.at("twccrtt")) << c.list;
  }
}

TEST(StatsReportFolds, ListsCopyTextsAsTheyAreAndTakeTheRelayOfTheLastSample) {
  SeriesRig rig;
  rig.report.SetPublishCallId("c1");
  // The empty and non-numeric texts must come through unchanged, unlike in the "twccrtt" list,
  // where they turn into 0. The relay text differs per sample to show which one is taken.
  for (const char* rtt : {"5", "", "abc"}) {
    rig.Deliver(Set("c1", "", {}, {{"googRtt", rtt}, {"googRelayUDPAddress", std::string("relay-") + rtt}}));
  }
  rig.report.FlushSeries(0, "");
  const std::vector<SeriesRig::Log> logs = rig.Logs(kLocalConnection);
  ASSERT_EQ(1u, logs.size());
  EXPECT_EQ("5,,abc", logs[0].args.at("rtt"));
  EXPECT_EQ("relay-abc", logs[0].args.at("relayaddr"));
}

TEST(StatsReportFolds, AnUnpublishedTrackIsNotReportedAndStartsAgain) {
  SeriesRig rig;
  const auto audio = [](const char* level) {
    return Set("c1", "", {}, {}, {},
               {Sample(SampleKind::kAudioSend, {{"googTrackId", "quorix_audio"}, {"audioInputLevel", level}})});
  };
  // These thirty samples fill the series while the track is still unpublished, so the round ends
  // with no media log.
  rig.Deliver(audio("1"), 30);
  EXPECT_TRUE(rig.Logs(kSentMedia).empty());
  rig.report.SetPublishedTrack("quorix_audio", true);
  // Level "2" tells this round from the unreported one; a leftover "1" would show in the list.
  rig.Deliver(audio("2"), 30);
  const std::vector<SeriesRig::Log> logs = rig.Logs(kSentMedia);
  ASSERT_EQ(1u, logs.size());
  // The unreported round's samples are gone.
  EXPECT_EQ(Repeat("2", 30), logs[0].args.at("ailevel"));
}

TEST(StatsReportFolds, RemoteFlushesFoldTheirRemoteCallsSeries) {
  SeriesRig rig;
  rig.report.SetPublishCallId("pub");
  // The flag is set for the small size while the samples below name the track without a size.
  rig.report.SetRemoteTrack("r1", "quorix_video_camera_small", true);
  rig.report.SetRemoteTrack("r1", "quorix_audio", false);
  const auto remote = [](const char* call_id) {
    return Set(call_id, "r1", {}, {}, {Sample(SampleKind::kVideoReceive, {{"googTrackId", "quorix_video_camera"}})},
               {Sample(SampleKind::kAudioReceive, {{"googTrackId", "quorix_audio"}})});
  };
  // Two calls share the remote id "r1", three samples each, too few to fold without the flush.
  rig.Deliver(remote("s1"), 3);
  rig.Deliver(remote("s2"), 3);
  rig.report.FlushSeries(1, "r1");
  // One connection series of the two with that remote id; the camera track
  // through its small size; the unsubscribed audio not at all.
  const std::vector<SeriesRig::Log> connections = rig.Logs(kRemoteConnection);
  ASSERT_EQ(1u, connections.size());
  EXPECT_EQ("s1", connections[0].args.at("calid"));
  const std::vector<SeriesRig::Log> media = rig.Logs(kReceivedMedia);
  // The camera is reported for both s1 and s2, although the connection is reported for s1 alone.
  ASSERT_EQ(2u, media.size());
  for (const SeriesRig::Log& log : media) EXPECT_EQ("quorix_video_camera", log.args.at("tckid"));
  // Without an id: every received track, then the publication's connection.
  rig.Deliver(Set("pub", ""), 2);
  rig.report.FlushSeries(1, "");
  EXPECT_EQ(1u, rig.Logs(kLocalConnection).size());
  // This is still the log of the first flush: flushing without an id added a local connection log
  // but no remote one.
  EXPECT_EQ(1u, rig.Logs(kRemoteConnection).size());
}

TEST(StatsReportFolds, EachMediaKindReportsItsEntries) {
  struct Case {
    const char* name;
    SampleKind kind;
    const char* track;
    const char* event_id;
    size_t entries;
    const char* unreported;  // a value name no key carries
  };
  // Video send has two rows because a case holds a single unreported name. The entry counts are
  // the sizes of the whole "args" list, so adding or removing a reported key means changing them
  // here.
  const Case cases[] = {
      {"video send", SampleKind::kVideoSend, "quorix_video_camera_large", kSentMedia, 28, "framesEncoded"},
      {"video send", SampleKind::kVideoSend, "quorix_video_camera_large", kSentMedia, 28, "googNacksReceived"},
      {"audio send", SampleKind::kAudioSend, "quorix_audio", kSentMedia, 17, ""},
      {"video receive", SampleKind::kVideoReceive, "quorix_video_camera_large", kReceivedMedia, 41, "googFramingDelay"},
      {"audio receive", SampleKind::kAudioReceive, "quorix_audio", kReceivedMedia, 42, "AudioReceiveQuality"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRig rig;
    const bool send = c.kind == SampleKind::kVideoSend || c.kind == SampleKind::kAudioSend;
    // Both sides are marked for the track whatever the kind, so one setup serves sending and
    // receiving.
    rig.report.SetPublishedTrack(c.track, true);
    rig.report.SetRemoteTrack("r1", c.track, true);
    rig.report.SetPublishCallId("c1");
    // Every field of sample i holds "<i>" but the ssrc, codec and time,
    // which the first sample's name; sample 3 holds empty texts.
    const int count = send ? 30 : 7;
    for (int i = 0; i < count; ++i) {
      Values values;
      for (const char* name : SampleFieldNames(c.kind)) {
        // The name table can hold null entries, which are skipped.
        if (name) values[name] = i == 3 ? "" : std::to_string(i);
      }
      // Set after the loop so that they replace its plain numbers, and for sample 3 its empty
      // texts.
      values["googTrackId"] = c.track;
      values["ssrc"] = "ssrc" + std::to_string(i);
      values["googCodecName"] = "codec" + std::to_string(i);
      if (c.unreported[0]) values[c.unreported] = "UNREPORTED";
      // The time moves on by one per sample, so the expected "ctm" of 777 can only be that of the
      // first.
      StatsSample sample = Sample(c.kind, values, 777 + i);
      if (c.kind == SampleKind::kVideoSend || c.kind == SampleKind::kVideoReceive) {
        rig.Deliver(Set("c1", send ? "" : "r1", {}, {}, {sample}));
      } else {
        rig.Deliver(Set("c1", send ? "" : "r1", {}, {}, {}, {sample}));
      }
    }
    if (!send) rig.report.FlushSeries(1, "r1");
    const std::vector<SeriesRig::Log> logs = rig.Logs(c.event_id);
    ASSERT_EQ(1u, logs.size());
    const Values& args = logs[0].args;
    EXPECT_EQ(c.entries, args.size());
    EXPECT_EQ("c1", args.at("calid"));
    EXPECT_EQ(send ? "" : "r1", args.at("rmtid"));
    EXPECT_EQ(c.track, args.at("tckid"));
    EXPECT_EQ("ssrc0", args.at("src"));
    EXPECT_EQ("codec0", args.at("codec"));
    EXPECT_EQ("777", args.at("ctm"));
    std::string list;
    // For seven samples this is "0,1,2,,4,5,6": the empty sample keeps its place instead of
    // shortening the list.
    for (int i = 0; i < count; ++i) list += (i ? "," : "") + (i == 3 ? "" : std::to_string(i));
    for (const auto& [key, value] : args) {
      // These keys hold one value, not a list, and were checked above.
      if (key == "calid" || key == "rmtid" || key == "tckid" || key == "src" || key == "codec" ||
          key == "ctm") {
        continue;
      }
      EXPECT_EQ(list, value) << key;
      EXPECT_EQ(std::string::npos, value.find("UNREPORTED")) << key;
    }
  }
}

}  // namespace

namespace {

TEST(StatsSeries, EveryOtherSampleKeepsTheLoadOfItsTime) {
  std::vector<StatsEventMap> reports;
  // Drives StatsSeries without a report object; the callback keeps the event map and ignores the
  // type and ids.
  StatsSeries series([&](const StatsEventMap& report, int, const std::string&, const std::string&) {
    reports.push_back(report);
  });
  series.SetPublishCallId("c1");
  for (int k = 0; k < 5; ++k) {
    const std::string n = std::to_string(k);
    series.AddLocal(Set("c1", ""), LoadFigures{"cpu" + n, "mem" + n, "sys" + n});
  }
  series.Flush(0, "");
  ASSERT_EQ(1u, reports.size());
  // Of samples 0 to 4, the pairs 0-1 and 2-3 keep the load of their first sample. Sample 4 has no
  // partner yet, so its load is not in the list.
  EXPECT_EQ("cpu0,cpu2", reports[0].at(kCpu));
  EXPECT_EQ("mem0,mem2", reports[0].at(kMem));
  EXPECT_EQ("sys0,sys2", reports[0].at(kSyscpu));
  // Cleared series are gone unfolded.
  series.AddLocal(Set("c1", ""), LoadFigures());
  series.Clear();
  series.Flush(0, "");
  EXPECT_EQ(1u, reports.size());
}

}  // namespace

namespace {

// The intake on the looper, folds and flushes from a stream operation's
// thread and the notification's cache takes, all at once (TSan's case).
TEST(StatsReportThreads, IntakeFlushesAndCacheTakesRunSideBySide) {
  SeriesRig rig;
  rig.hop_count = 10;
  rig.report.SetPublishCallId("c1");
  LegacyStatsCollector collector(&rig.report);
  StatsCache cache;
  // Set by the looper thread once its 300 rounds are through; the other two threads run until they
  // see it.
  std::atomic<bool> done{false};
  std::thread looper([&] {
    for (int i = 0; i < 300; ++i) {
      CollectedStatsReport audio;
      audio.type = "ssrc";
      audio.id = "ssrc_1_recv";
      audio.values = {{"googTrackId", "quorix_audio"}, {"audioOutputLevel", "1"},
                      {"googBaseRate", "90"}, {"AudioReceiveQuality", "3"}};
      for (const auto& map : collector.Convert("c2", "r1", {audio})) {
        cache.UpdateRemoteAudio("r1_" + map.at("ReportStatsType"), map);
      }
      CollectedStatsReport bwe;
      bwe.type = "VideoBwe";
      // The empty remote id makes this a local delivery, so each round feeds both sides.
      collector.Convert("c1", "", {bwe});
    }
    done = true;
  });
  std::thread operation([&] {
    // The flag flips each round, so the folds meet the track both subscribed and unsubscribed.
    for (bool subscribed = false; !done; subscribed = !subscribed) {
      rig.report.SetRemoteTrack("r1", "quorix_audio", subscribed);
      rig.report.FlushSeries(1, "r1");
      rig.report.FlushSeries(0, "");
    }
  });
  std::thread notification([&] {
    while (!done) {
      for (const std::string& key : cache.RemoteAudioKeys()) cache.GetRemoteAudio(key);
    }
  });
  // All three are joined before the logs are read, since Logs takes no lock.
  looper.join();
  operation.join();
  notification.join();
  // 3000 samples a side: at least the thirtieth-sample folds went out.
  EXPECT_GE(rig.Logs(kLocalConnection).size(), 100u);
  // A fold takes at most thirty samples, so early flushes can only raise the count. Even with 29
  // samples left over, the other 2971 need 100 folds.
  EXPECT_GE(rig.Logs(kRemoteConnection).size(), 100u);
}

}  // namespace
