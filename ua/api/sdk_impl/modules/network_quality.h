#ifndef UA_API_SDK_IMPL_MODULES_NETWORK_QUALITY_H_
#define UA_API_SDK_IMPL_MODULES_NETWORK_QUALITY_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/network_quality_info.h"
#include "webrtc/rtc_base/criticalsection.h"

// One bandwidth measurement; `status` is the level to use when `bitrate` is 0.
struct BweInfo {
  int32_t bitrate = 0;
  float lossrate = 0.0f;
  int32_t rtt = 0;
  int32_t reserved = 0;
  int32_t status = 0;
};

// Boundaries of one quality level: a measurement at or below the bit rate,
// or at or above the loss rate or round-trip time, is at least that bad.
struct QualityThreshold {
  int32_t bitrate;
  float lossrate;
  int32_t rtt;
};

// Turns measurements into quality levels per user: the local uplink and
// downlink from samples per call id (aging out after 15 s), each remote
// user's levels from its status text (kept 900 s), and warns on the start
// and end of a local or a remote disconnect. Thread-safe (one recursive lock;
// the warning is sent with it held).
class NetworkQuality {
 public:
  // Receives the disconnect warnings 259 to 262.
  class WarningListener {
   public:
    virtual void OnWarning(int32_t code, const std::string& text) = 0;

   protected:
    ~WarningListener() = default;
  };

  static constexpr int32_t kWarningLocalDisconnect = 259;
  static constexpr int32_t kWarningRemoteDisconnect = 260;
  static constexpr int32_t kWarningLocalConnect = 261;
  static constexpr int32_t kWarningRemoteConnect = 262;
  static constexpr int32_t kUplink = 0;
  static constexpr int32_t kDownlink = 1;

  // Resets the process-wide disconnect values. `listener` may be null.
  explicit NetworkQuality(WarningListener* listener);
  NetworkQuality(const NetworkQuality&) = delete;
  NetworkQuality& operator=(const NetworkQuality&) = delete;
  ~NetworkQuality();

  // 0 when the id was stored; -1 (keeping the first id) when one is set already.
  int UpdateLocalUserid(const std::string& user_id);
  // Adds a sample of the measurement's level: direction 0 uplink, any other downlink. 0.
  int UpdateLocalNetworkStatus(int32_t direction, const std::string& call_id,
                               const BweInfo& info);
  // Records the audio receive level carried in `info.bitrate` for the call id. 0.
  int UpdateAudioReceiveQuality(int32_t direction, const std::string& call_id,
                                const BweInfo& info);
  // Stores a remote user's levels (5 and 5 while the remote side is down);
  // -1 for the local user's own id.
  int UpdateRemoteNetworkStatus(const NetworkQualityInfo& info, int64_t time_ms);
  NetworkQualityInfo GetLocalNetworkStatus();
  // Checks the disconnect conditions, then lists the local user first and
  // every remote user younger than 900001 ms in user id order.
  std::vector<NetworkQualityInfo> GetAllNetworkStatus();
  void Reset();

  // Selects the audio-only thresholds; written without the lock.
  void set_audio_only_mode(bool audio_only) { audio_only_mode_ = audio_only; }
  bool audio_only_mode() const { return audio_only_mode_; }

 private:
  struct Sample {
    int32_t level;
    int64_t time_ms;
  };
  struct RemoteEntry {
    int64_t time_ms;
    int32_t up_quality;
    int32_t down_quality;
  };
  using SampleMap = std::map<std::string, std::vector<Sample>>;

  // A warning found under the lock, given to the listener after it.
  struct Warning {
    int32_t code;
    const char* text;
    const char* log_text;
    bool value;
  };

  int32_t LevelOf(const BweInfo& info) const;
  int32_t ConvertToStatus(SampleMap* samples) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  int32_t GetErStatus() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  NetworkQualityInfo LocalNetworkStatusLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Updates the disconnect flags; the warnings they call for are returned.
  std::vector<Warning> CheckNetworkDisconnect() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Tells the listener, with no lock held: it is the application's.
  void Notify(const std::vector<Warning>& warnings) RTC_LOCKS_EXCLUDED(lock_);
  static void ResetProcessFlags();

  rtc::CriticalSection lock_;
  WarningListener* const listener_;
  std::string local_user_id_ RTC_GUARDED_BY(lock_);
  // Atomic: read before the lock is taken when a sample's level is worked out.
  std::atomic<bool> local_network_disconnect_{false};
  bool remote_network_disconnect_ RTC_GUARDED_BY(lock_) = false;
  SampleMap uplink_status_map_ RTC_GUARDED_BY(lock_);
  SampleMap downlink_status_map_ RTC_GUARDED_BY(lock_);
  std::map<std::string, Sample> downlink_er_quality_map_ RTC_GUARDED_BY(lock_);
  std::map<std::string, RemoteEntry> remote_network_quality_map_ RTC_GUARDED_BY(lock_);
  const QualityThreshold video_thresholds_[4];
  const QualityThreshold audio_thresholds_[4];
  // Atomic: the publish-mode update writes it from another thread without the lock.
  std::atomic<bool> audio_only_mode_{false};
};

#endif  // UA_API_SDK_IMPL_MODULES_NETWORK_QUALITY_H_
