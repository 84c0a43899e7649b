#ifndef UA_API_SDK_IMPL_SERVER_FEATURE_SWITCHES_H_
#define UA_API_SDK_IMPL_SERVER_FEATURE_SWITCHES_H_

#include <atomic>

#include "ua/api/sdk_impl/global_config.h"

// The process-wide switches the SDK core writes from its configuration and
// the media engine reads directly. Each is an atomic of its own: a reader
// never waits and sees the old or the new value of each switch; the set is
// not applied as a whole.
struct ServerFeatureSwitches {
  // From the quality switches (ApplyServerFeatureSwitches).
  std::atomic<bool> enable_video_openh264_scc{false};
  std::atomic<bool> enable_avsync_opt{true};
  std::atomic<bool> enable_quality_preference_mode{false};
  std::atomic<int> enable_neteq_optimize{0};
  std::atomic<int> enable_audio_bw_adpt{0};
  std::atomic<int> enable_audio_arq_lag_opt{1};
  std::atomic<int> enable_video_adapt_nack_rs{0};
  std::atomic<int> enable_bw_alloc_adjust{0};
  // 1 selects the BBR send-side controller.
  std::atomic<int> enable_bbr{0};
  std::atomic<int> disable_log_and_stats_report{0};
  std::atomic<bool> adapt_resolution_framerate{false};
  std::atomic<int> video_quality_mode{0};
  std::atomic<int> openh264_ltr{0};
  std::atomic<int> openh264_tlweights{0};
  std::atomic<bool> max_framerate{false};
  std::atomic<bool> max_resolution{false};
  std::atomic<bool> fix_spsppsid{false};
  std::atomic<bool> wrenlo_sccopt{false};
  std::atomic<bool> adapt_start_bitrate{false};
  std::atomic<bool> wrenlo_maxqp{false};
  std::atomic<bool> enable_cabac{false};
  std::atomic<int> qos_optimize_h5{0};
  std::atomic<int> pxf_params_profile{0};
  std::atomic<bool> pxf_filter_enabled{false};
  std::atomic<int> pxf_filter_strength{0};
  std::atomic<bool> pxf_profile_5_6{false};
  std::atomic<bool> g_enable_stereo_mode{false};

  // Set at construction of the SDK core and by its configuration result.
  std::atomic<bool> enable_new_gcc{false};
  std::atomic<bool> enable_gcc_padding{true};
  std::atomic<bool> EnableResetAudioDevice_{false};
};

// The process's switches.
ServerFeatureSwitches& GetServerFeatureSwitches();

// Turns on the audio NACK with redundant RED copies in both of its readers,
// which cannot read the SDK core: NetEq's copy (its statistics) and the
// media engine's (the codecs' "nack" feedback, the RED sender's distances
// and the padding). Codecs and channels made before the call keep what they had.
void TurnOnAudioRedNack();

// Copies `quality` into the switches (the video strategy bits 7-8 have the
// last word on adapt_resolution_framerate) and logs the encoder summary.
void ApplyServerFeatureSwitches(const QualitySwitchConfig& quality);

#endif  // UA_API_SDK_IMPL_SERVER_FEATURE_SWITCHES_H_
