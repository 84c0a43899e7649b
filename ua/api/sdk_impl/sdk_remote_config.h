#ifndef UA_API_SDK_IMPL_SDK_REMOTE_CONFIG_H_
#define UA_API_SDK_IMPL_SDK_REMOTE_CONFIG_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "ua/api/avconf/switch_configs.h"
#include "ua/api/sdk_impl/avconf_result_recorder.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/thread_checker.h"

class ConfFetcher;
class SdkStorage;

// The remote configuration: the engine and quality switches, loaded from the
// storage at construction and rewritten by the fetch every allocation starts
// (one attempt on "KivRTCSDKLooper" before the first join, else three on a
// thread of its own). Each answer is stored and applied once.
class SdkRemoteConfig {
 public:
  using KeywordValues = std::function<std::map<std::string, std::string>()>;

  // `storage` is borrowed. `keyword_values` and `profile` fill a request;
  // `joined` says whether the participation is joined (the quality switches
  // the media engine joined with are then held back). `recorder` (borrowed)
  // gets the result of every applied configuration.
  SdkRemoteConfig(SdkStorage* storage, KeywordValues keyword_values,
                  std::function<std::string()> profile, std::function<bool()> joined,
                  AvConfResultRecorder* recorder);
  // Stops a fetch still running and waits for it.
  ~SdkRemoteConfig();
  SdkRemoteConfig(const SdkRemoteConfig&) = delete;
  SdkRemoteConfig& operator=(const SdkRemoteConfig&) = delete;

  // Construction: the switches of the stored "VIDEO_INFO" and "GRAY_CONF" texts.
  void LoadStoredSwitches(const std::string& video_info, const std::string& gray_conf);
  // Construction: a stored configuration counts as applied.
  void set_avconf_ready() { avconf_ready_ = true; }

  // One attempt (`first_fetch`) or three on the calling thread; 0.
  int FetchAvConfInternal(const AuthInfo& auth, bool first_fetch);
  // Three attempts on a thread of its own: 0, or -1 while a fetch runs.
  int FetchAvConfAsync(const AuthInfo& auth);
  // A leave or the destruction: stops the fetch and waits for it.
  void StopRemoteConfigFetch();

  // Any thread.
  EngineSwitchConfig engine_switches() const;
  QualitySwitchConfig quality_switches() const;
  // A remote configuration has been applied (or was stored).
  bool avconf_ready() const { return avconf_ready_.load(); }

 private:
  void OnAvConfResult(bool first_fetch, const AuthInfo& auth, int64_t start_ms, bool success,
                      const std::map<std::string, std::string>& answer);

  SdkStorage* const storage_;
  const KeywordValues keyword_values_;
  const std::function<std::string()> profile_;
  const std::function<bool()> joined_;
  AvConfResultRecorder* const recorder_;
  const std::unique_ptr<ConfFetcher> conf_fetcher_;
  std::atomic<bool> avconf_ready_{false};
  rtc::ThreadChecker looper_checker_;
  std::future<void> avfuture_ RTC_GUARDED_BY(looper_checker_);
  // Rewritten by a background fetch, read by any thread.
  mutable rtc::Mutex switches_mutex_;
  EngineSwitchConfig engine_switches_ RTC_GUARDED_BY(switches_mutex_);
  QualitySwitchConfig quality_switches_ RTC_GUARDED_BY(switches_mutex_);
};

#endif  // UA_API_SDK_IMPL_SDK_REMOTE_CONFIG_H_
