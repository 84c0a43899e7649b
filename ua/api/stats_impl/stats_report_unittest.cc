#include "ua/api/stats_impl/stats_report.h"

#include <algorithm>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/stats_impl/recording_log_manager.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

using kiv_test::RecordingLogManager;
using kiv_test::ScriptedServerTime;

struct ReportRig {
  ReportRig()
      : report(
            [this](const std::string&, const std::string&, const std::string&, const std::string&)
                -> LogManagerImp* { return give_manager ? &manager : nullptr; },
            &ntp) {}
  void Credentials(const std::string& suffix = "") {
    report.SetLogCredentials("kid" + suffix, "ksecret" + suffix, "ktoken" + suffix, "log.example",
                             "kivrtc", "client");
  }
  // The value of a key in one recorded log ("" when absent).
  std::string Value(size_t log, const std::string& key) const {
    for (const auto& pair : manager.logs.at(log).pairs) {
      if (pair.first == key) return pair.second;
    }
    return "";
  }
  RecordingLogManager manager;
  ScriptedServerTime ntp;
  bool give_manager = true;
  StatsReport report;
};

TEST(StatsReportDispatch, TheSendMaskLetsThroughExactlyTheAudioVideoTypes) {
  for (int type = -1; type <= 60; ++type) {
    const bool sendable =
        (type >= 0 && type <= 27) || (type >= 31 && type <= 48) || type == 58 || type == 59;
    EXPECT_EQ(sendable, StatsReportMaySend(type)) << type;
  }
  kiv_test::CapturingLogSink log;
  ReportRig rig;
  rig.Credentials();
  for (int type : {28, 29, 30, 49, 57, 60, -1}) rig.report.SendAvStatsReport({{kRslt, "0"}}, type);
  EXPECT_TRUE(rig.manager.logs.empty());
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 59);
  ASSERT_EQ(1u, rig.manager.logs.size());
  EXPECT_EQ("10056", rig.Value(0, "evetid"));
}

TEST(StatsReportDispatch, ReportsBeforeTheCredentialsGoOutInOrderAtTheFirstOnly) {
  ReportRig rig;
  rig.report.SendAvStatsReport({{kRslt, "1"}}, 0);
  rig.report.SendAvStatsReport({}, 1);  // empty before the credentials: dropped
  rig.report.SendAvStatsReport({{kRslt, "2"}}, 2);
  rig.report.SendAvStatsReport({{kRslt, "3"}}, 6);
  EXPECT_TRUE(rig.manager.logs.empty());
  rig.Credentials();
  ASSERT_EQ(3u, rig.manager.logs.size());
  EXPECT_EQ("rslt=1", rig.Value(0, "args"));
  EXPECT_EQ("10010", rig.Value(0, "evetid"));
  EXPECT_EQ("10030", rig.Value(1, "evetid"));
  EXPECT_EQ("10040", rig.Value(2, "evetid"));
  EXPECT_TRUE(rig.manager.logs[0].flush_now);
  rig.report.SendAvStatsReport({}, 1);  // after them: goes with empty "args"
  ASSERT_EQ(4u, rig.manager.logs.size());
  EXPECT_EQ("", rig.Value(3, "args"));
  EXPECT_EQ("10020", rig.Value(3, "evetid"));
  rig.Credentials("2");
  EXPECT_EQ("token kid2,ksecret2,ktoken2", rig.manager.calls.back());
  EXPECT_EQ(
      1, std::count(rig.manager.calls.begin(), rig.manager.calls.end(), "project kivrtc/client"));
}

TEST(StatsReportDispatch, AFlushWithoutALogManagerKeepsTheQueueInOrder) {
  ReportRig rig;
  rig.give_manager = false;
  rig.report.SendAvStatsReport({{kRslt, "1"}}, 0);
  rig.report.SendAvStatsReport({{kRslt, "2"}}, 0);
  rig.Credentials();
  rig.give_manager = true;
  rig.report.SendAvStatsReport({{kRslt, "3"}}, 0);
  rig.Credentials();
  ASSERT_EQ(3u, rig.manager.logs.size());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ("rslt=" + std::to_string(i + 1), rig.Value(i, "args"));
}

TEST(StatsReportDispatch, ThePendingQueueKeepsTheNewestThousandAndCountsDropsInOneLine) {
  kiv_test::CapturingLogSink log;
  rtc::ScopedFakeClock clock;
  ReportRig rig;
  for (int i = 0; i < 1001; ++i) rig.report.SendAvStatsReport({{kRslt, std::to_string(i)}}, 0);
  EXPECT_EQ(1, log.Count("[RTCSTATS]pending report queue full, dropped 1 oldest reports"));
  // An hour offline, a report a second: the queue stays at its bound.
  for (int second = 0; second < 3600; ++second) {
    clock.AdvanceTimeMillis(1000);
    rig.report.SendAvStatsReport({{kRslt, std::to_string(1001 + second)}}, 0);
  }
  EXPECT_EQ(360, log.Count("[RTCSTATS]pending report queue full, dropped 10 oldest reports"));
  rig.Credentials();
  ASSERT_EQ(StatsReport::kMaxPendingReports, rig.manager.logs.size());
  EXPECT_EQ("rslt=3601", rig.Value(0, "args"));
  EXPECT_EQ("rslt=4600", rig.Value(999, "args"));
}

TEST(StatsReportDispatch, DeviceEventReportsAlsoGoToTheLog) {
  kiv_test::CapturingLogSink log;
  ReportRig rig;
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 0);
  EXPECT_FALSE(log.Contains("AVStatsReport, "));
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 31);
  EXPECT_TRUE(log.Contains("AVStatsReport, evetid : 90011"));
  EXPECT_TRUE(log.Contains("AVStatsReport, args : rslt=0"));
  EXPECT_TRUE(log.Contains("AVStatsReport, tm : "));
  EXPECT_EQ(3, log.Count("AVStatsReport, "));
}

TEST(StatsReportDispatch, CredentialsAndTheTimeFlagsReachTheTransport) {
  kiv_test::CapturingLogSink log;
  ReportRig rig;
  rig.Credentials();
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 0);
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 0);
  rig.report.FlushNextEvent();
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 0);
  std::vector<bool> flushes;
  for (const auto& one : rig.manager.logs) flushes.push_back(one.flush_now);
  EXPECT_EQ((std::vector<bool>{true, false, true}), flushes);
  rig.ntp.synced = 1;
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 0);
  rig.report.ClearStateFlag();
  rig.report.SendAvStatsReport({{kRslt, "0"}}, 0);
  EXPECT_EQ((std::vector<int>{3, 4}), rig.manager.offsets_at_log);
  for (const char* secret : {"ksecret", "ktoken"}) EXPECT_FALSE(log.Contains(secret));
}

}  // namespace

namespace {

using kiv_test::RecordingLogManager;
using kiv_test::ScriptedServerTime;

// A report whose sent events the test reads back by key.
struct SharedRig {
  SharedRig()
      : report([this](const std::string&, const std::string&, const std::string&,
                      const std::string&) -> LogManagerImp* { return &manager; },
               &ntp) {
    report.SetLogCredentials("kid", "ksecret", "ktoken", "log.example", "kivrtc", "client");
  }
  // The last event sent, as a map.
  std::map<std::string, std::string> Sent() {
    report.SendAvStatsReport({{kRslt, "0"}}, 0);
    std::map<std::string, std::string> event(manager.logs.back().pairs.begin(),
                                             manager.logs.back().pairs.end());
    return event;
  }
  RecordingLogManager manager;
  ScriptedServerTime ntp;
  StatsReport report;
};

TEST(StatsReportSharedInfo, EveryReportCarriesTheSessionIdentity) {
  SharedRig rig;
  rig.report.SetSharedInfo("s1", "ch1", "app1", "u1", "1.2.3", "");
  auto event = rig.Sent();
  EXPECT_EQ("s1", event["sesid"]);
  EXPECT_EQ("ch1", event["channelid"]);
  EXPECT_EQ("app1", event["apid"]);
  EXPECT_EQ("u1", event["usrid"]);
  EXPECT_EQ("1.2.3", event["sdkvrs"]);
  EXPECT_EQ("0.6.0", event["statsvrs"]);
  for (const char* empty : {"gid", "calid", "rmtid"}) {
    ASSERT_TRUE(event.count(empty)) << empty;
    EXPECT_EQ("", event[empty]) << empty;
  }
  EXPECT_EQ("session s1", rig.manager.calls.back());
}

TEST(StatsReportSharedInfo, TheDeviceDescriptionFillsItsKeysAndEmptiesTheMissingOnes) {
  kiv_test::CapturingLogSink log;
  SharedRig rig;
  rig.report.CollectDeviceInfo([] {
    return std::string(
        R"({"devicename":"box","device_brand":"B","cpu_type":"x86","screen_resolution":"1x1",)"
        R"("carrier":"c","udid":"d","browser":"none","access":"4G"})");
  });
  rig.report.SetNetworkAccessType("4G");
  rig.report.CollectDeviceInfo(
      [] { return std::string(R"({"os_name":"Linux","os_version":"5.4","access":"Ethernet"})"); });
  auto event = rig.Sent();
  EXPECT_EQ("Linux", event["osn"]);
  EXPECT_EQ("5.4", event["osv"]);
  EXPECT_EQ("Ethernet", event["acs"]);
  for (const char* empty : {"den", "deb", "udid", "car", "cput", "sr", "bt"}) {
    EXPECT_EQ("", event[empty]) << empty;
  }
  // Refused descriptions leave every key as it was.
  for (const char* text : {"", "not json", "[1]"}) {
    rig.report.CollectDeviceInfo([text] { return std::string(text); });
  }
  EXPECT_EQ(1, log.Count("PASS_KIVSDK_StatsReport: [RTCSTATS]Failed to get hardware info!"));
  EXPECT_EQ(2, log.Count("PASS_KIVSDK_StatsReport: [RTCSTATS]Error in hardware info format"));
  EXPECT_EQ("5.4", rig.Sent()["osv"]);
  // A nested member is taken as empty, not thrown on.
  rig.report.CollectDeviceInfo([] { return std::string(R"({"os_name":{"n":1},"udid":7})"); });
  event = rig.Sent();
  EXPECT_EQ("", event["osn"]);
  EXPECT_EQ("7", event["udid"]);
}

TEST(StatsReportSharedInfo, SingleSettersAndTheEnvironmentNames) {
  SharedRig rig;
  rig.report.SetBrixTarget("bucket", "brix.example");
  rig.report.SetTraceId("trace-1");
  rig.report.SetEnvironment(StatsEnvironmentName(1));
  auto event = rig.Sent();
  EXPECT_EQ("bucket", event["brixbn"]);
  EXPECT_EQ("brix.example", event["brixep"]);
  EXPECT_EQ("trace-1", event["traceid"]);
  EXPECT_EQ("DAILY_TEST", event["envir"]);
  EXPECT_EQ("RELEASE", StatsEnvironmentName(0));
  EXPECT_EQ("PRE_RELEASE", StatsEnvironmentName(2));
}

}  // namespace
