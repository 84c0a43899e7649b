/*
 * Feeds the cache small literal maps and reads the results back through takes, key lists and
 * dumps. Many checks take the same key twice, because the first take changes what the second one
 * sees. Each test starts with its own cache, as entries and the audio loss counter carry over from
 * one update to the next. The audio loss table keeps a single cache through all its rows, since it
 * follows that running counter.
 */
#include "ua/api/stats_impl/stats_cache.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

using Report = StatsCache::Report;

// No update comes between the two takes, so the second shows what the first left behind: the same
// call id and label with zero figures.
TEST(StatsCache, ATakeHandsTheFiguresOutAndLeavesZeros) {
  StatsCache cache;
  cache.UpdateLocalVideo("c1_quorix_video_camera_large",
                         {{"ReportStatsType", "quorix_video_camera_large"},
                          {"VideoSendBitrate", "500000"},
                          {"VideoSendFps", "15"},
                          {"VideoInputFps", "30"}});
  LocalVideoState first = cache.GetLocalVideo("c1_quorix_video_camera_large");
  EXPECT_EQ("c1", first.call_id);
  EXPECT_EQ("quorix_video_camera_large", first.track_label);
  EXPECT_EQ(500000u, first.sent_bitrate);
  EXPECT_EQ(15u, first.sent_fps);
  EXPECT_EQ(30u, first.encode_fps);
  const LocalVideoState second = cache.GetLocalVideo("c1_quorix_video_camera_large");
  EXPECT_EQ("c1", second.call_id);
  EXPECT_EQ("quorix_video_camera_large", second.track_label);
  // The figures are unsigned and small here, so the sum is 0 only if each of them is.
  EXPECT_EQ(0u, second.sent_bitrate + second.sent_fps + second.encode_fps);
  // An unknown key, and a key without "_": its call id is the whole key.
  EXPECT_EQ("", cache.GetLocalVideo("nothing").call_id);
  // An empty map still makes an entry; only its call id, cut from the key, is filled.
  cache.UpdateLocalVideo("plain", {});
  EXPECT_EQ("plain", cache.GetLocalVideo("plain").call_id);
  // Both keys are still listed after their takes, and the lookup of "nothing" has added none.
  EXPECT_EQ((std::vector<std::string>{"c1_quorix_video_camera_large", "plain"}),
            cache.LocalVideoKeys());
}

TEST(StatsCache, RemoteVideoKeepsItsReceivedRatesAndCountsLowRenderRatesAsFreezes) {
  struct Case {
    const char* track;
    const char* output_fps;
    uint32_t frozen;
  };
  // The camera rows 1 and 3 lie in the range of 1 to 4 frames and count as themselves; 5 lies
  // above it and 0 below. The screen row has the same 3 frames as the first row but counts 0, so
  // only the label makes the difference.
  const Case cases[] = {{"quorix_video_camera_large", "3", 3}, {"quorix_video_camera_large", "5", 0},
                        {"quorix_video_camera_large", "0", 0}, {"quorix_video_camera_large", "1", 1},
                        {"quorix_video_screen_share", "3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.track) + " " + c.output_fps);
    StatsCache cache;
    const std::string key = std::string("r1_") + c.track;
    cache.UpdateRemoteVideo(key, {{"ReportStatsType", c.track},
                                  {"VideoReceiveWidth", "640"},
                                  {"VideoReceiveHeight", "480"},
                                  {"VideoDecodedFps", "14"},
                                  {"VideoOutputFps", c.output_fps},
                                  {"VideoReceiveFps", "15"},
                                  {"VideoRecvBitrate", "400000"}});
    const RemoteVideoStats first = cache.GetRemoteVideo(key);
    EXPECT_EQ(640u, first.width);
    EXPECT_EQ(c.frozen, first.frozen_times);
    const RemoteVideoStats second = cache.GetRemoteVideo(key);
    EXPECT_EQ(0u, second.width + second.height + second.decode_fps + second.render_fps +
                      second.frozen_times);
    // These two figures survive the take, unlike the five summed above.
    EXPECT_EQ(15u, second.rcvd_fps);
    EXPECT_EQ(400000u, second.rcvd_bitrate);
  }
}

TEST(StatsCache, RemoteAudioLossCountsLossyUpdatesOverEveryStream) {
  struct Case {
    const char* received;  // "AudioPacketLossRate", null: absent
    uint32_t loss;
    bool counts;
  };
  // The loss is 100 less the received share. 96 gives exactly 4, the smallest loss that counts,
  // while 98 gives 2 and does not. "" and "abc" both read 0 and so lose 100; 120 wraps to a huge
  // unsigned loss, which counts as well. The order of the rows matters only for the running total,
  // which stands at 4 after the last one.
  const Case cases[] = {{"98", 2, false}, {"96", 4, true}, {"120", static_cast<uint32_t>(-20), true},
                        {"", 100, true}, {nullptr, 0, false}, {"abc", 100, true},
                        {"100", 0, false}};
  StatsCache cache;
  // Follows the cache's own loss counter step by step.
  uint32_t counter = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received ? c.received : "absent");
    Report report = {{"ReportStatsType", "quorix_audio"}};
    // A null row leaves the field out of the map, which is not the same as an empty text: the loss
    // is then 0, not 100.
    if (c.received) report["AudioPacketLossRate"] = c.received;
    cache.UpdateRemoteAudio("r1_quorix_audio", report);
    if (c.counts) ++counter;
    const RemoteAudioStats taken = cache.GetRemoteAudio("r1_quorix_audio");
    EXPECT_EQ(c.loss, taken.audio_loss_rate);
    // Checked on rows that do not count too: "98" comes first and shows 0, while "100" comes last
    // and still shows 4000.
    EXPECT_EQ(counter * 1000, taken.total_frozen_times);
  }
  // A second stream raises the same counter; a label without "quorix_audio"
  // counts nothing and shows none.
  cache.UpdateRemoteAudio("r2_quorix_audio", {{"ReportStatsType", "quorix_audio"}, {"AudioPacketLossRate", "50"}});
  // The stream "r2" has had one lossy update but shows 5000, four of the five being from "r1".
  EXPECT_EQ((counter + 1) * 1000, cache.GetRemoteAudio("r2_quorix_audio").total_frozen_times);
  // A loss of 50 would count under an audio label.
  cache.UpdateRemoteAudio("r3_other", {{"ReportStatsType", "other"}, {"AudioPacketLossRate", "50"}});
  EXPECT_EQ(0u, cache.GetRemoteAudio("r3_other").total_frozen_times);
  // Clearing the maps keeps the counter.
  cache.Clear();
  EXPECT_TRUE(cache.RemoteAudioKeys().empty());
  cache.UpdateRemoteAudio("r1_quorix_audio", {{"ReportStatsType", "quorix_audio"}, {"AudioPacketLossRate", "0"}});
  // A received share of 0 is a loss of 100, so this update counts as well. Together with the one
  // of "r2" it makes 6000, which a counter reset by Clear() could not reach.
  EXPECT_EQ((counter + 2) * 1000, cache.GetRemoteAudio("r1_quorix_audio").total_frozen_times);
}

TEST(StatsCache, RemoteAudioBitrateInKbitsAndQualityMinusOneWhenEmpty) {
  StatsCache cache;
  cache.UpdateRemoteAudio("r1_quorix_audio", {{"ReportStatsType", "quorix_audio"},
                                              {"AudioReceiveBitrate", "64999"},
                                              {"AudioReceiveQuality", ""}});
  RemoteAudioStats taken = cache.GetRemoteAudio("r1_quorix_audio");
  // 64999 / 1000 is cut to 64, not rounded to 65.
  EXPECT_EQ(64u, taken.rcvd_bitrate);
  // -1 seen as an unsigned 32-bit number.
  EXPECT_EQ(4294967295u, taken.quality);
  EXPECT_EQ(0u, taken.network_transport_delay);
  // The loss and the frozen total are 0 because the map has no "AudioPacketLossRate".
  EXPECT_EQ("RemoteAudioStats: quality 4294967295, network_transport_delay 0, audio_loss_rate 0, "
            "rcvd_bitrate 64, total_frozen_times 0",
            DumpStats(taken));
  // Texts that are no number read 0; beyond 64 bits they saturate, then
  // keep their low 32 bits.
  cache.UpdateRemoteAudio("r1_quorix_audio", {{"ReportStatsType", "quorix_audio"},
                                              {"AudioReceiveBitrate", "99999999999999999999999"},
                                              {"AudioReceiveQuality", "x7"}});
  taken = cache.GetRemoteAudio("r1_quorix_audio");
  // The new record has replaced the old one, so nothing of the earlier 4294967295 is left.
  EXPECT_EQ(0u, taken.quality);
  // The saturated value is divided first and cut to 32 bits after; the other order would give a
  // different number.
  EXPECT_EQ(static_cast<uint32_t>(INT64_MAX / 1000), taken.rcvd_bitrate);
  // After a take every figure is 0.
  taken = cache.GetRemoteAudio("r1_quorix_audio");
  EXPECT_EQ(0u, taken.quality + taken.rcvd_bitrate + taken.audio_loss_rate +
                    taken.total_frozen_times);
  EXPECT_EQ("r1", taken.call_id);
}

TEST(StatsCache, RemovingACallIdRemovesEveryKeyHoldingIt) {
  StatsCache cache;
  // The call id stands at the start of the first key, inside the second and not at all in the
  // third. Empty maps are enough, since removal looks only at keys.
  for (const char* key : {"abc_quorix_audio", "xabcx_quorix_audio", "other_quorix_audio"}) {
    cache.UpdateRemoteAudio(key, {});
    cache.UpdateRemoteVideo(key, {});
  }
  cache.RemoveRemoteAudio("abc");
  EXPECT_EQ((std::vector<std::string>{"other_quorix_audio"}), cache.RemoteAudioKeys());
  // Removing audio entries leaves the video entries under the same keys alone.
  EXPECT_EQ(3u, cache.RemoteVideoKeys().size());
  // An empty call id is found in every key, so this empties the map.
  cache.RemoveRemoteVideo("");
  EXPECT_TRUE(cache.RemoteVideoKeys().empty());
}

TEST(StatsCache, TheDumpsNameTheirFigures) {
  KivRtcStats call;
  call.sent_kbitrate = -1;
  call.rcvd_kbitrate = 2;
  call.sent_bytes = 3;
  call.rcvd_bytes = 4;
  // This value and the call duration below must not show up in the text; the dump leaves both
  // fields out.
  call.reserved5 = 99;
  call.video_rcvd_bytes = 6;
  call.video_rcvd_kbitrate = 8;
  call.video_sent_bytes = 10;
  call.video_sent_kbitrate = 12;
  call.call_duration = 16;
  EXPECT_EQ("KivRtcStats: sent_kbitrate -1, rcvd_kbitrate 2, sent_bytes 3, rcvd_bytes 4, "
            "video_rcvd_bytes 6, video_rcvd_kbitrate 8, video_sent_bytes 10, "
            "video_sent_kbitrate 12",
            DumpStats(call));
  // The braces fill the fields in the order they are declared, so a new order in the record would
  // change which number lands under which name.
  EXPECT_EQ("LocalVideoState: sent_bitrate 1, sent_fps 2, encode_fps 3, track label t, call id c",
            DumpStats(LocalVideoState{"c", "t", 1, 2, 3}));
  // The numbers 5 and 6 are missing from the text: they fill the received frame rate and bitrate,
  // which this dump does not print.
  EXPECT_EQ("RemoteVideoStats: width 1, height 2, decode_fps 3, render_fps 4, frozen_times 7, "
            "track label t, call id c",
            DumpStats(RemoteVideoStats{"c", "t", 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
