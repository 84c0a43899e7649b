// The statistics cycle: each call's collected reports become the listener's
// OnCollectStats, running byte counters per connection and values per video
// track, network quality samples, and every 2000 ms the call and per-track
// statistics events. GetStreamStats reads the recorded values of one track.
#include "ua/api/sdk_impl/sdk_statistics_cycle.h"

#include <json/json.h>
#include <stdlib.h>

#include <iterator>

#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/provider/modules/collected_stats_report.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/timeutils.h"

using webrtc::KivGlobalConfig;

namespace {

// Used for the first delay and for each repeat.
constexpr uint32_t kStatsCycleMs = 2000;
// Appended to the call's key without a separator in network_stats_, whereas the video entries put
// "_" between key and type.
const char kConnectionType[] = "quorix_connection";
const char kTypeKey[] = "ReportStatsType";

using Report = std::map<std::string, std::string>;

// The value of `key`, or `fallback` when the report lacks it.
std::string ValueOr(const Report& report, const char* key, const char* fallback) {
  // The fallback covers a missing key alone; a key with an empty value returns the empty text.
  auto found = report.find(key);
  return found == report.end() ? fallback : found->second;
}

// A decimal counter; an empty or unreadable text counts 0.
int64_t Counter(const std::string& text) {
  // Parsing stops at the first character that is not a digit, so "12.7" counts 12.
  return text.empty() ? 0 : strtoll(text.c_str(), nullptr, 10);
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// A BweInfo field from a connection report: unchanged when the key is
// missing, -1 when its value is empty.
template <typename T>
void ReadBweValue(const Report& report, const char* key, T* value) {
  // Read as a floating-point number and then cast, so one helper serves whole and fractional
  // fields; a missing key keeps what an earlier report or the caller set.
  auto found = report.find(key);
  if (found == report.end()) return;
  *value = found->second.empty() ? static_cast<T>(-1)
                                 : static_cast<T>(strtod(found->second.c_str(), nullptr));
}

}  // namespace

SdkStatisticsCycle::SdkStatisticsCycle(const LooperHandle* looper, SDKEventListener* events,
                                       SdkStreamManager* streams,
                                       NetworkQuality* network_quality, StatsReport* report,
                                       std::shared_ptr<StatsCache> cache,
                                       std::shared_ptr<LegacyStatsCollector> collector)
    : looper_(looper),
      events_(events),
      streams_(streams),
      network_quality_(network_quality),
      report_(report),
      stats_cache_(std::move(cache)),
      legacy_stats_collector_(std::move(collector)),
      created_time_ms_(rtc::TimeMillis()) {}

void SdkStatisticsCycle::OnCollectStats(const std::string& call_id,
                                        const std::vector<CollectedStatsReport>& reports) {
  // The id and reports are copied into the task because the caller's references may be gone when
  // it runs. This object is captured by plain pointer, so it must still exist then.
  PostNamedTask(looper_, "KivSDKInterfaceImpl::OnCollectStats",
                [this, call_id, reports] { CollectStatsTask(call_id, reports); });
}

void SdkStatisticsCycle::CollectStatsTask(const std::string& call_id,
                                          const std::vector<CollectedStatsReport>& reports) {
  std::string id, key;
  bool is_publish = true;
  // A subscribed call is filed under its remote call id and a published one under its own, with
  // `id` left empty. A call that matches neither keeps both empty.
  if (streams_ && streams_->FindSubscribeStreamByLocalCallId(call_id)) {
    id = streams_->GetRemoteCallIdByLocalCallId(call_id);
    key = id;
    is_publish = false;
  } else if (streams_ && streams_->FindPublishStreamByCallId(call_id)) {
    key = call_id;
  }
  AudioDeviceAnomaly anomaly;
  // Taking the anomaly removes it from the monitor; the report is told the outcome even when there
  // was none.
  const bool taken = AudioDeviceMonitor::GetInstance()->TakePendingAnomaly(&anomaly);
  report_->CollectAudioDeviceError(taken, anomaly);
  // Replaced after `key` was set, so the stored statistics keep their own key. The non-empty id
  // also sends published calls down the audio-quality path of UpdateNetworkQualityStats.
  if (!KivGlobalConfig::IsStandardRtc()) id = "cdn_live";
  const CollectedStats stats = legacy_stats_collector_->Convert(call_id, id, reports);
  // The listener gets the reports of an unknown call too, with an empty key; such a call is then
  // neither stored nor sampled.
  events_->OnCollectStats(key.c_str(), stats);
  if (key.empty()) return;
  // Storing is posted as a task of its own, while the network quality is updated within this one.
  UpdateStats(is_publish, key, stats);
  UpdateNetworkQualityStats(id, stats);
}

void SdkStatisticsCycle::UpdateStats(bool is_publish, const std::string& key,
                                     const CollectedStats& stats) {
  PostNamedTask(looper_, "KivSDKInterfaceImpl::UpdateStats",
                [this, is_publish, key, stats] { UpdateStatsTask(is_publish, key, stats); });
}

void SdkStatisticsCycle::UpdateStatsTask(bool is_publish, const std::string& key,
                                         const CollectedStats& stats) {
  // Sorts the reports by type: connection counters go to network_stats_, video values to
  // video_stats_ and the cache, received audio to the cache alone. For key "c1" the entries are
  // "c1quorix_connection" and, for example, "c1_quorix_video_camera".
  for (const Report& report : stats) {
    auto type = report.find(kTypeKey);
    if (type != report.end() && type->second == kConnectionType) {
      rtc::MutexLock hold(&stats_lock_);
      // Slots 0 to 3 are bytes sent, bytes received and the two per-second rates; NotifyStats and
      // GetStreamStats read them by position. A newer report replaces the whole entry.
      network_stats_[key + type->second] = {
          ValueOr(report, "SentBytes", ""), ValueOr(report, "RcvdBytes", ""),
          ValueOr(report, "SentBytesPerSecond", ""), ValueOr(report, "RcvdBytesPerSecond", "")};
      continue;
    }
    if (type == report.end()) continue;
    const std::string entry_key = key + "_" + type->second;
    if (is_publish) {
      // A published report without a send width is dropped, so it leaves no entry behind.
      if (report.find("VideoSendWidth") == report.end()) continue;
      rtc::MutexLock hold(&stats_lock_);
      // Slots: width, height, fps, loss rate, two unused, send bitrate, receive bitrate. A
      // published track leaves slot 7 empty and a received one slot 6, so each adds to one
      // direction of the totals.
      video_stats_[entry_key] = {ValueOr(report, "VideoSendWidth", "0"),
                                 ValueOr(report, "VideoSendHeight", "0"),
                                 ValueOr(report, "VideoSendFps", "0"),
                                 "0",
                                 "",
                                 "",
                                 ValueOr(report, "VideoSendBitrate", ""),
                                 ""};
      // Runs with stats_lock_ still held, so the cache must not call back into anything that takes
      // this lock.
      stats_cache_->UpdateLocalVideo(entry_key, report);
    } else if (report.find("VideoReceiveWidth") == report.end()) {
      // Without a receive width the report counts as audio if it carries a receive quality, and is
      // skipped otherwise.
      if (report.find("AudioReceiveQuality") == report.end()) continue;
      stats_cache_->UpdateRemoteAudio(entry_key, report);
    } else {
      rtc::MutexLock hold(&stats_lock_);
      video_stats_[entry_key] = {ValueOr(report, "VideoReceiveWidth", "0"),
                                 ValueOr(report, "VideoReceiveHeight", "0"),
                                 ValueOr(report, "VideoReceiveFps", "0"),
                                 ValueOr(report, "VideoPacketLossRate", "0"),
                                 "",
                                 "",
                                 "",
                                 ValueOr(report, "VideoRecvBitrate", "")};
      stats_cache_->UpdateRemoteVideo(entry_key, report);
    }
  }
}

void SdkStatisticsCycle::UpdateNetworkQualityStats(const std::string& id,
                                                   const CollectedStats& stats) {
  if (!network_quality_) return;
  // A non-empty id means a downlink sample of audio quality; an empty one means the uplink,
  // measured by the connection reports.
  if (!id.empty()) {
    int quality = 0;
    for (const Report& report : stats) {
      auto audio = report.find("AudioReceiveQuality");
      if (ValueOr(report, kTypeKey, "") != "quorix_audio" || audio == report.end()) continue;
      // The last matching audio report wins. An empty value becomes -1 here and 0 below, the same
      // as no audio report.
      quality = audio->second.empty() ? -1 : atoi(audio->second.c_str());
    }
    if (quality == -1) quality = 0;
    BweInfo info;
    // The quality value travels in the bitrate field, so "3" is passed on as bitrate 3.
    info.bitrate = quality;
    network_quality_->UpdateAudioReceiveQuality(NetworkQuality::kDownlink, id, info);
    return;
  }
  BweInfo info;
  // The bitrate passed on until a connection report brings an available send bandwidth.
  info.bitrate = 2000000;
  for (const Report& report : stats) {
    if (ValueOr(report, kTypeKey, "") == kConnectionType) {
      ReadBweValue(report, "AvailableSendBandwidth", &info.bitrate);
      ReadBweValue(report, "TwccLosstRate", &info.lossrate);
      ReadBweValue(report, "TwccRtt", &info.rtt);
    }
    // Called once per report, whatever its type, with the values read so far. Reports of video, a
    // connection with 500000 and audio give the bitrates 2000000, 500000 and 500000.
    network_quality_->UpdateLocalNetworkStatus(NetworkQuality::kUplink, id, info);
  }
}

void SdkStatisticsCycle::OnMediaStatusNotification(
    const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses) {
  // The copied shared pointers keep the status objects alive until the task runs.
  PostNamedTask(looper_, "KivSDKInterfaceImpl::OnMediaStatusNotification",
                [this, statuses] { MediaStatusTask(statuses); });
}

void SdkStatisticsCycle::MediaStatusTask(
    const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses) {
  for (const std::shared_ptr<MediaStatusInfo>& status : statuses) {
    if (!status) continue;
    if (streams_ && network_quality_ &&
        streams_->FindSubscribeStreamByLocalCallId(status->callid)) {
      BweInfo info;
      info.bitrate = status->bitrate;
      // The loss arrives in hundredths: 25 becomes 0.25.
      info.lossrate = static_cast<float>(status->lossrate / 100.0);
      info.rtt = status->rtt;
      info.status = status->bweStatus;
      // Filed under the local call id from the status, not the remote id that the audio quality
      // uses.
      network_quality_->UpdateLocalNetworkStatus(NetworkQuality::kDownlink, status->callid, info);
    } else {
      RTC_LOG_TAG(LS_ERROR, "KIVSDK", "") << " stream_manager missed callid: " << status->callid;
    }
  }
}

void SdkStatisticsCycle::Start() {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  running_ = true;
  PostNamedTaskDelayed(looper_, "NotifyStats", [this] { NotifyStats(); }, kStatsCycleMs);
  // Replaces the time set at construction, so the reported call duration counts from the start of
  // the cycle.
  created_time_ms_ = rtc::TimeMillis();
}

void SdkStatisticsCycle::Stop() {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  stats_cache_->Clear();
  // Two guards end the cycle: the removal below drops a queued notification, and this flag stops
  // one that is posted afterwards. The recorded video values stay, so GetStreamStats can still
  // answer.
  running_ = false;
  Looper::RemoveByName(looper_, "NotifyStats");
}

void SdkStatisticsCycle::RemoveStreamStats(const std::string& remote_call_id) {
  stats_cache_->RemoveRemoteVideo(remote_call_id);
  stats_cache_->RemoveRemoteAudio(remote_call_id);
  rtc::MutexLock hold(&stats_lock_);
  // The keys begin with the remote call id, so a substring match finds every track of the stream.
  // An empty id would match every entry.
  for (auto it = video_stats_.begin(); it != video_stats_.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    it = Contains(it->first, remote_call_id.c_str()) ? video_stats_.erase(it) : std::next(it);
  }
}

void SdkStatisticsCycle::NotifyStats() {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (!running_) return;
  int64_t sent = 0, rcvd = 0, sent_rate = 0, rcvd_rate = 0, video_sent = 0, video_rcvd = 0;
  {
    // The lock covers the sums alone and is released before the listener is called, so a listener
    // may call GetStreamStats from an event.
    rtc::MutexLock hold(&stats_lock_);
    if (network_stats_.empty()) SDK_LOG(LS_INFO) << "network_stats_ is empty";
    for (const auto& entry : network_stats_) {
      sent += Counter(entry.second[0]);
      rcvd += Counter(entry.second[1]);
      sent_rate += Counter(entry.second[2]);
      rcvd_rate += Counter(entry.second[3]);
    }
    // These entries are not cleared after a cycle, so a track without a new report adds its last
    // bitrate again.
    for (const auto& entry : video_stats_) {
      if (Contains(entry.first, "quorix_audio")) continue;
      video_sent += Counter(entry.second[6]);
      video_rcvd += Counter(entry.second[7]);
    }
    // The next totals include just the connections that report again before then.
    network_stats_.clear();
  }
  KivRtcStats stats;
  stats.sent_bytes = sent;
  stats.rcvd_bytes = rcvd;
  // Bytes per second become kilobits of 1024 bits: 128000 * 8 = 1024000, shifted by 10 gives 1000.
  // The video sums below are not multiplied by 8, since they are bitrates already.
  stats.sent_kbitrate = (sent_rate * 8) >> 10;
  stats.rcvd_kbitrate = (rcvd_rate * 8) >> 10;
  stats.video_sent_kbitrate = video_sent >> 10;
  stats.video_rcvd_kbitrate = video_rcvd >> 10;
  stats.call_duration = (rtc::TimeMillis() - created_time_ms_) / 1000;
  events_->OnKivRTCStats(stats);
  RTC_LOG(LS_VERBOSE) << "stats test " << DumpStats(stats);

  for (const std::string& key : stats_cache_->RemoteAudioKeys()) {
    if (!Contains(key, "quorix_audio")) continue;
    RemoteAudioStats audio = stats_cache_->GetRemoteAudio(key);
    std::shared_ptr<SdkSubscribeStream> stream =
        streams_ ? streams_->FindSubscribeStream(audio.call_id) : nullptr;
    // A missing stream is logged, yet its statistics still go to the listener. A stream without an
    // audio track has its label cleared first.
    if (!stream) {
      SDK_LOG(LS_ERROR) << "NotifyKivRtcStats---FindMediaStream fails, sub_call_id=" << key;
    } else if (stream->GetAudioTrackLabel().empty()) {
      audio.track_label.clear();
    }
    events_->OnKivRTCRemoteAudioStats(audio);
    RTC_LOG(LS_VERBOSE) << DumpStats(audio);
  }
  for (const std::string& key : stats_cache_->LocalVideoKeys()) {
    // The small and super camera layers get no event of their own; the test is a substring match
    // because the key starts with the call id.
    if (Contains(key, "quorix_video_camera_small") || Contains(key, "quorix_video_camera_super")) {
      continue;
    }
    const LocalVideoState video = stats_cache_->GetLocalVideo(key);
    events_->OnKivRTCLocalVideoStats(video);
    RTC_LOG(LS_VERBOSE) << DumpStats(video);
  }
  for (const std::string& key : stats_cache_->RemoteVideoKeys()) {
    if (Contains(key, "quorix_video_camera_small") || Contains(key, "quorix_video_camera_super")) {
      continue;
    }
    const RemoteVideoStats video = stats_cache_->GetRemoteVideo(key);
    events_->OnKivRTCRemoteVideoStats(video);
    RTC_LOG(LS_VERBOSE) << DumpStats(video);
  }
  // Posted after the events, so the period is 2000 ms plus the time spent above. If a listener
  // stops the cycle during an event, this still posts once more and the next run returns at the
  // running_ check.
  PostNamedTaskDelayed(looper_, "NotifyStats", [this] { NotifyStats(); }, kStatsCycleMs);
  SDK_LOG(LS_INFO) << "NotifyKivRtcStats rcvd_bytes:" << stats.rcvd_bytes
                   << ", rcvd_kbitrate:" << stats.rcvd_kbitrate
                   << ", sent_bytes: " << stats.sent_bytes
                   << ", sent_kbitrate: " << stats.sent_kbitrate;
  SDK_LOG(LS_INFO) << "Post notify stats message into looper";
}

// Finds the track's entry and writes the requested values as JSON text. An unknown call, label or
// entry gives an empty string; a known entry with no recognised key gives the text "null".
std::string SdkStatisticsCycle::GetStreamStats(const std::string& call_id,
                                               const std::string& track_label,
                                               const char* const* keys, int count) {
  if (!streams_) return std::string();
  std::string label = track_label;
  std::shared_ptr<SdkPublishStream> publish = streams_->GetPublishStream();
  const bool subscribed = streams_->FindSubscribeStream(call_id) != nullptr;
  if (publish && publish->GetLocalCallID() == call_id) {
    // A published label must exist on the stream, and it is looked up as given.
    if (!publish->CheckStreamLabelAvalible("quorix_stream", label)) return std::string();
  } else if (subscribed) {
    // With simulcast joined, the three camera layers share the entry of the plain camera track.
    if (join_simulcast_ && (label == "quorix_video_camera_super" ||
                            label == "quorix_video_camera_large" ||
                            label == "quorix_video_camera_small")) {
      label = "quorix_video_camera";
    }
  } else {
    return std::string();
  }
  // Held to the end because `values` refers into the map and the byte counters are changed below.
  rtc::MutexLock hold(&stats_lock_);
  auto entry = video_stats_.find(call_id + "_" + label);
  if (entry == video_stats_.end()) return std::string();
  const std::array<std::string, 8>& values = entry->second;
  Json::Value result;
  // A null array yields no values, and null names inside it are skipped.
  for (int i = 0; keys && i < count; ++i) {
    if (!keys[i]) continue;
    const std::string key = keys[i];
    if (key == "Width") {
      result["Width"] = values[0];
    } else if (key == "Height") {
      result["Height"] = values[1];
    } else if (key == "FPS") {
      result["FPS"] = values[2];
    } else if (key == "LossRate") {
      // A publish-only call gets no loss rate, since its slot holds a fixed "0".
      if (subscribed) result["LossRate"] = values[3];
    } else if (key == "NetworkBytesSent" || key == "NetworkBytesReceived") {
      // Reading a byte counter empties it: the next read sums only what came after.
      const size_t position = key == "NetworkBytesSent" ? 0 : 1;
      int64_t sum = 0;
      // Sums over all connections, not just the one of `call_id`. NotifyStats adds up the same
      // counters, so bytes read here are missing from its next total unless a new report refills
      // them.
      for (auto& network : network_stats_) {
        sum += Counter(network.second[position]);
        network.second[position].clear();
      }
      result[key] = std::to_string(sum);
    }
  }
  Json::FastWriter writer;
  return writer.write(result);
}
