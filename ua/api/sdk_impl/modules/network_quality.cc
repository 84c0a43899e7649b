/*
 * Turns network measurements into quality levels, where a higher number is worse, and reports them
 * for the local user and the remote ones. Updates only store time-stamped levels; averaging,
 * dropping old entries and detecting disconnects happen when a status is asked for.
 * GetAllNetworkStatus is the one call that refreshes the two disconnect flags, so it has to run
 * regularly for the warnings and the "network down" level to appear. One lock guards the maps, and
 * warnings are collected under it but delivered after it is released.
 */
#include "ua/api/sdk_impl/modules/network_quality.h"

#include "ua/signal/quorix/signal_client_disconnect.h"
#include "webrtc/api/connection_flags.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define QUALITY_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "NetworkQuality")

namespace {

// Samples older than this no longer count (an age of exactly 15000 ms still does).
constexpr int64_t kSampleMaxAgeMs = 15000;
// Remote entries younger than this are listed.
constexpr int64_t kRemoteEntryAgeLimitMs = 900001;

}  // namespace

// Entry 0 of each table holds the boundaries of level 1 and entry 3 those of level 4. LevelOf
// depends on this order when it uses level - 1 as the index.
NetworkQuality::NetworkQuality(WarningListener* listener)
    : listener_(listener),
      video_thresholds_{{1000000, 5.0f, 600},
                        {550000, 10.0f, 600},
                        {400000, 20.0f, 1000},
                        {200000, 30.0f, 2000}},
      audio_thresholds_{{110000, 5.0f, 600},
                        {90000, 10.0f, 600},
                        {70000, 20.0f, 1000},
                        {70000, 30.0f, 2000}} {
  ResetProcessFlags();
}

NetworkQuality::~NetworkQuality() {
  rtc::CritScope scope(&lock_);
  uplink_status_map_.clear();
  downlink_status_map_.clear();
  downlink_er_quality_map_.clear();
  remote_network_quality_map_.clear();
}

// These values belong to the process and not to the object, so creating or resetting any
// NetworkQuality clears them for every user of them.
void NetworkQuality::ResetProcessFlags() {
  SetSignalClientDisconnect(false);
  SetIceDisconnectStartTime(0);
  SetRemoteDisconnectStartTime(0);
  SetNetworkDisconnectFlag(false);
}

// The id can be set once; a different user needs a Reset first, which empties it again.
int NetworkQuality::UpdateLocalUserid(const std::string& user_id) {
  rtc::CritScope scope(&lock_);
  if (!local_user_id_.empty()) {
    QUALITY_LOG(LS_ERROR) << "UpdateLocalUserid::  local_user_id_=" << local_user_id_
                          << ", user_id" << user_id;
    return -1;
  }
  local_user_id_ = user_id;
  return 0;
}

// Gives the worst level that any one of the three values reaches. With the video table, bitrate
// 500000, loss 2 and round trip 1200 miss all level 4 boundaries, but 1200 >= 1000 makes it level
// 3. Runs without the lock, so it may read only the atomic flags and the constant tables.
int32_t NetworkQuality::LevelOf(const BweInfo& info) const {
  if (local_network_disconnect_) return kQualityNetworkDown;
  // Has to come before the loop, where a bitrate of 0 would match level 4 at once.
  if (info.bitrate == 0) return info.status;
  const QualityThreshold* thresholds = audio_only_mode_ ? audio_thresholds_ : video_thresholds_;
  for (int level = 4; level >= 1; --level) {
    const QualityThreshold& t = thresholds[level - 1];
    if (info.bitrate <= t.bitrate || info.lossrate >= t.lossrate || info.rtt >= t.rtt) {
      return level;
    }
  }
  return 0;
}

int NetworkQuality::UpdateLocalNetworkStatus(int32_t direction, const std::string& call_id,
                                             const BweInfo& info) {
  // The level is fixed on arrival: a later change of the audio-only mode or of the disconnect flag
  // does not alter samples already stored.
  const Sample sample{LevelOf(info), rtc::TimeMillis()};
  rtc::CritScope scope(&lock_);
  SampleMap& samples = direction == kUplink ? uplink_status_map_ : downlink_status_map_;
  // Lists are trimmed only when a status is computed, so they grow for as long as nobody asks for
  // one.
  samples[call_id].push_back(sample);
  return 0;
}

int NetworkQuality::UpdateAudioReceiveQuality(int32_t /*direction*/, const std::string& call_id,
                                              const BweInfo& info) {
  const int64_t now = rtc::TimeMillis();
  rtc::CritScope scope(&lock_);
  // Keeps just the newest level per call id, unlike the sample lists above.
  downlink_er_quality_map_[call_id] = Sample{info.bitrate, now};
  return 0;
}

int NetworkQuality::UpdateRemoteNetworkStatus(const NetworkQualityInfo& info, int64_t time_ms) {
  rtc::CritScope scope(&lock_);
  if (info.user_id == local_user_id_) {
    QUALITY_LOG(LS_INFO) << "UpdateRemoteNetworkStatus.---it is local stream info\u3002local_user_id_="
                         << local_user_id_;
    return -1;
  }
  // time_ms comes from the caller and is later subtracted from rtc::TimeMillis(), so it must be
  // taken from that same clock.
  RemoteEntry entry{time_ms, info.upQuality, info.downQuality};
  // The down level is stored in the entry itself, so it remains after the remote side returns,
  // until the user's next update.
  if (remote_network_disconnect_) {
    entry.up_quality = kQualityNetworkDown;
    entry.down_quality = kQualityNetworkDown;
  }
  remote_network_quality_map_[info.user_id] = entry;
  return 0;
}

// Averages within each call first and then over the calls, so a call with many samples weighs no
// more than one with few. Both divisions drop the fraction: levels 1, 2, 2 give 5 / 3 = 1, and
// with a second call at 4 the result is (1 + 4) / 2 = 2.
int32_t NetworkQuality::ConvertToStatus(SampleMap* samples) {
  if (local_network_disconnect_) return kQualityNetworkDown;
  const int64_t now = rtc::TimeMillis();
  int64_t sum = 0;
  for (auto it = samples->begin(); it != samples->end();) {
    std::vector<Sample>& list = it->second;
    std::vector<Sample> kept;
    for (const Sample& sample : list) {
      if (now - sample.time_ms <= kSampleMaxAgeMs) kept.push_back(sample);
    }
    // A call without fresh samples is erased, which also keeps it out of the divisor below and
    // keeps this division from being by zero.
    if (kept.empty()) {
      it = samples->erase(it);
      continue;
    }
    int64_t level_sum = 0;
    for (const Sample& sample : kept) level_sum += sample.level;
    sum += level_sum / static_cast<int64_t>(kept.size());
    list.swap(kept);
    ++it;
  }
  if (samples->empty()) return 0;
  return static_cast<int32_t>(sum / static_cast<int64_t>(samples->size()));
}

int32_t NetworkQuality::GetErStatus() {
  const int64_t now = rtc::TimeMillis();
  int64_t sum = 0;
  int64_t count = 0;
  for (auto it = downlink_er_quality_map_.begin(); it != downlink_er_quality_map_.end();) {
    // Same limit as for the samples: an age of 15000 ms counts, 15001 ms is erased.
    if (now - it->second.time_ms < kSampleMaxAgeMs + 1) {
      sum += it->second.level;
      ++count;
      ++it;
    } else {
      it = downlink_er_quality_map_.erase(it);
    }
  }
  return count == 0 ? 0 : static_cast<int32_t>(sum / count);
}

NetworkQualityInfo NetworkQuality::GetLocalNetworkStatus() {
  rtc::CritScope scope(&lock_);
  return LocalNetworkStatusLocked();
}

NetworkQualityInfo NetworkQuality::LocalNetworkStatusLocked() {
  NetworkQualityInfo info;
  info.user_id = local_user_id_;
  info.upQuality = ConvertToStatus(&uplink_status_map_);
  const int32_t er_level = GetErStatus();
  const int32_t down_level = ConvertToStatus(&downlink_status_map_);
  // The worse of the audio receive level and the downlink level wins.
  info.downQuality = er_level > down_level ? er_level : down_level;
  return info;
}

std::vector<NetworkQuality::Warning> NetworkQuality::CheckNetworkDisconnect() {
  std::vector<Warning> warnings;
  const bool signal_down = GetSignalClientDisconnect();
  const bool ice_down = is_ice_network_disconnect();
  // Losing only the signalling or only the ICE connection is not a local disconnect; both must be
  // down.
  const bool local = signal_down && ice_down;
  if (local != local_network_disconnect_) {
    warnings.push_back(local ? Warning{kWarningLocalDisconnect, "Local network disconnect",
                                       "CheckNetworkDisconnect Notify:--local signal_disconnect=",
                                       local}
                             : Warning{kWarningLocalConnect, "Local network connect",
                                       "CheckNetworkDisconnect Notify:--local signal_disconnect=",
                                       local});
  }
  // Stored before the remote check, which reads it to hold back remote warnings while the local
  // side is down.
  local_network_disconnect_ = local;

  const bool remote = is_remote_network_disconnect();
  if (remote != remote_network_disconnect_ && GetNetworkDisconnectFlag() &&
      !local_network_disconnect_) {
    const char* log_text = "CheckNetworkDisconnect Notify:--tmp_remote_network_disconnect=";
    warnings.push_back(remote ? Warning{kWarningRemoteDisconnect, "Remote network disconnect",
                                        log_text, remote}
                              : Warning{kWarningRemoteConnect, "Remote network connect",
                                        log_text, remote});
  }
  // Updated even when the warning was held back, so a remote change during a local outage is not
  // announced afterwards.
  remote_network_disconnect_ = remote;
  return warnings;
}

void NetworkQuality::Notify(const std::vector<Warning>& warnings) {
  for (const Warning& warning : warnings) {
    if (listener_) listener_->OnWarning(warning.code, warning.text);
    QUALITY_LOG(LS_WARNING) << warning.log_text << warning.value;
  }
}

std::vector<NetworkQualityInfo> NetworkQuality::GetAllNetworkStatus() {
  std::vector<Warning> warnings;
  std::vector<NetworkQualityInfo> list;
  {
    rtc::CritScope scope(&lock_);
    // Runs first so that the levels listed below already follow the new disconnect flags.
    warnings = CheckNetworkDisconnect();
    list.push_back(LocalNetworkStatusLocked());
    const int64_t now = rtc::TimeMillis();
    for (auto it = remote_network_quality_map_.begin();
         it != remote_network_quality_map_.end();) {
      if (now - it->second.time_ms >= kRemoteEntryAgeLimitMs) {
        it = remote_network_quality_map_.erase(it);
        continue;
      }
      NetworkQualityInfo info;
      info.user_id = it->first;
      // Replaces the levels in the answer only; the stored ones are used again once the remote
      // side is back.
      info.upQuality = remote_network_disconnect_ ? kQualityNetworkDown : it->second.up_quality;
      info.downQuality =
          remote_network_disconnect_ ? kQualityNetworkDown : it->second.down_quality;
      list.push_back(info);
      ++it;
    }
  }
  // Called after the block above has released the lock, so a slow listener does not hold up
  // threads that deliver measurements.
  Notify(warnings);
  return list;
}

void NetworkQuality::Reset() {
  rtc::CritScope scope(&lock_);
  local_user_id_.clear();
  // Cleared directly, so no "connect" warning is sent for an outage that was running. The
  // audio-only mode is left as it was.
  local_network_disconnect_ = false;
  remote_network_disconnect_ = false;
  uplink_status_map_.clear();
  downlink_status_map_.clear();
  downlink_er_quality_map_.clear();
  remote_network_quality_map_.clear();
  ResetProcessFlags();
}
