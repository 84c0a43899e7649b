/*
 * Feeds hand-built entries through the collector and checks both of its outputs, the returned maps
 * and the sets given to the observer. Small builders make the entries with mostly fixed values, so
 * an expected text can be read straight from them. A recording observer stores what it was handed,
 * which lets a test compare one delivery with the next. The cases cover the sample layout, the
 * send and receive sides, which entries are passed over, and input that yields nothing.
 */
#include "ua/api/stats_impl/legacy_stats_collector.h"

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/modules/collected_stats_report.h"

namespace {

using Values = std::map<std::string, std::string>;

// The default time has a fraction on purpose of the checks below: it must come out as
// 1700000000123, cut and not rounded up to 124.
CollectedStatsReport Entry(const std::string& type, const std::string& id, const Values& values,
                           double time = 1700000000123.9) {
  CollectedStatsReport entry;
  entry.type = type;
  entry.id = id;
  entry.values = values;
  entry.timestamp = time;
  return entry;
}

CollectedStatsReport Bwe(const std::string& send_bandwidth) {
  return Entry("VideoBwe", "bweforvideo",
               {{"googAvailableSendBandwidth", send_bandwidth}, {"TwccLossRate", "3"},
                {"TwccRtt", "41"}});
}

// Null leaves "googActiveConnection" out altogether, which is a different case from the text
// "false". "googRtt" has no key in the connection map, so it can be seen only in the sample.
CollectedStatsReport Pair(const char* active) {
  Values values = {{"bytesSentSecond", "1000"}, {"bytesReceivedSecond", "900"},
                   {"bytesSent", "50000"}, {"bytesReceived", "45000"}, {"googRtt", "12"}};
  if (active) values["googActiveConnection"] = active;
  return Entry("googCandidatePair", "Conn-audio-1-0", values);
}

// The id holds both "ssrc" and "send", and "audioInputLevel" marks the entry as audio.
// "googCodecName" is an extra value that must not show up in the map.
CollectedStatsReport AudioSend() {
  return Entry("ssrc", "ssrc_111_send",
               {{"googTrackId", "quorix_audio"}, {"ssrc", "111"}, {"googBitrateSent", "32000"},
                {"audioInputLevel", "900"}, {"googCodecName", "opus"}});
}

// Two tracks made here share one id, so only "googTrackId" tells them apart when samples are
// merged. No input width is given, which leaves a field empty for the test to look at.
CollectedStatsReport VideoSend(const std::string& track, const std::string& fps) {
  return Entry("ssrc", "ssrc_222_send",
               {{"googTrackId", track}, {"ssrc", track.size() > 20 ? "222" : "333"},
                {"googFrameRateSent", fps}, {"googFrameWidthSent", "640"},
                {"googFrameHeightSent", "480"}, {"qpAverage", "30"}});
}

// "audioOutputLevel" is the mark of received audio, and "recv" in the id puts the entry on the
// receiving side.
CollectedStatsReport AudioReceive(const std::string& base_rate = "98") {
  return Entry("ssrc", "ssrc_444_recv",
               {{"googTrackId", "quorix_audio"}, {"ssrc", "444"}, {"audioOutputLevel", "700"},
                {"googBitrateReceived", "31000"}, {"googBaseRate", base_rate},
                {"AudioReceiveQuality", "4"}});
}

// "googFrameWidthReceived" has to stay, as without it the entry would have neither mark and be
// dropped.
CollectedStatsReport VideoReceive(const std::string& base_rate) {
  return Entry("ssrc", "ssrc_555_recv",
               {{"googTrackId", "quorix_video_camera_large"}, {"ssrc", "555"},
                {"googFrameWidthReceived", "640"}, {"googBaseRate", base_rate}});
}

// Keeps a deep copy of every set handed over.
struct RecordingObserver : StatsSampleObserver {
  // Samples are held by value where the set has pointers. Had the pointers been copied, the next
  // Convert would change what an earlier record shows.
  struct Handed {
    bool local;
    std::string call_id, remote_call_id;
    StatsSample bandwidth, connection;
    std::vector<StatsSample> video, audio;
  };
  void OnLocalStats(const StatsSampleSet& set) override { Keep(true, set); }
  void OnRemoteStats(const StatsSampleSet& set) override { Keep(false, set); }
  // The flag records which of the two callbacks ran. The pointers are dereferenced untested, which
  // relies on the collector filling them when it makes a set.
  void Keep(bool local, const StatsSampleSet& set) {
    sets.push_back({local, set.call_id, set.remote_call_id, *set.bandwidth, *set.connection,
                    *set.video, *set.audio});
  }
  std::vector<Handed> sets;
};

// For checks where the presence of a key matters and its value does not.
std::set<std::string> Keys(const std::map<std::string, std::string>& map) {
  std::set<std::string> keys;
  for (const auto& entry : map) keys.insert(entry.first);
  return keys;
}

std::string Field(const StatsSample& sample, SampleKind kind, const char* name) {
  return sample.fields[SampleFieldIndex(kind, name)];
}

TEST(LegacyStatsSamples, EachKindHoldsItsFieldsInOrderTheTrackAndTheTimeFirst) {
  // Fixed counts make a field that is added or dropped show up here at once.
  EXPECT_EQ(9u, SampleFieldNames(SampleKind::kBandwidth).size());
  EXPECT_EQ(9u, SampleFieldNames(SampleKind::kConnection).size());
  EXPECT_EQ(15u, SampleFieldNames(SampleKind::kAudioSend).size());
  EXPECT_EQ(28u, SampleFieldNames(SampleKind::kVideoSend).size());
  EXPECT_EQ(41u, SampleFieldNames(SampleKind::kAudioReceive).size());
  EXPECT_EQ(40u, SampleFieldNames(SampleKind::kVideoReceive).size());
  for (SampleKind kind : {SampleKind::kAudioSend, SampleKind::kVideoSend,
                          SampleKind::kAudioReceive, SampleKind::kVideoReceive}) {
    EXPECT_EQ(0, SampleFieldIndex(kind, "googTrackId"));
    EXPECT_EQ(1, SampleFieldIndex(kind, "ssrc"));
    // The third slot has a null name, so code that walks the names of these kinds must allow for
    // null.
    EXPECT_EQ(nullptr, SampleFieldNames(kind)[2]);
  }
  // The time truncates; what is no time counts 0.
  for (const auto& [time, expected] : std::vector<std::pair<double, uint64_t>>{
           {1700000000123.9, 1700000000123u}, {0.5, 0}, {-3, 0}, {1e300, UINT64_MAX}}) {
    // In C++ a cast of -3 or 1e300 to uint64_t is undefined, so the conversion has to handle both
    // ends itself: below zero gives 0, and too large gives UINT64_MAX.
    EXPECT_EQ(expected, SampleFromEntry(SampleKind::kBandwidth, Entry("VideoBwe", "", {}, time)).time);
  }
}

TEST(LegacyStatsCollector, APublishDeliveryGivesConnectionAudioLargeSmallAndOneLocalSet) {
  RecordingObserver observer;
  LegacyStatsCollector collector(&observer);
  const CollectedStats maps = collector.Convert(
      "c1", "",
      {Bwe("800000"), Pair("true"), AudioSend(), VideoSend("quorix_video_camera_large", "15"),
       VideoSend("quorix_video_camera_small", "7"), AudioReceive()});
  // Six entries give four maps: the bandwidth and pair entries share the connection map, the sent
  // audio and two video tracks get one each, and the received audio is passed over on this side.
  ASSERT_EQ(4u, maps.size());
  EXPECT_EQ((std::map<std::string, std::string>{{"ReportStatsType", "quorix_connection"},
                                                {"AvailableSendBandwidth", "800000"},
                                                {"TwccLosstRate", "3"},
                                                {"TwccRtt", "41"},
                                                {"SentBytesPerSecond", "1000"},
                                                {"RcvdBytesPerSecond", "900"},
                                                {"SentBytes", "50000"},
                                                {"RcvdBytes", "45000"}}),
            maps[0]);
  EXPECT_EQ((std::map<std::string, std::string>{{"ReportStatsType", "quorix_audio"},
                                                {"AudioSendSSRC", "111"},
                                                {"AudioSendBitrate", "32000"},
                                                {"AudioInputLevel", "900"}}),
            maps[1]);
  // The videos come in the order of their entries, after the audio map.
  EXPECT_EQ("quorix_video_camera_large", maps[2].at("ReportStatsType"));
  EXPECT_EQ("quorix_video_camera_small", maps[3].at("ReportStatsType"));
  // Every key of the kind, empty where the entry had no value.
  EXPECT_EQ((std::set<std::string>{"ReportStatsType", "VideoSendSSRC", "VideoInputWidth",
                                   "VideoInputHeight", "VideoSendWidth", "VideoSendHeight",
                                   "VideoInputFps", "VideoSendFps", "VideoSendBitrate",
                                   "AverageQP"}),
            Keys(maps[2]));
  // The key is there although the builder gave no such value; at() would throw if it were missing.
  EXPECT_EQ("", maps[2].at("VideoInputWidth"));
  EXPECT_EQ("15", maps[2].at("VideoSendFps"));

  ASSERT_EQ(1u, observer.sets.size());
  // This reference is used only before the next Convert, whose callback appends to the vector and
  // may move its elements.
  const RecordingObserver::Handed& set = observer.sets[0];
  EXPECT_TRUE(set.local);
  EXPECT_EQ("c1", set.call_id);
  EXPECT_EQ("", set.remote_call_id);
  ASSERT_EQ(1u, set.audio.size());
  ASSERT_EQ(2u, set.video.size());
  EXPECT_EQ("quorix_video_camera_large", set.video[0].track());
  EXPECT_EQ(1700000000123u, set.bandwidth.time);
  // The sample carries more than the connection map does, so the observer can see "googRtt" while
  // the caller's map has no key for it.
  EXPECT_EQ("12", Field(set.connection, SampleKind::kConnection, "googRtt"));

  // The next delivery lacks the small track: the large one is updated in
  // place, the small one's earlier sample stays; the maps are this delivery's.
  const CollectedStats second =
      collector.Convert("c1", "", {Bwe("700000"), VideoSend("quorix_video_camera_large", "30")});
  // The connection and the large track; the kept small track adds no map.
  ASSERT_EQ(2u, second.size());
  EXPECT_EQ("", second[0].at("SentBytes"));  // no active pair this time
  ASSERT_EQ(2u, observer.sets.size());
  const RecordingObserver::Handed& kept = observer.sets[1];
  ASSERT_EQ(2u, kept.video.size());
  EXPECT_EQ("30", Field(kept.video[0], SampleKind::kVideoSend, "googFrameRateSent"));
  EXPECT_EQ("quorix_video_camera_small", kept.video[1].track());
  EXPECT_EQ("7", Field(kept.video[1], SampleKind::kVideoSend, "googFrameRateSent"));
  // The audio sample also outlives a delivery that had no audio entry.
  EXPECT_EQ(1u, kept.audio.size());
  // Unlike a track, the connection is replaced by an empty sample when no pair is active, hence
  // time 0 and no text.
  EXPECT_EQ(0u, kept.connection.time);
  EXPECT_EQ("", Field(kept.connection, SampleKind::kConnection, "googRtt"));
}

TEST(LegacyStatsCollector, OnlyTheActivePairAndTheSidesOwnTracksCount) {
  struct Case {
    const char* name;
    std::vector<CollectedStatsReport> entries;
    const char* remote;
    size_t maps;
    std::string sent_bytes;
  };
  // Starting from a valid entry and changing one thing makes that change the only possible cause
  // of a skip.
  CollectedStatsReport empty_track = AudioSend();
  empty_track.values["googTrackId"] = "";
  CollectedStatsReport no_track = AudioSend();
  no_track.values.erase("googTrackId");
  CollectedStatsReport other_ssrc = AudioSend();
  // The type is still "ssrc" and the id still holds "send"; only the "ssrc" part of the id is
  // gone, and that is enough to skip it.
  other_ssrc.id = "track_111_send";
  // The map count includes the connection map, so 1 means no track was taken. An empty last text
  // means no pair was accepted.
  const Case cases[] = {
      {"inactive pair", {Pair("false"), AudioSend()}, "", 2, ""},
      {"pair without the flag", {Pair(nullptr)}, "", 1, ""},
      {"active pair", {Pair("true")}, "", 1, "50000"},
      {"empty track id skipped", {empty_track}, "", 1, ""},
      {"absent track id taken", {no_track}, "", 2, ""},
      {"an id without ssrc", {other_ssrc}, "", 1, ""},
      {"publish ignores recv", {AudioReceive(), VideoReceive("99")}, "", 1, ""},
      {"subscribe ignores send", {AudioSend(), VideoSend("quorix_video_camera_large", "1")},
       "r1", 1, ""},
      {"subscribe takes recv", {AudioReceive(), VideoReceive("99"), Pair("true")}, "r1", 3,
       "50000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new collector for each case, so no stored set carries over from the one before.
    LegacyStatsCollector collector;
    const CollectedStats maps = collector.Convert("c1", c.remote, c.entries);
    // This has to stop the test on a mismatch, since the next lines index maps[0].
    ASSERT_EQ(c.maps, maps.size());
    EXPECT_EQ(c.sent_bytes, maps[0].at("SentBytes"));
    // Both sides of the comparison are true when publishing and false when subscribing: the keys
    // must exist in the first case and be absent in the second.
    EXPECT_EQ(c.remote[0] == '\0', maps[0].count("TwccLosstRate") == 1);
    EXPECT_EQ(c.remote[0] == '\0', maps[0].count("TwccRtt") == 1);
  }
}

TEST(LegacyStatsCollector, ReceiveMapsCarryTheirKeysAndTheVideoLossFromTheBaseRate) {
  RecordingObserver observer;
  LegacyStatsCollector collector(&observer);
  const CollectedStats maps =
      collector.Convert("c2", "r1", {AudioReceive("98"), VideoReceive("97")});
  // No pair or bandwidth entry was given, yet the connection map is still counted: 1 + 1 audio + 1
  // video.
  ASSERT_EQ(3u, maps.size());
  EXPECT_EQ((std::map<std::string, std::string>{{"ReportStatsType", "quorix_audio"},
                                                {"AudioReceiveSSRC", "444"},
                                                {"AudioReceiveBitrate", "31000"},
                                                {"AudioOutputLevel", "700"},
                                                {"AudioPacketLossRate", "98"},
                                                {"AudioReceiveQuality", "4"}}),
            maps[1]);
  EXPECT_EQ((std::set<std::string>{"ReportStatsType", "VideoReceiveSSRC", "VideoReceiveWidth",
                                   "VideoReceiveHeight", "VideoReceiveFps", "VideoDecodedFps",
                                   "VideoOutputFps", "VideoRecvBitrate", "VideoPacketLossRate"}),
            Keys(maps[2]));
  // The base rate "97" is read as received, so 100 - 97 = 3.
  EXPECT_EQ("3", maps[2].at("VideoPacketLossRate"));
  ASSERT_EQ(1u, observer.sets.size());
  EXPECT_FALSE(observer.sets[0].local);
  EXPECT_EQ("r1", observer.sets[0].remote_call_id);
  // A second delivery of the same stream reaches the same set.
  collector.Convert("c2", "r1", {VideoReceive("50")});
  // The set still has one audio and one video sample. A sum of 3 would mean the second video had
  // been added instead of replacing the first.
  EXPECT_EQ(2u, observer.sets[1].audio.size() + observer.sets[1].video.size());
  for (const auto& [base_rate, loss] : std::vector<std::pair<std::string, std::string>>{
           {"97", "3"}, {"", "0"}, {"120", "0"}, {"-3", "0"}, {"abc", "100"}, {" 40x", "60"},
           {"100", "0"}, {"0", "100"}}) {
    // "abc" has no leading number and is read as 0, so the loss is 100. In " 40x" the space is
    // skipped and reading stops at the x, giving 40 and a loss of 60. The empty text is treated
    // apart from "abc" and gives 0.
    EXPECT_EQ(loss, LegacyStatsCollector::VideoLossText(base_rate)) << base_rate;
  }
}

TEST(LegacyStatsCollector, AnEmptyCallIdOrListConvertsNothing) {
  RecordingObserver observer;
  LegacyStatsCollector collector(&observer);
  // Only one argument is empty in each of these two calls, which shows that either is enough to
  // end the conversion.
  EXPECT_TRUE(collector.Convert("", "", {Bwe("1")}).empty());
  EXPECT_TRUE(collector.Convert("c1", "", {}).empty());
  // The early return comes before the observer is told, so not even an empty set is recorded.
  EXPECT_TRUE(observer.sets.empty());
  // Without a report object the maps still come.
  LegacyStatsCollector alone;
  // The single map is the connection one, as a bandwidth entry makes no map of its own.
  EXPECT_EQ(1u, alone.Convert("c1", "", {Bwe("1")}).size());
}

}  // namespace
