/*
 * Checks the join, allocation and leave reports: which calls send, with which exact keys, and what
 * stays pending afterwards. Most tests drive a recording report under a fake clock, so every
 * expected duration is the sum of the steps advanced between a start call and its result. Two
 * leave tests use the full transport instead, because they are about queued reports and about
 * series that only real samples can fill. The signalling mode is a process-wide value, not part of
 * the rig.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/stats_impl/recording_stats_report.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

using kiv_test::RecordingStatsReport;
using webrtc::KivGlobalConfig;

// Members are built in the order declared, so the clock must stay above the report. Each test
// makes its own rig and starts without records or stored results.
struct JoinRig {
  void Advance(int64_t ms) { clock.AdvanceTimeMillis(ms); }
  kiv_test::StartedFakeClock clock;
  RecordingStatsReport report;  // built after the clock: its times are fake
};

TEST(StatsJoinReport, ASuccessfulAllocationIsReportedWithTheJoinOnceAndTheRecordGoes) {
  JoinRig rig;
  rig.report.MarkGslbStart();
  rig.Advance(120);
  rig.report.CollectGslbResult(0);
  // Success alone sends nothing. Its 120 ms wait in the report object for the join below.
  EXPECT_TRUE(rig.report.sent.empty());
  rig.report.CollectJoinStart("alice", "j1");
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());
  rig.Advance(1500);
  KivGlobalConfig::signal_mode_ = 1;
  rig.report.CollectJoinResult(0, "tid-1", "j1");
  ASSERT_EQ(std::vector<int>{0}, rig.report.Types());
  // The join time counts from CollectJoinStart, so the 120 ms of the allocation are not part of
  // the 1500.
  const StatsEvent expected = {{"rslt", "0"},     {"tid", "tid-1"},   {"joitm", "1500"},
                               {"gslbtm", "120"}, {"dnstm", ""},      {"avcftm", ""},
                               {"gslbrslt", "0"}, {"dnsrslt", "0"},   {"avcfrslt", "0"},
                               {"mode", "1"},     {"usrn", "alice"}};
  EXPECT_EQ(expected, rig.report.sent[0].keys);
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
  rig.report.CollectJoinResult(0, "tid-1", "j1");
  // The record went with the first result, so the repeat is silent.
  EXPECT_EQ(1u, rig.report.sent.size());
}

TEST(StatsJoinReport, AFailedAllocationSendsTheNineKeyReportTimedFromConstruction) {
  JoinRig rig;
  rig.Advance(300);  // no MarkGslbStart: measured from the report's construction
  rig.report.CollectGslbResult(5);
  ASSERT_EQ(std::vector<int>{0}, rig.report.Types());
  // No mode and no user name here: those come with a join record, and this failure happens before
  // one exists.
  const StatsEvent expected = {{"rslt", "-1"},   {"tid", ""},         {"joitm", ""},
                               {"gslbtm", "300"}, {"dnstm", ""},      {"avcftm", ""},
                               {"gslbrslt", "5"}, {"dnsrslt", "0"},   {"avcfrslt", "0"}};
  EXPECT_EQ(expected, rig.report.sent[0].keys);
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
  rig.report.EnableStatsTransport(false);
  rig.report.CollectGslbResult(5);
  // The failed allocation does ask the switch, so the count stays at one.
  EXPECT_EQ(1u, rig.report.sent.size());
}

TEST(StatsJoinReport, TheLatestResolutionAndFetchReachTheJoinReport) {
  JoinRig rig;
  // A negative duration is reported by its magnitude, so "250" is expected below.
  rig.report.RecordDnsResult(0x01030707, -250);
  rig.report.RecordAvConfResult(0, 42);
  rig.report.CollectGslbResult(7);
  EXPECT_EQ("250", rig.report.Last("dnstm"));
  EXPECT_EQ("16975623", rig.report.Last("dnsrslt"));
  EXPECT_EQ("42", rig.report.Last("avcftm"));
  EXPECT_EQ("0", rig.report.Last("avcfrslt"));
  rig.report.RecordDnsResult(0, INT64_MIN);  // no signed negation: its magnitude
  rig.report.CollectGslbResult(7);
  EXPECT_EQ("9223372036854775808", rig.report.Last("dnstm"));
  rig.report.RecordDnsResult(0, 12);
  // A null user name must come out as an empty usrn, not as a missing key.
  rig.report.CollectJoinStart(nullptr, "j2");
  rig.report.CollectJoinResult(3, "t", "j2");
  // The values recorded last win: 12 and 0 replace the earlier resolution, although that one was
  // already reported twice.
  EXPECT_EQ("12", rig.report.Last("dnstm"));
  EXPECT_EQ("0", rig.report.Last("dnsrslt"));
  EXPECT_EQ("3", rig.report.Last("rslt"));
  EXPECT_EQ("", rig.report.Last("usrn"));
}

TEST(StatsJoinReport, WithTheSwitchOffTheJoinRecordIsRemovedUnsent) {
  JoinRig rig;
  rig.report.CollectJoinStart("bob", "j1");
  rig.report.EnableStatsTransport(false);
  rig.report.CollectJoinResult(0, "t", "j1");
  EXPECT_TRUE(rig.report.sent.empty());
  // Removed even though nothing was sent. Otherwise a later join with this id would be taken for a
  // repeat.
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
  // A result of no join record, or of a record of another type, sends nothing.
  rig.report.EnableStatsTransport(true);
  // Leaves a record whose invoke id will match but whose type will not. The last check shows that
  // the join result did not remove it.
  rig.report.CollectUnpublishRequest("u1");
  rig.report.CollectJoinResult(0, "t", "u1");
  rig.report.CollectJoinResult(0, "t", "nobody");
  EXPECT_TRUE(rig.report.sent.empty());
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());
}

TEST(StatsJoinReport, TheSameJoinAgainRefreshesTheResultKeysAndTheClock) {
  JoinRig rig;
  rig.report.CollectJoinStart("carol", "j1");
  rig.Advance(500);
  rig.report.RecordDnsResult(0x01030707, 10);
  rig.report.CollectGslbResult(0);
  // The second start finds the record of the first, so the count stays at one and the clock
  // restarts at 500 ms.
  rig.report.CollectJoinStart("carol", "j1");  // WebSocket refused: again over HTTPS
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());
  rig.Advance(200);
  rig.report.CollectJoinResult(0, "t2", "j1");
  // 700 ms have passed since the first start, 200 since the second.
  EXPECT_EQ("200", rig.report.Last("joitm"));
  EXPECT_EQ("16975623", rig.report.Last("dnsrslt"));
  EXPECT_EQ("carol", rig.report.Last("usrn"));
}

TEST(StatsJoinReport, TheJoinCarriesTheSignallingModeOfTheMoment) {
  // The mode outlives the rig, so it is put back at the end for the tests that follow.
  const int saved = KivGlobalConfig::signal_mode_.load();
  for (int mode : {1, 22, 21}) {
    JoinRig rig;
    KivGlobalConfig::signal_mode_ = mode;
    rig.report.CollectJoinStart("dave", "j");
    rig.report.CollectJoinResult(0, "t", "j");
    EXPECT_EQ(std::to_string(mode), rig.report.Last("mode"));
  }
  KivGlobalConfig::signal_mode_ = saved;
}

TEST(StatsJoinReport, TheRetryInfoGoesWithTheSwitchOff) {
  JoinRig rig;
  rig.report.EnableStatsTransport(false);
  QuorixConnectInfo info;
  info.tid = "x";
  info.sendCount = 1;
  info.connectCount = 2;
  info.dnsMs = 3;
  info.connectMs = 4;
  info.sslMs = 5;
  // Negative on purpose: connection times go out as they are, without the magnitude step applied
  // to the DNS and fetch times.
  info.totalMs = -6;
  rig.report.CollectGslbRetryInfo(info);
  ASSERT_EQ(std::vector<int>{20}, rig.report.Types());
  const StatsEvent expected = {{"transretrynum", "1"}, {"taskretrynum", "2"}, {"ldnstc", "3"},
                               {"tcptc", "4"},         {"ssltc", "5"},        {"glsbconnecttc", "-6"}};
  EXPECT_EQ(expected, rig.report.sent[0].keys);
}

TEST(StatsLeaveReport, TheLeaveIsTimedFromItsStartThenBothSidesAreFlushed) {
  JoinRig rig;
  rig.report.EnableStatsTransport(false);  // the leave report does not ask the switch
  rig.report.MarkLeaveStart();
  rig.Advance(800);
  rig.report.CollectLeaveResult(0, "t1");
  // One shared timeline for sends and flushes, which is what lets the test see that the leave
  // report precedes both flushes.
  const std::vector<std::string> order = {"send 1", "flush 0:", "flush 1:"};
  EXPECT_EQ(order, rig.report.timeline);
  const StatsEvent expected = {{"rslt", "0"}, {"tid", "t1"}, {"lvtm", "800"}};
  EXPECT_EQ(expected, rig.report.sent[0].keys);
  // Empties the recording, so that anything in the timeline afterwards comes from the second
  // leave.
  rig.report.Reset();
  rig.report.CollectLeaveResult(0x01010302, "t2");
  EXPECT_TRUE(rig.report.timeline.empty());
}

TEST(StatsLeaveReport, ClearSamplesFoldsBothSidesAndDropsThePendingRecords) {
  JoinRig rig;
  rig.report.CollectJoinStart("erin", "j");
  // Three records of different operations, join, publish and unsubscribe, to show that the clear
  // does not pick by type.
  rig.report.CollectPublishRequest({true, false, false, false, false}, true, "p");
  rig.report.CollectUnsubscribeRequest("u");
  ASSERT_EQ(3u, rig.report.PendingRecordCountForTesting());
  rig.report.ClearSamples();
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
  const std::vector<std::string> order = {"flush 0:", "flush 1:"};
  EXPECT_EQ(order, rig.report.timeline);
  // The publish request was dropped by the clear, so its result has nothing to complete.
  rig.report.CollectPublishResult("c", 0, "t", "p");
  EXPECT_TRUE(rig.report.sent.empty());
}

TEST(StatsLeaveReport, ClearSamplesLeavesTheReportQueue) {
  kiv_test::TransportedStatsReport rig;
  // No credentials yet, so the report sits in the queue while the clear runs. It must still be
  // delivered once they arrive.
  rig.report.CollectLeaveResult(0, "t-queued");  // waits for the credentials
  rig.report.ClearSamples();
  rig.Credentials();
  ASSERT_EQ(1u, rig.manager.logs.size());
  EXPECT_EQ("10020", rig.Log(0)["evetid"]);
  EXPECT_NE(std::string::npos, rig.Log(0)["args"].find("tid=t-queued"));
}

// The leave's clean-up runs before its result: the samples of a partial
// series are reported by the clean-up, once per series, not dropped.
TEST(StatsLeaveReport, ALeaveAfterTwelveSamplesReportsEachPartialSeriesOnce) {
  kiv_test::TransportedStatsReport rig;
  rig.Credentials();
  StatsReport& report = rig.report;
  report.CollectPublishRequest({true, false, false, false, false}, true, "p");
  report.CollectPublishResult("pub", 0, "t", "p");
  report.CollectSubscribeRequest("r1", {true, false, false, false, false}, true, "s");
  report.CollectSubscribeResult("r1", "sub", 0, "t", "s");
  // Twelve deliveries per side leave every series partly filled, so the clean-up has something to
  // flush.
  for (int i = 0; i < 12; ++i) {
    report.OnLocalStats(kiv_test::AudioDelivery("pub", ""));
    report.OnRemoteStats(kiv_test::AudioDelivery("sub", "r1"));
  }
  // Publishing, subscribing and the samples may have logged reports already. This count lets the
  // test look only at what the leave adds.
  const size_t before = rig.manager.logs.size();
  report.MarkLeaveStart();
  // The order of a real leave: the clean-up comes first and the result after it. The other way
  // round, the result's own flush would report the series.
  report.ClearSamples();
  report.CollectLeaveResult(0, "t-leave");
  std::vector<std::string> series = rig.EventIds();
  series.erase(series.begin(), series.begin() + before);
  // The series may come in any order, so they are sorted for the comparison. The last entry is
  // left out because the leave report has to be the final one.
  std::sort(series.begin(), series.end() - 1);
  // The local audio and connection series and the remote audio series, then
  // the leave report (a remote call's connection series folds with its own
  // flush, at its unsubscribe); the leave's own flush finds nothing left.
  EXPECT_EQ((std::vector<std::string>{"10070", "10071", "10080", "10020"}), series);
}

}  // namespace
