#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/stats_impl/recording_stats_report.h"

namespace {

using kiv_test::RecordingStatsReport;

constexpr const char* kAudio = "quorix_audio";
constexpr const char* kLarge = "quorix_video_camera_large";
constexpr const char* kSmall = "quorix_video_camera_small";
constexpr const char* kScreen = "quorix_video_screen_share";
constexpr const char* kSuper = "quorix_video_camera_super";

struct StreamRig {
  void Advance(int64_t ms) { clock.AdvanceTimeMillis(ms); }
  kiv_test::StartedFakeClock clock;
  RecordingStatsReport report;
};

const StatsTrackSwitches kAudioAndLarge = {true, true, false, false, false};
const StatsTrackSwitches kAudioAndSmall = {true, false, true, false, false};

TEST(StatsPublishReports, APublishIsReportedThenReleasedByTheFirstPacketOfEachTrack) {
  StreamRig rig;
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  rig.report.SetAudioRecording(true);
  rig.report.CollectPublishRequest(kAudioAndLarge, true, "p1");
  rig.Advance(40);
  rig.report.CollectPublishResult("pub-call", 0, "tx", "p1");
  ASSERT_EQ(std::vector<int>{2}, rig.report.Types());
  const StatsEvent result = {{"isaudio", "1"}, {"isvl", "1"},  {"isvs", "0"},
                             {"isvss", "0"},   {"isvp", "0"},  {"rslt", "0"},
                             {"calid", "pub-call"}, {"tid", "tx"}, {"isarecording", "1"},
                             {"pubtm", "40"}};
  EXPECT_EQ(result, rig.report.sent[0].keys);
  rig.report.CollectFirstPacketSent(12, kAudio, "p1", "pub-call");
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());
  rig.report.CollectFirstPacketSent(30, kLarge, "p1", "pub-call");
  EXPECT_EQ((std::vector<int>{2, 3, 3}), rig.report.Types());
  const StatsEvent packet = {{"tckid", kLarge}, {"calid", "pub-call"}, {"fpst", "30"}};
  EXPECT_EQ(packet, rig.report.sent[2].keys);
  EXPECT_EQ(1, log.Count("release report, invoke id is p1, report type is 2"));
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
}

TEST(StatsPublishReports, EachTrackPublishedAloneIsReleasedByItsOwnFirstPacket) {
  const struct {
    const char* label;
    StatsTrackSwitches tracks;
  } cases[] = {{kAudio, {true, false, false, false, false}},
               {kLarge, {false, true, false, false, false}},
               {kSmall, {false, false, true, false, false}},
               {kScreen, {false, false, false, true, false}},
               {kSuper, {false, false, false, false, true}}};
  for (const auto& c : cases) {
    StreamRig rig;
    rig.report.CollectPublishRequest(c.tracks, true, "p");
    rig.report.CollectPublishResult("call", 0, "t", "p");
    // Every other track's first packet is reported but leaves the record waiting.
    for (const auto& other : cases) {
      if (other.label != c.label) rig.report.CollectFirstPacketSent(1, other.label, "p", "call");
    }
    EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting()) << c.label;
    rig.report.CollectFirstPacketSent(1, c.label, "p", "call");
    EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting()) << c.label;
    // Only a publish with audio says whether it records.
    EXPECT_EQ(c.label == std::string(kAudio), rig.report.sent[0].keys.count("isarecording") == 1)
        << c.label;
  }
}

TEST(StatsPublishReports, AFailedPublishIsReportedAndForgotten) {
  StreamRig rig;
  rig.report.CollectPublishRequest(kAudioAndLarge, true, "p");
  rig.report.CollectPublishResult("", 0x01030304, "", "p");
  EXPECT_EQ("16974596", rig.report.Last("rslt"));
  EXPECT_EQ("", rig.report.Last("calid"));
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
  rig.report.CollectFirstPacketSent(1, kAudio, "p", "");
  EXPECT_EQ(1u, rig.report.sent.size());
}

TEST(StatsPublishReports, ARepublishFlushesTheSendSeriesUnderTheOldFlags) {
  StreamRig rig;
  rig.report.CollectPublishRequest(kAudioAndLarge, true, "p");
  StatsTrackFlags at_flush;
  rig.report.on_flush = [&] { at_flush = rig.report.PublishedTrackFlagsForTesting(); };
  rig.report.CollectPublishRequest({false, false, false, true, false}, false, "r");
  ASSERT_EQ(std::vector<std::string>{"flush 0:"}, rig.report.timeline);
  EXPECT_TRUE(at_flush[kLarge]);
  EXPECT_FALSE(at_flush[kScreen]);
  EXPECT_TRUE(rig.report.PublishedTrackFlagsForTesting()[kScreen]);
  rig.Advance(25);
  rig.report.CollectPublishResult("call", 0, "t", "r");
  EXPECT_EQ(4, rig.report.sent.back().type);
  EXPECT_EQ("25", rig.report.Last("repubtm"));
  EXPECT_EQ("<absent>", rig.report.Last("pubtm"));
  EXPECT_EQ("<absent>", rig.report.Last("isarecording"));  // audio no longer published
  rig.report.CollectFirstPacketSent(3, kScreen, "r", "call");
  EXPECT_EQ(5, rig.report.sent.back().type);
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());  // the publish "p" still waits
}

TEST(StatsPublishReports, APacketOnNoKnownTrackDoesNothing) {
  StreamRig rig;
  rig.report.CollectPublishRequest(kAudioAndLarge, true, "p");
  rig.report.CollectFirstPacketSent(1, "quorix_video_camera", "p", "call");
  EXPECT_TRUE(rig.report.sent.empty());
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());
}

TEST(StatsPublishReports, UnpublishIsReportedThenTheSendSeriesAreFlushed) {
  StreamRig rig;
  rig.report.CollectUnpublishRequest("u");
  rig.report.CollectUnpublishRequest("u");
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());
  rig.Advance(70);
  rig.report.CollectUnpublishResult("call", 0, "t", "u");
  EXPECT_EQ((std::vector<std::string>{"send 6", "flush 0:"}), rig.report.timeline);
  const StatsEvent keys = {{"calid", "call"}, {"rslt", "0"}, {"tid", "t"}, {"unpubtm", "70"}};
  EXPECT_EQ(keys, rig.report.sent[0].keys);
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
  rig.report.CollectUnpublishResult("call", 0, "t", "u");  // no record: no flush either
  EXPECT_EQ(2u, rig.report.timeline.size());
}

TEST(StatsSubscribeReports, ASubscribeIsReleasedByItsAudioPacketAndItsVideoFrame) {
  StreamRig rig;
  rig.report.MarkGslbStart();
  rig.Advance(100);
  rig.report.CollectJoinResult(0, "", "no-join");  // the join-result time
  rig.Advance(200);
  rig.report.SetAudioPlaying(true);
  rig.report.CollectSubscribeRequest("r1", kAudioAndSmall, true, "s");
  rig.Advance(50);
  rig.report.CollectSubscribeResult("r1", "sub-call", 0, "t", "s");
  ASSERT_EQ(std::vector<int>{7}, rig.report.Types());
  const StatsEvent result = {{"rmtid", "r1"}, {"isaudio", "1"}, {"isvl", "0"}, {"isvs", "1"},
                             {"isvss", "0"},  {"isvp", "0"},    {"onjointofirstsub", "200"},
                             {"rslt", "0"},   {"calid", "sub-call"}, {"tid", "t"},
                             {"isaplaying", "1"}, {"subtm", "50"}};
  EXPECT_EQ(result, rig.report.sent[0].keys);
  rig.report.CollectFirstPacketReceived("r1", "sub-call", 9, kAudio, "s");
  rig.report.CollectFirstPacketReceived("r1", "sub-call", 11, kSmall, "s");
  EXPECT_EQ((std::vector<int>{7, 8, 8}), rig.report.Types());
  const StatsEvent packet = {{"calid", "sub-call"}, {"rmtid", "r1"}, {"tckid", kSmall},
                             {"fprt", "11"}};
  EXPECT_EQ(packet, rig.report.sent[2].keys);
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());
  rig.report.CollectFirstFrameReceived("r1", "sub-call", kAudio, "s");  // audio has no frame
  EXPECT_EQ(3u, rig.report.sent.size());
  rig.Advance(30);
  rig.report.CollectFirstFrameReceived("r1", "sub-call", kSmall, "s");
  EXPECT_EQ(9, rig.report.sent.back().type);
  const StatsEvent frame = {{"rmtid", "r1"}, {"calid", "sub-call"}, {"tckid", kSmall},
                            {"fvfrt", "80"}, {"onjointofirstsub", "380"}};
  EXPECT_EQ(frame, rig.report.sent.back().keys);
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
}

TEST(StatsSubscribeReports, TheJoinToFirstSubscribeTimingsGoOncePerLife) {
  StreamRig rig;
  const StatsTrackSwitches large = {false, true, false, false, false};
  for (const char* invoke : {"s1", "s2"}) {
    rig.report.CollectSubscribeRequest(std::string("r-") + invoke, large, true, invoke);
    rig.report.CollectSubscribeResult(std::string("r-") + invoke, "c", 0, "t", invoke);
    rig.report.CollectFirstFrameReceived(std::string("r-") + invoke, "c", kLarge, invoke);
  }
  ASSERT_EQ((std::vector<int>{7, 9, 7, 9}), rig.report.Types());
  EXPECT_EQ(1u, rig.report.sent[0].keys.count("onjointofirstsub"));
  EXPECT_EQ(1u, rig.report.sent[1].keys.count("onjointofirstsub"));
  EXPECT_EQ(0u, rig.report.sent[2].keys.count("onjointofirstsub"));
  EXPECT_EQ(0u, rig.report.sent[3].keys.count("onjointofirstsub"));
  EXPECT_EQ("<absent>", rig.report.Last("isaplaying"));  // no audio subscribed
}

TEST(StatsSubscribeReports, AResubscribeFlushesAKnownRemoteCallUnderItsOldFlags) {
  StreamRig rig;
  rig.report.CollectSubscribeRequest("r1", kAudioAndSmall, true, "s");
  bool small_at_flush = false;
  rig.report.on_flush = [&] {
    small_at_flush = rig.report.RemoteTrackFlagsForTesting()[0].flags.at(kSmall);
  };
  rig.report.CollectSubscribeRequest("r1", kAudioAndLarge, false, "rs");
  EXPECT_EQ(std::vector<std::string>{"flush 1:r1"}, rig.report.timeline);
  EXPECT_TRUE(small_at_flush);
  const std::vector<StatsRemoteTracks> entries = rig.report.RemoteTrackFlagsForTesting();
  ASSERT_EQ(1u, entries.size());
  EXPECT_TRUE(entries[0].flags.at(kLarge));
  EXPECT_FALSE(entries[0].flags.at(kSmall));
  rig.report.CollectSubscribeResult("r1", "c", 0, "t", "rs");
  EXPECT_EQ(10, rig.report.sent.back().type);
  EXPECT_EQ("0", rig.report.Last("resubtm"));  // no time passed
  rig.report.CollectFirstPacketReceived("r1", "c", 1, kAudio, "rs");
  rig.report.CollectFirstFrameReceived("r1", "c", kLarge, "rs");
  EXPECT_EQ((std::vector<int>{10, 11, 12}), rig.report.Types());
  // An unknown remote call gets its entry and nothing is flushed.
  rig.report.CollectSubscribeRequest("r2", kAudioAndLarge, false, "rs2");
  EXPECT_EQ(1u, rig.report.timeline.size() - rig.report.sent.size());
  EXPECT_EQ(2u, rig.report.RemoteTrackFlagsForTesting().size());
}

TEST(StatsSubscribeReports, UnsubscribeIsReportedThenFlushedUnlessItNeverStarted) {
  StreamRig rig;
  rig.report.CollectUnsubscribeRequest("u");
  rig.Advance(15);
  rig.report.CollectUnsubscribeResult("c", "r1", 0, "t", "u");
  EXPECT_EQ((std::vector<std::string>{"send 13", "flush 1:r1"}), rig.report.timeline);
  const StatsEvent keys = {{"calid", "c"}, {"rmtid", "r1"}, {"rslt", "0"}, {"tid", "t"},
                           {"unsubtm", "15"}};
  EXPECT_EQ(keys, rig.report.sent[0].keys);
  rig.report.CollectUnsubscribeRequest("u2");
  rig.report.CollectUnsubscribeResult("", "r1", 0x01030403, "", "u2");
  EXPECT_EQ(2u, rig.report.timeline.size());
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
}

TEST(StatsStreamReports, WithTheSwitchOffNothingIsSentAndTheRecordsStillGo) {
  StreamRig rig;
  rig.report.EnableStatsTransport(false);
  rig.report.CollectPublishRequest(kAudioAndLarge, true, "p");
  rig.report.CollectPublishResult("c", 0, "t", "p");
  rig.report.CollectFirstPacketSent(1, kAudio, "p", "c");
  rig.report.CollectFirstPacketSent(1, kLarge, "p", "c");
  rig.report.CollectSubscribeRequest("r", kAudioAndSmall, true, "s");
  rig.report.CollectSubscribeResult("r", "c2", 5, "t", "s");
  EXPECT_TRUE(rig.report.sent.empty());
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
}

TEST(StatsStreamReports, ASecondRequestUnderOneInvokeIdKeepsItsStartAndType) {
  StreamRig rig;
  rig.report.CollectPublishRequest(kAudioAndLarge, true, "p");
  rig.report.CollectFirstPacketSent(1, kAudio, "p", "c");  // audio done...
  rig.Advance(100);
  rig.report.CollectPublishRequest(kAudioAndLarge, false, "p");  // ...and awaited again
  rig.Advance(50);
  rig.report.CollectPublishResult("c", 0, "t", "p");
  EXPECT_EQ(2, rig.report.sent.back().type);
  EXPECT_EQ("150", rig.report.Last("pubtm"));
  rig.report.CollectFirstPacketSent(1, kLarge, "p", "c");
  EXPECT_EQ(1u, rig.report.PendingRecordCountForTesting());
  rig.report.CollectFirstPacketSent(1, kAudio, "p", "c");
  EXPECT_EQ(0u, rig.report.PendingRecordCountForTesting());
}

}  // namespace
