#include "webrtc/api/kiv_global_config.h"

#include <vector>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/status_store.h"

namespace webrtc {

// Every setting with its type and its value at process start: the one
// place these values are written. Each row defines its member below and
// lists it in Settings().
#define KIV_GLOBAL_CONFIG_SETTINGS(X)                 \
  /* Modes and roles. */                              \
  X(int, engine_mode_, 1)                             \
  X(int, scene_mode_, 0)                              \
  X(int, low_performance_mode_, 0)                    \
  X(int, codec_type_, 0)                              \
  X(int, connect_to_which_rtc_, kStandardRtc)         \
  X(int, psnr_output_mode_, 0)                        \
  X(int, signal_mode_, 1)                             \
  /* Software 3A and audio processing. */             \
  X(bool, software_3a_is_activated, false)            \
  X(bool, is_software_3a_enable_manually, false)      \
  X(bool, software_3a_forced_, false)                 \
  X(int, global_software_3a_is_activated, 3)          \
  X(bool, aec_, true)                                 \
  X(bool, ans_, true)                                 \
  X(bool, agc_, true)                                 \
  X(bool, application_3a_manual_, false)              \
  X(bool, application_aec_, true)                     \
  X(bool, application_ans_, true)                     \
  X(bool, application_agc_, true)                     \
  X(int, min_volume_threshold, 5)                     \
  X(bool, audio_dtx_enabled_, false)                  \
  X(bool, intelligent_denoise_, false)                \
  X(bool, intelligent_denoise_ready_, false)          \
  X(bool, earback_, false)                            \
  X(bool, enable_audio_25k_3red_nack, false)          \
  /* Mute and record state. */                        \
  X(bool, local_audio_muted_, false)                  \
  X(bool, audio_record_enabled_, true)                \
  X(bool, mute_all_remote_audio_, false)              \
  X(bool, mute_all_remote_video_, false)              \
  X(int, mute_local_audio_mode_, 1)                   \
  /* Video. */                                        \
  X(bool, enable_fake_h264_decoder_, false)           \
  X(bool, camera_capture_1080p_, false)               \
  X(bool, log_print_, false)                          \
  X(bool, enable_preprocess_, false)                  \
  X(bool, i_op_enable_, false)                        \
  X(int, i_op_min_i_interval, 1000)                   \
  X(int, i_op_min_qplimit_interval_, 1000)            \
  X(int, i_op_fast_i_interval_, 500)                  \
  /* Media extension and transport. */               \
  X(bool, audio_media_extension_enabled_, true)       \
  X(bool, video_media_extension_enabled_, true)       \
  X(int, ice_flags, 1)                                \
  X(bool, enable_ice_candidate_pool_, false)          \
  X(bool, enable_avsync_verifier_, false)             \
  /* Stored application settings. */                  \
  X(bool, enable_audio_usb_recorder_, false)          \
  X(bool, enable_audio_usb_player_, false)            \
  X(bool, use_external_audio_record_, false)          \
  X(bool, use_external_audio_player_, false)          \
  X(bool, media_player_mode_, false)                  \
  X(int, external_audio_playout_samplerate_, 0)       \
  X(int, external_audio_playout_channels_, 0)

#define KIV_DEFINE_SETTING(type, name, initial) std::atomic<type> KivGlobalConfig::name{initial};
KIV_GLOBAL_CONFIG_SETTINGS(KIV_DEFINE_SETTING)
#undef KIV_DEFINE_SETTING

const std::vector<KivGlobalConfig::Setting>& KivGlobalConfig::Settings() {
#define KIV_LIST_SETTING(type, name, initial) \
  {#name, static_cast<long long>(initial),    \
   []() -> long long { return static_cast<long long>(KivGlobalConfig::name.load()); }},
  static const std::vector<Setting> settings = {KIV_GLOBAL_CONFIG_SETTINGS(KIV_LIST_SETTING)};
#undef KIV_LIST_SETTING
  return settings;
}

void KivGlobalConfig::SetConfig(const GlobalConfigRecord* record) {
  if (!record)
    return;
  earback_ = record->earback;
  psnr_output_mode_ = record->psnr_output_mode;
  log_print_ = record->log_print;
  enable_preprocess_ = record->enable_preprocess;
  local_audio_muted_ = false;
  audio_record_enabled_ = true;
  is_software_3a_enable_manually = record->software_3a_manual;
  aec_ = record->aec;
  ans_ = record->ans;
  agc_ = record->agc;
  // The application's own aec/ans/agc choice is kept for every join, and puts
  // software 3A in force now that the choice is known: the configuration's
  // parser asked for forcing before the manual flag reached us, so without
  // this the explicit choice never reached the processing module.
  application_3a_manual_ = record->software_3a_manual;
  application_aec_ = record->aec;
  application_ans_ = record->ans;
  application_agc_ = record->agc;
  if (record->software_3a_manual) SetSoftware3AState(true);
  engine_mode_ = record->engine_mode;

  const int scene = record->scene_mode;
  if (software_3a_forced_ || IsEnabledSw3AManually() || software_3a_is_activated) {
    scene_mode_ = (scene == 0 || scene == 256) ? 768 : scene;
  } else if (scene == 512 || scene == 768) {
    scene_mode_ = 0;
    RTC_LOG(LS_INFO) << "[audio]::KivGlobalConfig::SetConfig ---we switch scene mode to "
                        "SCENE_DEFAULT_MODE, because none of software condition are activated.";
  } else {
    scene_mode_ = scene;
  }
  RTC_LOG(LS_INFO) << "[audio]::KivGlobalConfig::SetConfig---engine mode =" << engine_mode_
                   << ", scene mode = " << scene_mode_ << ",earback_=" << earback_
                   << ", psnr_output_mode_=" << psnr_output_mode_ << ",log_print_=" << log_print_
                   << ", enable preprocess = " << enable_preprocess_;
  if (is_software_3a_enable_manually) {
    RTC_LOG(LS_INFO) << "[audio]::KivGlobalConfig::SetConfig---is_software 3a enable manually ="
                     << is_software_3a_enable_manually << ", aec = " << aec_ << ", ans = " << ans_
                     << ", agc = " << agc_;
  }
}

bool KivGlobalConfig::IsEnabledSw3AManually() {
  const bool manual = is_software_3a_enable_manually;
  RTC_LOG(LS_INFO) << "[audio] IsEnabledSw3AManually = " << manual;
  return manual;
}

void KivGlobalConfig::SetSoftware3AState(bool enabled) {
  if (software_3a_is_activated) {
    software_3a_forced_ = true;
    RTC_LOG(LS_INFO) << "[audio]:SetSoftware3AState status:enable = " << enabled
                     << ", software_3a_is_activated = " << 1;
  } else if (is_software_3a_enable_manually) {
    software_3a_forced_ = true;
    RTC_LOG(LS_INFO) << "[audio]:SetSoftware3AState status:enable = " << enabled
                     << ", is_software_3a_enable_manually = " << 1;
  } else {
    RTC_LOG(LS_INFO) << "[audio]:SetSoftware3AState status:enable = " << enabled
                     << ", global_software_3a_is_activated = "
                     << global_software_3a_is_activated.load();
  }
}

void KivGlobalConfig::EnableFake264Decoder(bool enable) {
  enable_fake_h264_decoder_ = enable;
  RTC_LOG(LS_INFO) << "EnableFake264Decoder :" << enable;
}

void KivGlobalConfig::SetLocalAudioMuted(bool muted) {
  local_audio_muted_ = muted;
  RTC_LOG(LS_INFO) << "SetLocalAudioMuted :" << muted;
}

void KivGlobalConfig::SetAudioRecordEnabled(bool enabled) {
  audio_record_enabled_ = enabled;
  RTC_LOG(LS_INFO) << "SetAudioRecordEnabled :" << enabled;
}

void KivGlobalConfig::MuteAllRemoteAudio(bool muted) {
  mute_all_remote_audio_ = muted;
  RTC_LOG(LS_INFO) << "MuteAllRemoteAudio :" << muted;
}

void KivGlobalConfig::MuteAllRemoteVideo(bool mute) {
  mute_all_remote_video_ = mute;
  RTC_LOG(LS_INFO) << "MuteAllRemoteVideo :" << mute;
}

void KivGlobalConfig::SetMuteLocalAudioMode(int mode) {
  mute_local_audio_mode_ = mode;
  RTC_LOG(LS_INFO) << "SetMuteLocalAudioMode :" << mode;
}

// Software 3A once forced stays in force for the process: a join resets the
// per-call state only.
void KivGlobalConfig::ResetStatus() {
  RTC_LOG(LS_INFO) << "KivGlobalConfig::ResetStatus!";
  local_audio_muted_ = false;
  audio_record_enabled_ = true;
  mute_all_remote_audio_ = false;
  mute_all_remote_video_ = false;
  software_3a_is_activated = false;
  // An application's explicit choice holds for every call of the process;
  // without one these are manual 3A off and every switch on.
  is_software_3a_enable_manually = application_3a_manual_.load();
  aec_ = application_aec_.load();
  ans_ = application_ans_.load();
  agc_ = application_agc_.load();
  StatusStore::Instance()->SetBool(true, StatusStore::kAudioEnable, true);
  StatusStore::Instance()->SetBool(true, StatusStore::kVideoEnable, true);
}

}  // namespace webrtc
