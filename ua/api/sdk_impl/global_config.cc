#include "ua/api/sdk_impl/global_config.h"

#include <string.h>
#include <strings.h>

#include <map>
#include <memory>
#include <sstream>

#include <json/json.h>

#include "ua/test/avsync_verifier/avsync_verifier.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/option_map.h"

using webrtc::KivGlobalConfig;

namespace {

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string PrintUserSpecified(const EngineSwitchConfig& c) {
  std::ostringstream out;
  out << "{ video_height = " << c.video_height << ", video_width = " << c.video_width
      << ", video_fps = " << c.video_fps << ", video_fps = " << c.video_fps_second
      << ", enable_simulcast = " << c.enable_simulcast
      << ", enable_render_capture_mode = " << c.enable_render_capture_mode
      << ", enable_stream_jitter_opt = " << c.enable_stream_jitter_opt
      << ", enable_new_agc = " << c.enable_new_agc << ", enable_new_gcc = " << c.enable_new_gcc
      << ", enable_audio_25k_3red_nack = " << c.enable_audio_25k_3red_nack
      << ", enable_tcp_turn = " << c.enable_tcp_turn
      << ", enable_gcc_padding = " << c.enable_gcc_padding
      << ", enable_adm_reset = " << c.enable_adm_reset << ", enable_6sp_hps" << c.enable_6sp_hps
      << ", enable_signal_mode = " << c.enable_signal_mode
      << ", enable_signal_mode_permillage = " << c.enable_signal_mode_permillage
      << ", i_frame_optimize = " << c.i_frame_optimize << ", ice_flags = " << c.ice_flags
      << ", enable_texture_encode = " << c.enable_texture_encode
      << ", enable_texture_decode = " << c.enable_texture_decode
      << ", enable_quic = " << c.enable_quic << " }";
  return out.str();
}

std::string PrintUserSpecifiedChangableInfo(const QualitySwitchConfig& c) {
  std::ostringstream out;
  out << "{ enable_1v1_singlestream = " << c.enable_1v1_singlestream
      << ", enable_adapt_bitrate_framerate_resolution = "
      << c.enable_adapt_bitrate_framerate_resolution
      << ", enable_quality_preference_mode = " << c.enable_quality_preference_mode
      << ", enable_neteq_optimize = " << c.enable_neteq_optimize
      << ", enable_avsync_opt = " << c.enable_avsync_opt
      << ", enable_bwe_status_report = " << c.enable_bwe_status_report
      << ", enable_video_openh264_scc = " << c.enable_video_openh264_scc
      << ", enable_audio_bw_adpt = " << c.enable_audio_bw_adpt
      << ", enable_audio_arq_lag_opt = " << c.enable_audio_arq_lag_opt
      << ", enable_video_quality_mode = " << c.enable_video_quality_mode
      << ", enable_video_adapt_nack_rs = " << c.enable_video_adapt_nack_rs
      << ", enable_bw_alloc_adjust = " << c.enable_bw_alloc_adjust
      << ", enable_video_enc_strategy = " << c.enable_video_enc_strategy
      << ", disable_log_and_stats_report = " << c.disable_log_and_stats_report
      << ", enable_nimbra_aec = " << c.enable_nimbra_aec
      << ", min_volume_threshold = " << c.min_volume_threshold
      << ", pxf_params_profile = " << c.pxf_params_profile << " }";
  return out.str();
}

std::string GetExtraValue(const std::string& extras, const std::string& key) {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(extras.data(), extras.data() + extras.size(), &root, &errors) ||
      !root.isObject() || !root.isMember(key)) {
    return std::string();
  }
  const Json::Value& value = root[key];
  if (value.isArray() || value.isObject()) return std::string();
  return value.asString();
}

int ParseGlobalConfig(const std::string& extras, GlobalConfigRecord* record,
                      int32_t* environment) {
  auto extra = [&extras](const char* key) { return GetExtraValue(extras, key); };

  const std::string engine = extra("user_specified_engine_mode");
  if (engine == "ENGINE_LOW_QUALITY_MODE") {
    record->engine_mode = 0;
  } else if (engine == "ENGINE_BASIC_QUALITY_MODE" || engine == "ENGINE_DEFAULT_MODE" ||
             engine == "ENGINE_EDUCATION_MODE") {
    record->engine_mode = 1;
  } else if (engine == "ENGINE_HIGH_QUALITY_MODE") {
    record->engine_mode = 16;
  } else if (engine == "ENGINE_STEREO_HIGH_QUALITY_MODE") {
    record->engine_mode = 17;
  }

  const std::string scene = extra("user_specified_scene_mode");
  RTC_LOG(LS_INFO) << "[audio]:parseGlobalConfig---engine_mode = " << engine
                   << ", scene_mode = " << scene;
  if (!scene.empty()) {
    if (scene == "SCENE_DEFAULT_MODE") {
      record->scene_mode = 0;
      KivGlobalConfig::SetSoftware3AState(false);
    }
    if (scene == "SCENE_EDUCATION_MODE" || engine == "ENGINE_EDUCATION_MODE") {
      record->scene_mode = 256;
      KivGlobalConfig::SetSoftware3AState(false);
    }
    if (scene == "SCENE_MEDIA_MODE") {
      record->scene_mode = 512;
      KivGlobalConfig::SetSoftware3AState(true);
      RTC_LOG(LS_INFO) << "[audio] SCENE_MEDIA_MODE: SetSoftware3AState true.";
    }
    if (scene == "SCENE_MUSIC_MODE") {
      record->scene_mode = 768;
      KivGlobalConfig::SetSoftware3AState(true);
      RTC_LOG(LS_INFO) << "[audio]:SCENE_MUSIC_MODE: SetSoftware3AState true.";
    }
  }
  KivGlobalConfig::SetEngineMode(record->engine_mode);
  KivGlobalConfig::SetSceneMode(record->scene_mode);

  if (extra("user_specified_earback") == "TRUE") record->earback = true;

  const std::string psnr = extra("user_specified_psnr_output_mode");
  if (psnr == "PSNR_OFF_MODE") record->psnr_output_mode = 0;
  if (psnr == "PSNR_ON_MODE") record->psnr_output_mode = 1;
  RTC_LOG(LS_INFO) << "psnr_output_mode=" << record->psnr_output_mode;

  const std::string env = extra("user_specified_environment");
  if (env == "RELEASE") *environment = 0;
  else if (env == "PRE_RELEASE") *environment = 2;
  else if (env == "DAILY_TEST") *environment = 1;

  if (extra("user_specified_log_print") == "TRUE") record->log_print = true;

  const std::string codec = extra("user_specified_codec_type");
  int codec_type = 0x000;
  if (codec == "CODEC_TYPE_HARDWARE_ENCODER_HARDWARE_DECODER") codec_type = 0x101;
  else if (codec == "CODEC_TYPE_SOFTWARE_ENCODER_HARDWARE_DECODER") codec_type = 0x001;
  else if (codec == "CODEC_TYPE_HARDWARE_ENCODER_SOFTWARE_DECODER") codec_type = 0x100;
  KivGlobalConfig::SetCodecType(codec_type);

  // Set by the key, or by the "Avsync-Verifier" field trial; never cleared here.
  if (EqualsIgnoringCase(extra("enable_avsync_verifier"), "true") || IsAvsyncVerifierEnabled()) {
    KivGlobalConfig::enable_avsync_verifier_ = true;
  }

  const std::string signal = extra("user_specified_signal_type");
  record->signal_type = signal == "DEFAULT" ? 1 : signal == "WEBSOCKET" ? 2 : 0;

  struct Switch3A {
    const char* key;
    bool GlobalConfigRecord::*field;
    const char* on_text;
    const char* off_text;
  };
  static const Switch3A kSwitches[] = {
      {"user_specified_aec", &GlobalConfigRecord::aec, "[audio] EnableAec: true",
       "[audio] EnableAec: false"},
      {"user_specified_ans", &GlobalConfigRecord::ans, "[audio] EnableAns: true",
       "[audio] EnableAns: false"},
      {"user_specified_agc", &GlobalConfigRecord::agc, "[audio] EnableAgc: true",
       "[audio] EnableAgc: false"},
  };
  for (const Switch3A& s : kSwitches) {
    const std::string value = extra(s.key);
    if (value.empty()) continue;
    record->software_3a_manual = true;
    KivGlobalConfig::SetSoftware3AState(true);
    record->*s.field = value == "TRUE";
    RTC_LOG(LS_INFO) << (record->*s.field ? s.on_text : s.off_text);
  }

  KivGlobalConfig::SetEnableAudioUsbRecorder(
      EqualsIgnoringCase(extra("enable_audio_usb_recorder"), "TRUE"));
  KivGlobalConfig::SetEnableAudioUsbPlayer(
      EqualsIgnoringCase(extra("enable_audio_usb_player"), "TRUE"));
  KivGlobalConfig::SetCameraCapture1080p(extra("user_specified_camera_capture_profile") ==
                                         "CAMERA_CAPTURE_PROFILE_1080P");
  KivGlobalConfig::SetUseExternalAudioRecord(
      EqualsIgnoringCase(extra("user_specified_use_external_audio_record"), "TRUE"));

  if (EqualsIgnoringCase(extra("user_specified_use_external_audio_player"), "TRUE")) {
    KivGlobalConfig::SetUseExternalAudioPlayer(true);
    const std::string rate = extra("user_specified_external_audio_playout_samplerate");
    int playout_rate = 16000;
    for (const char* known : {"8000", "16000", "44100", "48000"}) {
      if (EqualsIgnoringCase(rate, known)) playout_rate = atoi(known);
    }
    KivGlobalConfig::SetExternalAudioPlayoutSampleRate(playout_rate);
    KivGlobalConfig::SetExternalAudioPlayoutChannels(
        extra("user_specified_external_audio_playout_channels") == "2" ? 2 : 1);
  } else {
    KivGlobalConfig::SetUseExternalAudioPlayer(false);
  }

  const bool player_mode = EqualsIgnoringCase(extra("enable_media_player_mode"), "TRUE");
  RTC_LOG(LS_INFO) << (player_mode ? "EnableMediaPlayerMode(true)" : "EnableMediaPlayerMode(false)");
  KivGlobalConfig::SetMediaPlayerMode(player_mode);

  const std::string low = extra("user_specified_low_performance_mode");
  // Digits only: a sign, a blank or anything else gives 0. Values too long for
  // an int saturate instead of overflowing.
  int low_mode = 0;
  if (AllDigits(low)) {
    long long value = 0;
    for (char c : low) {
      value = value * 10 + (c - '0');
      if (value > 0x7fffffff) { value = 0x7fffffff; break; }
    }
    low_mode = static_cast<int>(value);
  }
  KivGlobalConfig::SetLowPerformanceMode(low_mode);
  return 0;
}

void SetOptionValue(const std::string& key, const std::string& value) {
  webrtc::SetOptionMapValue(key, value);
}

std::string GetOptionValue(const std::string& key) { return webrtc::GetOptionMapValue(key); }
