#include "webrtc/media/base/kiv_global_config.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/status_store.h"

namespace webrtc {

std::atomic<int> KivGlobalConfig::connect_to_which_rtc_{KivGlobalConfig::kStandardRtc};
std::atomic<int> KivGlobalConfig::global_software_3a_is_activated{3};
std::atomic<bool> KivGlobalConfig::software_3a_is_activated{false};
std::atomic<int> KivGlobalConfig::min_volume_threshold{5};
std::atomic<int> KivGlobalConfig::signal_mode_report_value{0};
std::atomic<int> KivGlobalConfig::ice_flags{1};
std::atomic<int> KivGlobalConfig::engine_mode_{1};
std::atomic<int> KivGlobalConfig::scene_mode_{0};
std::atomic<bool> KivGlobalConfig::software_3a_state_{false};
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
std::atomic<int> KivGlobalConfig::mute_local_audio_mode_{0};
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
std::atomic<bool> KivGlobalConfig::aec_enabled_{true};
std::atomic<bool> KivGlobalConfig::ans_enabled_{true};
std::atomic<bool> KivGlobalConfig::agc_enabled_{true};

void KivGlobalConfig::SetSoftware3AState(bool enabled) {
  RTC_LOG(LS_INFO) << "[audio] SetSoftware3AState " << enabled
                   << ", global_software_3a_is_activated=" << global_software_3a_is_activated.load();
  software_3a_state_ = enabled || software_3a_is_activated || manual_3a_;
}

void KivGlobalConfig::ResetStatus() {
  local_audio_muted_ = false;
  recording_enabled_ = true;
  remote_audio_muted_ = false;
  remote_video_muted_ = false;
  software_3a_is_activated = false;
  software_3a_state_ = false;
  manual_3a_ = false;
  aec_enabled_ = true;
  ans_enabled_ = true;
  agc_enabled_ = true;
  StatusStore::Instance()->SetBool(true, StatusStore::kAudioEnable, true);
  StatusStore::Instance()->SetBool(true, StatusStore::kVideoEnable, true);
}

}  // namespace webrtc
