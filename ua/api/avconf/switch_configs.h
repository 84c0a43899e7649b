#ifndef UA_API_AVCONF_SWITCH_CONFIGS_H_
#define UA_API_AVCONF_SWITCH_CONFIGS_H_

#include <stdint.h>

#include <string>

// The switch records the stored remote configuration texts fill.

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

#endif  // UA_API_AVCONF_SWITCH_CONFIGS_H_
