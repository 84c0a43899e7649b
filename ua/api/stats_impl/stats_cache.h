#ifndef UA_API_STATS_IMPL_STATS_CACHE_H_
#define UA_API_STATS_IMPL_STATS_CACHE_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The latest per-track figures between two statistics notifications, from
// the converted maps of each delivery (keys: call id, "_", track label).
// Taking an entry hands its figures out and sets them back to 0, so a
// track without an update before the next notification reports zeros.
// Any thread; the maps' texts are read before the lock is taken.
class StatsCache {
 public:
  using Report = std::map<std::string, std::string>;
  StatsCache();
  virtual ~StatsCache();
  StatsCache(const StatsCache&) = delete;
  StatsCache& operator=(const StatsCache&) = delete;

  virtual void UpdateLocalVideo(const std::string& key, const Report& report);
  virtual void UpdateRemoteVideo(const std::string& key, const Report& report);
  virtual void UpdateRemoteAudio(const std::string& key, const Report& report);
  // The keys of one map, ascending.
  virtual std::vector<std::string> LocalVideoKeys();
  virtual std::vector<std::string> RemoteVideoKeys();
  virtual std::vector<std::string> RemoteAudioKeys();
  // Takes an entry: a copy, then its figures go back to 0 (a remote video's
  // received rate and bitrate stay); an unknown key gives an empty record.
  virtual LocalVideoState GetLocalVideo(const std::string& key);
  virtual RemoteVideoStats GetRemoteVideo(const std::string& key);
  virtual RemoteAudioStats GetRemoteAudio(const std::string& key);
  // Erase every remote video (audio) entry whose key contains the call id.
  virtual void RemoveRemoteVideo(const std::string& call_id);
  virtual void RemoveRemoteAudio(const std::string& call_id);
  // Empties the maps; the lossy-update counter of audio stays.
  virtual void Clear();

 private:
  rtc::Mutex mutex_;
  // Lossy remote audio updates, over every stream, for the cache's life.
  int32_t audio_loss_counter_ RTC_GUARDED_BY(mutex_) = 0;
  std::map<std::string, LocalVideoState> local_video_ RTC_GUARDED_BY(mutex_);
  std::map<std::string, RemoteVideoStats> remote_video_ RTC_GUARDED_BY(mutex_);
  std::map<std::string, RemoteAudioStats> remote_audio_ RTC_GUARDED_BY(mutex_);
};

// The one-line texts of the records the notification hands out.
std::string DumpStats(const KivRtcStats& stats);
std::string DumpStats(const LocalVideoState& stats);
std::string DumpStats(const RemoteVideoStats& stats);
std::string DumpStats(const RemoteAudioStats& stats);

#endif  // UA_API_STATS_IMPL_STATS_CACHE_H_
