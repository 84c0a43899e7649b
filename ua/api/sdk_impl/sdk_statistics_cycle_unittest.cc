#include <map>
#include <mutex>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/sdk_monitor_test_fixture.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/provider/modules/audio_device_monitor.h"
#include "ua/provider/modules/collected_stats_report.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "ua/provider/modules/participant_records.h"

namespace {

using sdk_test::kPublishCallId;
using sdk_test::kRemoteCallId;
using sdk_test::kSubscribeCallId;
using Report = std::map<std::string, std::string>;

// The statistics stack as a script: the converter answers each call id with
// the maps set for it, the cache keeps the maps it is given, the report
// object records what it is told.
struct StatsScript {
  std::mutex mutex;
  std::map<std::string, CollectedStats> converted;
  std::vector<std::string> conversions;
  std::map<std::string, Report> local_video, remote_video, remote_audio;
  std::vector<std::string> ice_states;
  std::vector<std::string> device_errors;

  std::vector<std::string> Ice() {
    std::lock_guard<std::mutex> hold(mutex);
    return ice_states;
  }
};

StatsScript* current_stats = nullptr;

std::vector<std::string> KeysOf(const std::map<std::string, Report>& maps) {
  std::vector<std::string> keys;
  for (const auto& entry : maps) keys.push_back(entry.first);
  return keys;
}

// Call id and track label of a cache key (call ids here hold no "_").
std::pair<std::string, std::string> SplitKey(const std::string& key) {
  const size_t cut = key.find('_');
  return {key.substr(0, cut), key.substr(cut + 1)};
}

class ScriptedCollector : public LegacyStatsCollector {
 public:
  CollectedStats Convert(const std::string& call_id, const std::string& id,
                         const std::vector<CollectedStatsReport>& reports) override {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    current_stats->conversions.push_back(call_id + "|" + id + "|" +
                                         std::to_string(reports.size()));
    return current_stats->converted[call_id];
  }
};

class ScriptedCache : public StatsCache {
 public:
  void UpdateLocalVideo(const std::string& key, const Report& report) override {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    current_stats->local_video[key] = report;
  }
  void UpdateRemoteVideo(const std::string& key, const Report& report) override {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    current_stats->remote_video[key] = report;
  }
  void UpdateRemoteAudio(const std::string& key, const Report& report) override {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    current_stats->remote_audio[key] = report;
  }
  std::vector<std::string> LocalVideoKeys() override { return Keys(current_stats->local_video); }
  std::vector<std::string> RemoteVideoKeys() override { return Keys(current_stats->remote_video); }
  std::vector<std::string> RemoteAudioKeys() override { return Keys(current_stats->remote_audio); }
  LocalVideoState GetLocalVideo(const std::string& key) override {
    LocalVideoState state;
    std::tie(state.call_id, state.track_label) = SplitKey(key);
    return state;
  }
  RemoteVideoStats GetRemoteVideo(const std::string& key) override {
    RemoteVideoStats stats;
    std::tie(stats.call_id, stats.track_label) = SplitKey(key);
    return stats;
  }
  RemoteAudioStats GetRemoteAudio(const std::string& key) override {
    RemoteAudioStats stats;
    std::tie(stats.call_id, stats.track_label) = SplitKey(key);
    return stats;
  }
  void RemoveRemoteVideo(const std::string& call_id) override {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    EraseContaining(&current_stats->remote_video, call_id);
  }
  void RemoveRemoteAudio(const std::string& call_id) override {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    EraseContaining(&current_stats->remote_audio, call_id);
  }
  void Clear() override {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    current_stats->local_video.clear();
    current_stats->remote_video.clear();
    current_stats->remote_audio.clear();
  }

 private:
  static void EraseContaining(std::map<std::string, Report>* maps, const std::string& part) {
    for (auto it = maps->begin(); it != maps->end();) {
      it = it->first.find(part) != std::string::npos ? maps->erase(it) : std::next(it);
    }
  }
  std::vector<std::string> Keys(const std::map<std::string, Report>& maps) {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    return KeysOf(maps);
  }
};

class ScriptedReport : public StatsReport {
 public:
  void CollectAudioDeviceError(bool taken, const AudioDeviceAnomaly& anomaly) override {
    if (!taken) return;
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    current_stats->device_errors.push_back(std::to_string(anomaly.record_error));
  }
  void CollectIceState(const std::string& call_id, int state,
                       const std::string& remote_call_id) override {
    std::lock_guard<std::mutex> hold(current_stats->mutex);
    current_stats->ice_states.push_back(call_id + " " + std::to_string(state) + " " +
                                        remote_call_id);
  }
};

class StatisticsCycleTest : public sdk_test::SdkMonitorTest {
 protected:
  void SetUp() override {
    current_stats = &stats_;
    SetSdkStatisticsFactory([] {
      return SdkStatistics{std::make_shared<ScriptedCollector>(), std::make_shared<ScriptedCache>(),
                           std::make_shared<ScriptedReport>()};
    });
    SdkMonitorTest::SetUp();
  }
  void TearDown() override {
    SdkMonitorTest::TearDown();
    SetSdkStatisticsFactory(nullptr);
    current_stats = nullptr;
  }

  // The provider hands over one call's raw reports; they are converted to
  // the maps scripted for the call id.
  void Collect(const std::string& call_id, const CollectedStats& converted) {
    {
      std::lock_guard<std::mutex> hold(stats_.mutex);
      stats_.converted[call_id] = converted;
    }
    const std::vector<CollectedStatsReport> raw(2);
    script_.listener->OnCollectStats(call_id, &raw);
    Settle();
  }

  // A publish with 500 B/s up and 1000 B/s down, a camera track and an
  // audio entry that must not count as video; a subscription with 3000 B/s
  // down, a camera track and audio.
  void CollectBothCalls() {
    Collect(kPublishCallId,
            {{{"ReportStatsType", "quorix_connection"}, {"SentBytes", "100"}, {"RcvdBytes", "200"},
              {"SentBytesPerSecond", "500"}, {"RcvdBytesPerSecond", "1000"}},
             {{"ReportStatsType", "quorix_video_camera_large"}, {"VideoSendWidth", "640"},
              {"VideoSendHeight", "360"}, {"VideoSendFps", "15"}, {"VideoSendBitrate", "2048"}},
             {{"ReportStatsType", "quorix_audio"}, {"VideoSendWidth", "1"},
              {"VideoSendBitrate", "1048576"}},
             {{"VideoSendWidth", "999"}}});
    Collect(kSubscribeCallId,
            {{{"ReportStatsType", "quorix_connection"}, {"RcvdBytes", "50"},
              {"RcvdBytesPerSecond", "3000"}},
             {{"ReportStatsType", "quorix_video_camera_large"}, {"VideoReceiveWidth", "320"},
              {"VideoReceiveHeight", "180"}, {"VideoPacketLossRate", "7"},
              {"VideoRecvBitrate", "4096"}},
             {{"ReportStatsType", "quorix_audio"}, {"AudioReceiveQuality", "3"}}});
  }

  StatsScript stats_;
};

TEST_F(StatisticsCycleTest, CollectedReportsAreKeyedByTheirCall) {
  JoinWithStreams();
  // A recording error of the attached device is pending for the next poll.
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> module =
      webrtc::AudioDeviceModuleImpl::Create(1, 0);
  AudioDeviceMonitor::GetInstance()->startMonitor(module.get(), nullptr);
  AudioDeviceMonitor::GetInstance()->onRecordErrorReported(17);
  CollectBothCalls();
  Collect("no-such-call", {{{"ReportStatsType", "quorix_connection"}}});
  // The subscription is reported under the remote call id, the publish under
  // its own, an unknown call under no key; the converter learns the remote
  // call id of a subscription only.
  EXPECT_EQ((std::vector<std::string>{"OnCollectStats pub-call 4", "OnCollectStats remote-a 3",
                                      "OnCollectStats  1"}),
            Events({"OnCollectStats"}));
  EXPECT_EQ((std::vector<std::string>{"pub-call||2", "sub-call|remote-a|2", "no-such-call||2"}),
            stats_.conversions);
  EXPECT_EQ(std::vector<std::string>{"17"}, stats_.device_errors);
  AudioDeviceMonitor::DestroyInstance();
  // Tracks reach the cache by call and label; the audio map of the publish
  // counts as a local track because it has a send width.
  EXPECT_EQ((std::vector<std::string>{"pub-call_quorix_audio", "pub-call_quorix_video_camera_large"}),
            KeysOf(stats_.local_video));
  EXPECT_EQ(std::vector<std::string>{"remote-a_quorix_video_camera_large"},
            KeysOf(stats_.remote_video));
  EXPECT_EQ(std::vector<std::string>{"remote-a_quorix_audio"}, KeysOf(stats_.remote_audio));
}

TEST_F(StatisticsCycleTest, CallStatisticsEvery2000Ms) {
  JoinWithStreams();
  CollectBothCalls();
  // Sent, received in kbit/s of 1024 bits: (500 x 8) >> 10, (4000 x 8) >> 10;
  // bytes; video 2048 >> 10 and 4096 >> 10 (the audio entry is left out);
  // two seconds since the join.
  const std::string first = "OnKivRTCStats 3 31 100 250 2 4 2";
  EXPECT_TRUE(Events({"OnKivRTCStats"}).empty());
  Advance(1999);
  EXPECT_TRUE(Events({"OnKivRTCStats"}).empty());
  Advance(1);
  EXPECT_EQ(std::vector<std::string>{first}, Events({"OnKivRTCStats"}));
  // The connection counters start again each cycle; the track values stay.
  Advance(2000);
  EXPECT_EQ((std::vector<std::string>{first, "OnKivRTCStats 0 0 0 0 2 4 4"}),
            Events({"OnKivRTCStats"}));
  LeaveToIdle();
  Advance(6000);
  EXPECT_EQ(2u, Events({"OnKivRTCStats"}).size());
}

// A remote publisher that stops publishing takes its track values with it.
TEST_F(StatisticsCycleTest, UnpublishedRemoteLeavesTheStatistics) {
  JoinWithStreams();
  CollectBothCalls();
  ParticipantCallInfo gone{"bob", "session-b", kRemoteCallId};
  ParticipantCallInfo* list[] = {&gone};
  script_.listener->OnParticipantUnpublishNotify(list, 1);
  Settle();
  Advance(2000);
  EXPECT_EQ(std::vector<std::string>{"OnKivRTCStats 3 31 100 250 2 0 2"},
            Events({"OnKivRTCStats"}));
  EXPECT_EQ((std::vector<std::string>{"OnKivRTCLocalVideoStats pub-call quorix_audio",
                                      "OnKivRTCLocalVideoStats pub-call quorix_video_camera_large"}),
            Events({"OnKivRTCRemote", "OnKivRTCLocal"}));
}

TEST_F(StatisticsCycleTest, TrackStatisticsSkipSmallAndSuperCamerasAndKeepOrphanAudio) {
  JoinWithStreams();
  {
    std::lock_guard<std::mutex> hold(stats_.mutex);
    stats_.local_video["pub-call_quorix_video_camera_large"] = {};
    stats_.local_video["pub-call_quorix_video_camera_small"] = {};
    stats_.remote_video["remote-a_quorix_video_camera_super"] = {};
    stats_.remote_video["remote-a_quorix_video_screen_share"] = {};
    stats_.remote_audio["remote-a_quorix_audio"] = {};
    stats_.remote_audio["gone_quorix_audio"] = {};
    stats_.remote_audio["remote-a_other"] = {};
  }
  kiv_test::CapturingLogSink log;
  Advance(2000);
  // Each delivery's record, dumped after it.
  for (const char* dump :
       {"stats test KivRtcStats: sent_kbitrate 0, rcvd_kbitrate 0, sent_bytes 0, rcvd_bytes 0, "
        "video_rcvd_bytes 0, video_rcvd_kbitrate 0, video_sent_bytes 0, video_sent_kbitrate 0",
        "RemoteAudioStats: quality 0, network_transport_delay 0, audio_loss_rate 0, "
        "rcvd_bitrate 0, total_frozen_times 0",
        "LocalVideoState: sent_bitrate 0, sent_fps 0, encode_fps 0, track label "
        "quorix_video_camera_large, call id pub-call",
        "RemoteVideoStats: width 0, height 0, decode_fps 0, render_fps 0, frozen_times 0, "
        "track label quorix_video_screen_share, call id remote-a"}) {
    EXPECT_TRUE(log.Contains(dump)) << dump;
  }
  EXPECT_EQ(2, log.Count("RemoteAudioStats: quality 0"));
  EXPECT_EQ((std::vector<std::string>{"OnKivRTCRemoteAudioStats gone quorix_audio",
                                      "OnKivRTCRemoteAudioStats remote-a quorix_audio",
                                      "OnKivRTCLocalVideoStats pub-call quorix_video_camera_large",
                                      "OnKivRTCRemoteVideoStats remote-a quorix_video_screen_share"}),
            Events({"OnKivRTCRemote", "OnKivRTCLocal"}));
}

TEST_F(StatisticsCycleTest, StreamStatsOfOneTrack) {
  JoinWithStreams();
  CollectBothCalls();
  struct Case {
    const char* name;
    std::string call_id;
    std::string track;
    std::vector<const char*> keys;
    std::string expected;
  } cases[] = {
      {"published camera", kPublishCallId, "quorix_video_camera_large",
       {"Width", "Height", "FPS", "LossRate", "Bogus"},
       "{\"FPS\":\"15\",\"Height\":\"360\",\"Width\":\"640\"}\n"},
      {"subscribed camera with its loss rate", kRemoteCallId, "quorix_video_camera_large",
       {"Width", "LossRate"}, "{\"LossRate\":\"7\",\"Width\":\"320\"}\n"},
      {"no key asked", kRemoteCallId, "quorix_video_camera_large", {}, "null\n"},
      {"a track the publish does not send", kPublishCallId, "quorix_video_screen_share",
       {"Width"}, ""},
      {"an unknown call", "nobody", "quorix_video_camera_large", {"Width"}, ""},
      {"a track without values", kRemoteCallId, "quorix_video_camera_small", {"Width"}, ""},
      {"bytes sent, read once", kRemoteCallId, "quorix_video_camera_large",
       {"NetworkBytesSent", "NetworkBytesReceived"},
       "{\"NetworkBytesReceived\":\"250\",\"NetworkBytesSent\":\"100\"}\n"},
      {"bytes again: nothing new", kPublishCallId, "quorix_video_camera_large",
       {"NetworkBytesSent"}, "{\"NetworkBytesSent\":\"0\"}\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, sdk_->GetStreamStats(c.call_id, c.track, c.keys.data(),
                                               static_cast<int>(c.keys.size())))
        << c.name;
  }
}

TEST_F(StatisticsCycleTest, IceStateChangesAreRecordedWithTheRemoteCall) {
  JoinWithStreams();
  script_.listener->OnConnectionChange(kSubscribeCallId, 2);
  script_.listener->OnConnectionChange(kPublishCallId, 5);
  Settle();
  EXPECT_EQ((std::vector<std::string>{"sub-call 2 remote-a", "pub-call 5 "}), stats_.Ice());
}

}  // namespace
