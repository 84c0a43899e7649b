/*
 * Checks the single-shot log events and the small collectors by the type and the exact keys of
 * what they send. Most cases use RecordingStatsReport, which keeps each report in its sent list
 * instead of needing a transport. The instance id case uses TransportedStatsReport, because the
 * shared keys appear only once a report is really composed and logged. The audio device and switch
 * cases depend on call order, since the state left by one call decides whether the next one sends.
 */
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/stats_impl/recording_stats_report.h"

namespace {

using kiv_test::RecordingStatsReport;

TEST(StatsLogEvents, EachOperationSendsItsEventWithExactlyItsOwnKeys) {
  StatsJoinInfo join;
  join.channel_id = "ch";
  join.user_id = "u";
  join.app_id = "app";
  join.nonce = "n";
  // The largest unsigned 64-bit value: a conversion through a signed type would show up as "-1" in
  // jntm.
  join.timestamp = 18446744073709551615ull;
  // Set so that a leak is noticed: the comparison of the whole key map fails if the token or the
  // nonce turns up in the event.
  join.token = "secret-token";
  join.session_id = "ses";
  // One row per operation: the call to make, the event number expected and the complete set of
  // keys, so an extra key fails as well as a missing one.
  struct Case {
    const char* name;
    std::function<void(StatsReport*)> call;
    int type;
    StatsEvent keys;
  };
  const Case cases[] = {
      {"create", [](StatsReport* r) { r->ReportCreate(-42); }, 49, {{"createtm", "-42"}}},
      {"join info", [&](StatsReport* r) { r->ReportJoinInfo(join, "1.2.3"); }, 50,
       {{"sesid", "ses"}, {"channelid", "ch"}, {"apid", "app"}, {"usrid", "u"},
        {"sdkvrs", "1.2.3"}, {"jntm", "18446744073709551615"}}},
      {"gslb result", [](StatsReport* r) { r->ReportGslbResult(-3); }, 51,
       {{"rslt", "-3"}, {"dnsrslt", "0"}}},
      {"sts result", [](StatsReport* r) { r->ReportStsResult(0, 1); }, 52,
       {{"rslt", "0"}, {"asty", "1"}}},
      {"leave", [](StatsReport* r) { r->ReportLeave(); }, 53, {}},
      {"log file error", [](StatsReport* r) { r->ReportLogFileError("ses", 2, "disk full"); }, 55,
       {{"errtype", "2"}, {"errmsg", "disk full"}, {"sesid", "ses"}}},
      {"error info",
       [](StatsReport* r) { r->ReportErrorInfo("", "s", "", "c", "boom", 4, 1234567890123); }, 56,
       {{"apid", "Unknow"}, {"sesid", "s"}, {"usrid", "Unknow"}, {"channelid", "c"},
        {"tm", "1234567890123"}, {"errtype", "4"}, {"errmsg", "boom"}}},
  };
  for (const Case& c : cases) {
    // A fresh object for each row keeps the count at one and the DNS result at its initial 0,
    // which the gslb row expects.
    RecordingStatsReport report;
    c.call(&report);
    ASSERT_EQ(1u, report.sent.size()) << c.name;
    EXPECT_TRUE(report.sent[0].log_event) << c.name;
    EXPECT_EQ(c.type, report.sent[0].type) << c.name;
    EXPECT_EQ(c.keys, report.sent[0].keys) << c.name;
  }
  RecordingStatsReport report;
  report.RecordDnsResult(0x01030707, 5);
  report.ReportGslbResult(1);
  // The code is written in decimal: 0x01030707 is 16777216 + 196608 + 1792 + 7 = 16975623.
  EXPECT_EQ("16975623", report.Last("dnsrslt"));
  report.ReportErrorInfo("a", "s", "u", "c", "", 1, 2);  // no message: nothing
  EXPECT_EQ(1u, report.sent.size());
}

TEST(StatsLogEvents, TheInstanceIdReachesEveryLaterReport) {
  // The composition is the real one: the shared part of the report object.
  kiv_test::TransportedStatsReport rig;
  // Set before the credentials and before both reports, so the value has to come from the shared
  // part and not from the collectors' own keys.
  rig.report.SetInstanceId("inst-7");
  rig.Credentials();
  rig.report.CollectIceState("c1", 2, "");
  rig.report.CollectMediaEnable("c1", "", "audio", 0, true);
  ASSERT_EQ(2u, rig.manager.logs.size());
  EXPECT_EQ("inst-7", rig.Log(0)["instid"]);
  EXPECT_EQ("inst-7", rig.Log(1)["instid"]);
}

TEST(StatsSmallCollectors, AnAudioDeviceAnomalyIsReportedOncePerStateChange) {
  RecordingStatsReport report;
  const AudioDeviceAnomaly recording{1, 5, 0};
  report.CollectAudioDeviceError(true, recording);
  // Same state as the call before, so nothing is sent and the list still holds one report.
  report.CollectAudioDeviceError(true, recording);
  ASSERT_EQ(std::vector<int>{23}, report.Types());
  EXPECT_EQ("ADEmsg[E1:R5:P_]", report.Last("aderrmsg"));
  report.CollectAudioDeviceError(false, AudioDeviceAnomaly());  // a delivery without one
  report.CollectAudioDeviceError(true, recording);
  EXPECT_EQ(2u, report.sent.size());
  // State 3 has both bits set, so both codes appear. It differs from the stored state 1 and needs
  // no reset in between.
  report.CollectAudioDeviceError(true, {3, 5, 9});
  EXPECT_EQ("ADEmsg[E3:R5:P9]", report.Last("aderrmsg"));
  report.CollectAudioDeviceError(true, {2, 8, 4});
  EXPECT_EQ("ADEmsg[E2:R_:P4]", report.Last("aderrmsg"));
  // State 7 is out of range: the report goes out with an empty text.
  report.CollectAudioDeviceError(true, {7, 1, 1});
  EXPECT_EQ("", report.Last("aderrmsg"));
  report.CollectAudioDeviceError(true, {7, 2, 2});  // state 7 was stored
  // The five are state 1, state 1 again after the reset, then 3, 2 and 7. The two repeats sent
  // nothing.
  EXPECT_EQ(5u, report.sent.size());
}

TEST(StatsSmallCollectors, AllocationAndMediaEnableReports) {
  RecordingStatsReport report;
  RelayAllocationInfo info;
  info.result = -2;
  // Larger than 32 bits can hold, so a narrowing of the allocation time would change the text.
  info.allocation_time = 9000000000LL;
  info.message = "ok";
  info.address = "10.0.0.1";
  info.protocol = "udp";
  info.transport_type = 65535;
  report.CollectAllocation("call-1", info);
  ASSERT_EQ(std::vector<int>{15}, report.Types());
  const StatsEvent expected = {{"rslt", "-2"},   {"atm", "9000000000"}, {"aproto", "udp"},
                               {"aip", "10.0.0.1"}, {"calid", "call-1"}, {"msg", "ok"},
                               {"tpt", "65535"}};
  EXPECT_EQ(expected, report.sent[0].keys);
  report.EnableStatsTransport(false);
  report.CollectAllocation("call-1", info);
  EXPECT_EQ(1u, report.sent.size());
  // Media enable does not ask the switch.
  report.CollectMediaEnable("pub", "", "audio", 0, false);
  report.CollectMediaEnable("sub", "r1", "video", 1, true);
  // 2 is neither local nor remote, so this call must leave no trace in the types below.
  report.CollectMediaEnable("x", "", "audio", 2, true);
  EXPECT_EQ((std::vector<int>{15, 21, 22}), report.Types());
  const StatsEvent remote = {{"calid", "sub"}, {"rmtid", "r1"}, {"mt", "video"}, {"enable", "1"}};
  EXPECT_EQ(remote, report.sent[2].keys);
  EXPECT_EQ("0", report.sent[1].keys.at("enable"));
}

}  // namespace
