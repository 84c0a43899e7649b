/*
 * Holds process-wide call settings in static atomics and decides which scene mode is in force.
 * SetConfig copies a record in and adjusts its scene by three software 3A flags;
 * SetSoftware3AState can turn on the forced one, and ResetStatus puts the per-call part back to
 * its start values. Each field is atomic on its own with no lock around a group, so a reader on
 * another thread can see new and old values side by side while SetConfig or ResetStatus runs.
 */
#include "webrtc/media/base/kiv_global_config.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/status_store.h"

namespace webrtc {

std::atomic<int> KivGlobalConfig::connect_to_which_rtc_{KivGlobalConfig::kStandardRtc};
// An atomic with a literal initialiser is constant-initialised, so its value is in place before
// any static object's run-time constructor can read it.
std::atomic<int> KivGlobalConfig::global_software_3a_is_activated{3};
std::atomic<bool> KivGlobalConfig::software_3a_is_activated{false};
std::atomic<int> KivGlobalConfig::min_volume_threshold{5};
std::atomic<int> KivGlobalConfig::signal_mode_report_value{0};
std::atomic<int> KivGlobalConfig::ice_flags{1};
std::atomic<int> KivGlobalConfig::engine_mode_{1};
std::atomic<int> KivGlobalConfig::scene_mode_{0};
std::atomic<bool> KivGlobalConfig::software_3a_forced_{false};
std::atomic<int> KivGlobalConfig::psnr_output_mode_{0};
std::atomic<bool> KivGlobalConfig::log_print_{false};
std::atomic<bool> KivGlobalConfig::fake_h264_decoder_{false};
std::atomic<bool> KivGlobalConfig::enable_audio_25k_3red_nack{false};
std::atomic<int> KivGlobalConfig::codec_type_{0};
std::atomic<bool> KivGlobalConfig::audio_usb_recorder_{false};
std::atomic<bool> KivGlobalConfig::audio_usb_player_{false};
std::atomic<bool> KivGlobalConfig::camera_capture_1080p_{false};
std::atomic<bool> KivGlobalConfig::external_audio_record_{false};
std::atomic<bool> KivGlobalConfig::external_audio_player_{false};
std::atomic<int> KivGlobalConfig::external_playout_rate_{16000};
std::atomic<int> KivGlobalConfig::external_playout_channels_{1};
std::atomic<bool> KivGlobalConfig::media_player_mode_{false};
std::atomic<int> KivGlobalConfig::low_performance_mode_{0};
std::atomic<int> KivGlobalConfig::mute_local_audio_mode_{1};
std::atomic<bool> KivGlobalConfig::audio_dtx_enabled_{false};
std::atomic<bool> KivGlobalConfig::enable_preprocess_{false};
// Audio settings and effects.
std::atomic<bool> KivGlobalConfig::intelligent_denoise_{false};
std::atomic<bool> KivGlobalConfig::earback_{false};
std::atomic<bool> KivGlobalConfig::denoise_ready_flag{false};
std::atomic<bool> KivGlobalConfig::manual_3a_{false};
std::atomic<bool> KivGlobalConfig::local_audio_muted_{false};
std::atomic<bool> KivGlobalConfig::recording_enabled_{true};
std::atomic<bool> KivGlobalConfig::remote_audio_muted_{false};
std::atomic<bool> KivGlobalConfig::remote_video_muted_{false};
// ResetStatus writes the same values to these three, so a new default has to change in both
// places.
std::atomic<bool> KivGlobalConfig::aec_enabled_{true};
std::atomic<bool> KivGlobalConfig::ans_enabled_{true};
std::atomic<bool> KivGlobalConfig::agc_enabled_{true};

void KivGlobalConfig::SetConfig(const GlobalConfigRecord* record) {
  if (!record)
    return;
  earback_ = record->earback;
  psnr_output_mode_ = record->psnr_output_mode;
  log_print_ = record->log_print;
  enable_preprocess_ = record->enable_preprocess;
  // A new configuration also ends a local mute and turns recording back on; the remote mutes are
  // left alone.
  local_audio_muted_ = false;
  recording_enabled_ = true;
  // Has to be stored before the scene is worked out, since IsEnabledSw3AManually reads it;
  // otherwise the previous record's choice would decide.
  manual_3a_ = record->software_3a_manual;
  aec_enabled_ = record->aec;
  ans_enabled_ = record->ans;
  agc_enabled_ = record->agc;
  engine_mode_ = record->engine_mode;

  const int scene = record->scene_mode;
  // With any of the three flags set, 0 and 256 become 768 and other scenes are kept, so 512 stays
  // 512. With none set, 512 and 768 fall back to 0 and 256 stays 256. The manual check writes a
  // log line of its own, which is skipped when software 3A is already forced.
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
  if (manual_3a_) {
    RTC_LOG(LS_INFO) << "[audio]::KivGlobalConfig::SetConfig---is_software 3a enable manually ="
                     << manual_3a_ << ", aec = " << aec_enabled_ << ", ans = " << ans_enabled_
                     << ", agc = " << agc_enabled_;
  }
}

bool KivGlobalConfig::IsEnabledSw3AManually() {
  // Read once, so the logged and the returned value agree even if another thread writes in
  // between.
  const bool manual = manual_3a_;
  RTC_LOG(LS_INFO) << "[audio] IsEnabledSw3AManually = " << manual;
  return manual;
}

// The argument goes to the log only; what decides is whether software 3A is activated or chosen
// manually. With either, the forced flag is set, for false as well; with neither, nothing changes.
// The activated flag is tested first, so it is the reason logged when both hold.
void KivGlobalConfig::SetSoftware3AState(bool enabled) {
  if (software_3a_is_activated) {
    software_3a_forced_ = true;
    RTC_LOG(LS_INFO) << "[audio]:SetSoftware3AState status:enable = " << enabled
                     << ", software_3a_is_activated = " << 1;
  } else if (manual_3a_) {
    software_3a_forced_ = true;
    RTC_LOG(LS_INFO) << "[audio]:SetSoftware3AState status:enable = " << enabled
                     << ", is_software_3a_enable_manually = " << 1;
  } else {
    RTC_LOG(LS_INFO) << "[audio]:SetSoftware3AState status:enable = " << enabled
                     << ", global_software_3a_is_activated = "
                     << global_software_3a_is_activated.load();
  }
}

// ResetStatus does not touch this flag, so the choice lasts across joins.
void KivGlobalConfig::EnableFake264Decoder(bool enable) {
  fake_h264_decoder_ = enable;
  RTC_LOG(LS_INFO) << "EnableFake264Decoder :" << enable;
}

// Software 3A once forced stays in force for the process: a join resets the
// per-call state only.
void KivGlobalConfig::ResetStatus() {
  RTC_LOG(LS_INFO) << "KivGlobalConfig::ResetStatus!";
  local_audio_muted_ = false;
  recording_enabled_ = true;
  remote_audio_muted_ = false;
  remote_video_muted_ = false;
  // After a reset the activated flag has to be set again before it counts in SetConfig or
  // SetSoftware3AState. The stored scene mode is not reset and stays until the next SetConfig.
  software_3a_is_activated = false;
  manual_3a_ = false;
  aec_enabled_ = true;
  ans_enabled_ = true;
  agc_enabled_ = true;
  // These two switches are kept in the status store and not in this class, so they are set there
  // separately.
  StatusStore::Instance()->SetBool(true, StatusStore::kAudioEnable, true);
  StatusStore::Instance()->SetBool(true, StatusStore::kVideoEnable, true);
}

}  // namespace webrtc
