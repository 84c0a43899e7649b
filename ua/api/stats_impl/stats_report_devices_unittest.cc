/*
 * Checks which report type and which keys each device, connection, round-trip and live-subscribe
 * event produces. Most tests call one Collect method on a recording report and compare the types
 * and key maps it captured. The test of the keyless video report instead runs through a transport
 * rig, because it depends on whether the log credentials have arrived. Whole maps are compared
 * where possible, so an extra key fails a test just as a missing one does.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/stats_impl/recording_stats_report.h"

namespace {

using kiv_test::RecordingStatsReport;

// The port types, layer, mode and error code all differ from one another, so a value filed under
// the wrong key shows up. The playout port name is empty on purpose: its key must still be sent.
AudioDeviceEventInfo AudioEvent(int type, int status, int64_t cost) {
  AudioDeviceEventInfo event;
  event.eventType = type;
  event.audioMode = 1;
  event.audioLayer = 3;
  event.status = status;
  event.cost = cost;
  event.errorCode = 11;
  event.recordPortType = 4;
  event.playoutPortType = 5;
  event.recordPortName = "mic";
  event.playoutPortName = "";
  return event;
}

TEST(StatsDeviceReports, AudioEventsMapToTheirReportsAndKeySets) {
  RecordingStatsReport report;
  report.CollectAudioDeviceMsg(AudioEvent(4, -1, 7));
  ASSERT_EQ(std::vector<int>{24}, report.Types());
  // The short set has seven keys. The cost of 7 passed above must not appear, as type 4 leaves out
  // mode, cost and the second status key.
  const StatsEvent short_set = {{"adt", "3"},   {"rslt", "-1"},  {"ade", "11"}, {"adrpt", "4"},
                                {"adrpn", "mic"}, {"adppt", "5"}, {"adppn", ""}};
  EXPECT_EQ(short_set, report.sent[0].keys);
  report.CollectAudioDeviceMsg(AudioEvent(2, 0, 35));
  EXPECT_EQ(26, report.sent.back().type);
  EXPECT_EQ("0", report.Last("rslt"));
  EXPECT_EQ("0", report.Last("adr"));
  EXPECT_EQ("35", report.Last("acms"));
  EXPECT_EQ("1", report.Last("adm"));
  // Ten keys are the seven of the short set plus adm, adr and acms.
  EXPECT_EQ(10u, report.sent.back().keys.size());
  report.CollectAudioDeviceMsg(AudioEvent(1, 0, 0));
  report.CollectAudioDeviceMsg(AudioEvent(3, 0, 0));
  EXPECT_EQ((std::vector<int>{24, 26, 25, 27}), report.Types());

  // The sink is created after the first four events, so the counts of 1 below belong to the type 5
  // event alone.
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  report.CollectAudioDeviceMsg(AudioEvent(5, 0, 0));
  // Type 5 has no report, so the count stays at four while its log lines are still written.
  EXPECT_EQ(4u, report.sent.size());
  EXPECT_EQ(1, log.Count("CollectAudioDeviceMsg, eventType: 5, audioMode: 1, audioLayer: 3, "
                         "status: 0, errorCode: 11, cost: 0"));
  EXPECT_EQ(1, log.Count("CollectAudioDeviceMsg, recordPortType: 4, recordPortName: mic"));
  EXPECT_EQ(1, log.Count("CollectAudioDeviceMsg, playoutPortType: 5, playoutPortName: "));
}

TEST(StatsDeviceReports, EveryVideoKindMapsToItsReport) {
  VideoDeviceEvent event;
  event.result = 1;
  event.interval = 20;
  event.error = 3;
  event.name = "cam";
  event.width = 640;
  event.height = 480;
  event.fps = 30;
  // Differs from result, so the checks can tell which of the two fields fed vdm in kind 4 and rslt
  // in kind 14.
  event.reserved1 = 9;
  const StatsEvent base = {{"rslt", "1"}, {"vcms", "20"}, {"vde", "3"}};
  // Takes a copy of the base keys for each expected map and leaves the shared base unchanged.
  auto with = [&base](StatsEvent extra) {
    StatsEvent keys = base;
    keys.insert(extra.begin(), extra.end());
    return keys;
  };
  const StatsEvent name = {{"den", "cam"}};
  const StatsEvent none;
  // The position in this list is the kind, so entries must stay in order, one for each of the
  // kinds 0 to 15.
  const std::vector<StatsEvent> expected = {
      with({{"den", "cam"}, {"wdth", "640"}, {"hgt", "480"}, {"ofps", "30"}}),  // 0
      base, base, base,                                                      // 1 to 3
      with({{"den", "cam"}, {"vdm", "9"}}),                                  // 4
      with(name), base,                                                      // 5, 6
      none, none, none, none,                                                // 7 to 10
      name, name, name,                                                      // 11 to 13
      {{"den", "cam"}, {"rslt", "9"}},                                       // 14: the second result
      none};                                                                 // 15
  // Runs one past the last kind to cover the upper bound. A new report object per kind means
  // Types() holds exactly one entry, from 31 for kind 0 to 46 for kind 15.
  for (int kind = 0; kind <= 16; ++kind) {
    RecordingStatsReport report;
    event.type = kind;
    report.CollectVideoDeviceMsg(event);
    if (kind == 16) {
      EXPECT_TRUE(report.sent.empty());
      // Leaves before expected is indexed, since the list ends at kind 15.
      continue;
    }
    ASSERT_EQ(std::vector<int>{31 + kind}, report.Types()) << kind;
    EXPECT_EQ(expected[kind], report.sent[0].keys) << kind;
  }
}

TEST(StatsDeviceReports, AKeylessVideoReportIsDroppedBeforeTheCredentialsAndSentAfter) {
  kiv_test::TransportedStatsReport rig;
  VideoDeviceEvent stopped;
  // Kind 7 carries no keys, so its record reaches the dispatch empty.
  stopped.type = 7;
  rig.report.CollectVideoDeviceMsg(stopped);
  rig.Credentials();
  // The credentials have arrived by now, yet the earlier report does not appear: it was dropped
  // and not queued. The same event sent again below gives exactly one log.
  EXPECT_TRUE(rig.manager.logs.empty());
  rig.report.CollectVideoDeviceMsg(stopped);
  ASSERT_EQ(1u, rig.manager.logs.size());
  std::map<std::string, std::string> keys = rig.Log(0);
  EXPECT_EQ("90017", keys["evetid"]);
  EXPECT_EQ("", keys["args"]);
  EXPECT_EQ("ses", keys["sesid"]);
}

TEST(StatsConnectionReports, OnlyTheSettledIceStatesAreReportedByName) {
  RecordingStatsReport report;
  const char* const names[] = {"connected", "completed", "failed", "disconnected", "closed"};
  // Of these nine states, -1, 0, 1 and 7 must leave no report. The other five are recorded in
  // order, so entry i stands for state i + 2.
  for (int state : {-1, 0, 1, 2, 3, 4, 5, 6, 7}) report.CollectIceState("c", state, "r");
  ASSERT_EQ(5u, report.sent.size());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(14, report.sent[i].type);
    const StatsEvent expected = {{"calid", "c"}, {"icestate", names[i]}, {"rmtid", "r"}};
    EXPECT_EQ(expected, report.sent[i].keys);
  }
}

TEST(StatsConnectionReports, TheTurnWindowReportsEveryThirtySamplesWithItsFirstServer) {
  kiv_test::StartedFakeClock clock;
  RecordingStatsReport report;
  std::string values;
  const int64_t before_ms = rtc::TimeUTCMicros() / 1000;  // the wall clock, not the fake one
  // These 29 samples carry 100 to 128, and only the first names the server expected in the report.
  for (int i = 0; i < 29; ++i) {
    report.AddTurnRttSample({i == 0 ? "1.2.3.4:3478" : "9.9.9.9:3478", i + 100});
    values += std::to_string(i + 100) + ",";
  }
  // Read before the 30th sample, so the two bounds enclose the moment the window was opened by its
  // first sample.
  const int64_t after_ms = rtc::TimeUTCMicros() / 1000;
  EXPECT_TRUE(report.sent.empty());
  // The 30th sample completes the window. Its -1 must appear in the list unchanged, like any other
  // value.
  report.AddTurnRttSample({"9.9.9.9:3478", -1});
  values += "-1";
  ASSERT_EQ(std::vector<int>{58}, report.Types());
  EXPECT_EQ(values, report.Last("turnrtt"));
  EXPECT_EQ(29, std::count(values.begin(), values.end(), ','));
  EXPECT_EQ("1.2.3.4:3478", report.Last("turnip"));
  const int64_t ctm = std::stoll(report.Last("ctm"));
  EXPECT_LE(before_ms, ctm);
  EXPECT_GE(after_ms, ctm);
  // A second full window shows that the count restarted: it yields exactly one more report, with
  // the server of its own first sample.
  for (int i = 0; i < 30; ++i) report.AddTurnRttSample({i == 0 ? "5.6.7.8:1" : "x", 1});
  EXPECT_EQ(2u, report.sent.size());
  EXPECT_EQ("5.6.7.8:1", report.Last("turnip"));
}

TEST(StatsConnectionReports, LiveSubscribeResultsKeepOneLiveEntry) {
  RecordingStatsReport report;
  report.CollectLiveSubscribeResult(0, 1500);
  report.CollectLiveSubscribeResult(-5, 0);  // an invoke id the SDK core did not know
  EXPECT_EQ((std::vector<int>{59, 59}), report.Types());
  EXPECT_EQ("1500", report.sent[0].keys.at("subtm"));
  EXPECT_EQ("0", report.Last("subtm"));
  EXPECT_EQ("-5", report.Last("rslt"));
  // Both calls, the failed one included, must have met the same remote entry.
  const std::vector<StatsRemoteTracks> entries = report.RemoteTrackFlagsForTesting();
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("cdn_live", entries[0].remote_call_id);
  // The entry holds all seven flags, not just the two that were set; a label never subscribed is
  // present and false.
  EXPECT_EQ(7u, entries[0].flags.size());
  EXPECT_TRUE(entries[0].flags.at("video_label"));
  EXPECT_TRUE(entries[0].flags.at("audio_label"));
  EXPECT_FALSE(entries[0].flags.at("quorix_audio"));
}

}  // namespace
