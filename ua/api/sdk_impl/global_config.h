#ifndef UA_API_SDK_IMPL_GLOBAL_CONFIG_H_
#define UA_API_SDK_IMPL_GLOBAL_CONFIG_H_

#include <stdint.h>

#include <string>

// The SDK core's configuration records, the readers of the application
// extras, and the process-wide option map.

// Engine switches, filled from the stored "VIDEO_INFO" and "GRAY_CONF" texts.
struct EngineSwitchConfig {
  int32_t video_width = 0;
  int32_t video_height = 0;
  int32_t video_fps = 0;
  int32_t video_fps_second = 0;
  bool enable_simulcast = false;
  bool enable_render_capture_mode = false;
  bool enable_stream_jitter_opt = false;
  bool enable_new_agc = false;
  bool enable_new_gcc = false;
  bool enable_audio_25k_3red_nack = false;
  bool enable_tcp_turn = false;
  bool enable_gcc_padding = true;
  bool enable_adm_reset = false;
  bool enable_6sp_hps = true;
  int32_t enable_signal_mode = 0;
  int32_t enable_signal_mode_permillage = 0;
  uint32_t i_frame_optimize = 23200;
  uint32_t ice_flags = 1;
  int32_t reserved = 0;
  bool enable_texture_decode = false;
  bool enable_texture_encode = false;
  bool enable_quic = false;
};

// Quality switches, filled from the stored "VIDEO_INFO" text; most become
// server feature switches.
struct QualitySwitchConfig {
  bool enable_1v1_singlestream = false;
  bool enable_adapt_bitrate_framerate_resolution = false;
  bool enable_quality_preference_mode = false;
  int32_t enable_neteq_optimize = 0;
  int32_t enable_avsync_opt = 1;
  bool enable_bwe_status_report = false;
  bool enable_video_openh264_scc = false;
  int32_t enable_audio_bw_adpt = 0;
  int32_t enable_audio_arq_lag_opt = 1;
  int32_t enable_video_quality_mode = 1;
  int32_t enable_video_adapt_nack_rs = 0;
  int32_t enable_bw_alloc_adjust = 0;
  uint32_t enable_video_enc_strategy = 0;
  int32_t enable_bbr = 0;
  int32_t disable_log_and_stats_report = 0;
  int32_t enable_nimbra_aec = 3;
  int32_t min_volume_threshold = 5;
  int32_t pxf_params_profile = 0;
  int32_t enable_linux_audio_strategy = 1;
};

// The user-specified settings of the extras, handed to the provider.
struct GlobalConfigRecord {
  int32_t engine_mode = 1;
  int32_t scene_mode = 0;
  bool earback = false;
  int32_t psnr_output_mode = 0;
  bool log_print = false;
  bool enable_preprocess = false;
  // 1 "DEFAULT", 2 "WEBSOCKET", 0 none.
  int32_t signal_type = 0;
  bool software_3a_manual = false;
  bool aec = true;
  bool ans = true;
  bool agc = true;
};

// The dumps logged for the two switch records.
std::string PrintUserSpecified(const EngineSwitchConfig& config);
std::string PrintUserSpecifiedChangableInfo(const QualitySwitchConfig& config);

// The member `key` of the JSON object text `extras` as text (strings as they
// are, numbers in decimal, booleans "true"/"false", null ""); "" when the text
// is not a JSON object, the key is missing, or the member is an array or an
// object.
std::string GetExtraValue(const std::string& extras, const std::string& key);

// Reads the user-specified keys of `extras` into `record` and the
// KivGlobalConfig settings; `environment` takes 0 "RELEASE", 1 "DAILY_TEST"
// or 2 "PRE_RELEASE" when the key names one. Returns 0.
int ParseGlobalConfig(const std::string& extras, GlobalConfigRecord* record, int32_t* environment);

// The process-wide option map, each access under its own lock.
void SetOptionValue(const std::string& key, const std::string& value);
// "" when the key is absent.
std::string GetOptionValue(const std::string& key);

#endif  // UA_API_SDK_IMPL_GLOBAL_CONFIG_H_
