#include "ua/api/sdk_impl/sdk_remote_config.h"

#include "ua/api/avconf/conf_appliers.h"
#include "ua/api/avconf/conf_parsers.h"
#include "ua/api/avconf/fetch_conf.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_storage.h"
#include "ua/api/sdk_impl/server_feature_switches.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/timeutils.h"

using webrtc::KivGlobalConfig;

SdkRemoteConfig::SdkRemoteConfig(SdkStorage* storage, KeywordValues keyword_values,
                                 std::function<std::string()> profile,
                                 std::function<bool()> joined, AvConfResultRecorder* recorder)
    : storage_(storage),
      keyword_values_(std::move(keyword_values)),
      profile_(std::move(profile)),
      joined_(std::move(joined)),
      recorder_(recorder),
      conf_fetcher_(new ConfFetcher()) {}

SdkRemoteConfig::~SdkRemoteConfig() { StopRemoteConfigFetch(); }

void SdkRemoteConfig::LoadStoredSwitches(const std::string& video_info,
                                         const std::string& gray_conf) {
  rtc::MutexLock hold(&switches_mutex_);
  if (ParseCodecSwitches(video_info, &engine_switches_)) {
    SDK_LOG_CLASS(LS_INFO, "KivSDKInterfaceImpl:UserSpecified")
        << PrintUserSpecified(engine_switches_);
  }
  if (ParseQualitySwitches(video_info, &quality_switches_)) {
    SDK_LOG_CLASS(LS_INFO, "KivSDKInterfaceImpl:UserSpecifiedChangableInfo")
        << PrintUserSpecifiedChangableInfo(quality_switches_);
  }
  if (ParseCodecSwitches(gray_conf, &engine_switches_)) {
    SDK_LOG_CLASS(LS_INFO, "KivSDKInterfaceImpl:UserSpecifiedGrop")
        << PrintUserSpecified(engine_switches_);
  }
}

EngineSwitchConfig SdkRemoteConfig::engine_switches() const {
  rtc::MutexLock hold(&switches_mutex_);
  return engine_switches_;
}

QualitySwitchConfig SdkRemoteConfig::quality_switches() const {
  rtc::MutexLock hold(&switches_mutex_);
  return quality_switches_;
}

int SdkRemoteConfig::FetchAvConfInternal(const AuthInfo& auth, bool first_fetch) {
  const int64_t start_ms = rtc::TimeMillis();
  conf_fetcher_->FetchWithRetry(
      auth, !first_fetch, keyword_values_, profile_,
      [this, first_fetch, auth, start_ms](bool success,
                                          const std::map<std::string, std::string>& answer) {
        OnAvConfResult(first_fetch, auth, start_ms, success, answer);
      });
  return 0;
}

int SdkRemoteConfig::FetchAvConfAsync(const AuthInfo& auth) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (avfuture_.valid() &&
      avfuture_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    SDK_LOG(LS_ERROR) << "avfuture_ is busy.";
    return -1;
  }
  SDK_LOG(LS_INFO) << "avfuture_ is ready.";
  avfuture_ = std::async(std::launch::async, [this, auth] { FetchAvConfInternal(auth, false); });
  return 0;
}

void SdkRemoteConfig::OnAvConfResult(bool first_fetch, const AuthInfo& auth, int64_t start_ms,
                                     bool success,
                                     const std::map<std::string, std::string>& answer) {
  SDK_LOG(LS_INFO) << "avconfig result is " << (success ? 1 : 0);
  const int64_t elapsed_ms = rtc::TimeMillis() - start_ms;
  if (!success) {
    if (first_fetch) FetchAvConfAsync(auth);
    return;
  }
  for (const auto& entry : answer) {
    SDK_LOG(LS_INFO) << "Got avconf[" << entry.first << "] = " << entry.second;
  }
  auto entry = [&answer](const char* key) {
    auto it = answer.find(key);
    return it == answer.end() ? std::string() : it->second;
  };
  storage_->Set("AVCONF", ParseAudioConfigFromAvConf(entry("config")));
  storage_->Set("VIDEO_INFO", ParseEngineSwitchesFromAvConf(entry("user_specified")));
  storage_->Set("GRAY_CONF", ParseConfigurationListFromAvConf(entry("user_specifed_group")));
  const std::string video_info = storage_->Get("VIDEO_INFO");
  // Read before the lock: the storage may be the application's.
  const std::string gray_conf = storage_->Get("GRAY_CONF");
  // Read before the lock: the participation state is another component's.
  const bool joined = joined_();

  const bool first_answer = !avconf_ready_.load();
  bool quality_parsed = false;
  EngineSwitchConfig engine;
  QualitySwitchConfig quality;
  {
    // Only the records are parsed and copied under the lock; the process-wide
    // switches and options are set from the copies after it.
    rtc::MutexLock hold(&switches_mutex_);
    if (first_answer) {
      if (ParseEngineSwitches(video_info, &engine_switches_)) {
        SDK_LOG_CLASS(LS_INFO, "KivSDKInterfaceImpl:GslbInternal:UserSpecified")
            << PrintUserSpecified(engine_switches_);
      }
      if (ParseConfigurationList(gray_conf, &engine_switches_)) {
        SDK_LOG_CLASS(LS_INFO, "KivSDKInterfaceImpl:GslbInternal:UserSpecifiedGrop")
            << PrintUserSpecified(engine_switches_);
      }
    }
    quality_parsed = ParseQualitySwitches(video_info, &quality_switches_);
    if (KivGlobalConfig::GetEnablePreprocess() && !engine_switches_.enable_render_capture_mode)
      engine_switches_.enable_render_capture_mode = true;
    engine = engine_switches_;
    quality = quality_switches_;
  }

  ServerFeatureSwitches& switches = GetServerFeatureSwitches();
  if (first_answer) {
    TurnOnAudioRedNack();
    SDK_LOG_CLASS(LS_INFO, "KivSDKInterfaceImpl:GslbInternal: enable_audio_25k_3red_nack = ")
        << KivGlobalConfig::enable_audio_25k_3red_nack.load();
    SetOptionValue("enable_stream_jitter_opt", "false");
    SetOptionValue("enable_new_agc", engine.enable_new_agc ? "true" : "false");
    switches.enable_new_gcc = engine.enable_new_gcc;
    switches.enable_gcc_padding = engine.enable_gcc_padding;
    switches.EnableResetAudioDevice_ = engine.enable_adm_reset;
  }
  int ice_flags = static_cast<int>(engine.ice_flags);
  if (KivGlobalConfig::connect_to_which_rtc_ != KivGlobalConfig::kStandardRtc) ice_flags |= 2;
  KivGlobalConfig::ice_flags = ice_flags;

  if (quality_parsed) {
    if (joined) {
      // Held back while joined: the media engine keeps the switches it joined with.
      switches.disable_log_and_stats_report = quality.disable_log_and_stats_report;
      SDK_LOG_CLASS(LS_INFO, "KivSDKInterfaceImpl:FetchAvConfInternal:disable_log_and_stats_report")
          << quality.disable_log_and_stats_report;
    } else {
      ApplyServerFeatureSwitches(quality);
      SDK_LOG_CLASS(LS_INFO, "KivSDKInterfaceImpl:FetchAvConfInternal:UserSpecifiedChangableInfo")
          << PrintUserSpecifiedChangableInfo(quality);
    }
    KivGlobalConfig::global_software_3a_is_activated = quality.enable_nimbra_aec;
    KivGlobalConfig::min_volume_threshold = quality.min_volume_threshold;
    SDK_LOG(LS_INFO) << "[audio]KivSDKInterfaceImpl:min_volume_threshold = "
                     << quality.min_volume_threshold;
  }
  avconf_ready_.exchange(true);
  SDK_LOG(LS_INFO) << "avconfig applied in " << elapsed_ms << " ms";
  recorder_->RecordAvConfResult(0, elapsed_ms);
}

void SdkRemoteConfig::StopRemoteConfigFetch() {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (!avfuture_.valid()) return;
  conf_fetcher_->Stop();
  avfuture_.wait();
}
