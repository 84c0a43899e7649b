/*
 * Copies one quality configuration into a process-wide set of atomics and from there into the
 * separate copies that calls and the H.264 wrappers read; NetEq's copies are written directly from
 * the configuration. Plain values are stored first, then those derived from the quality mode, the
 * encoder strategy bits and the pxf profile, and the call and H.264 copies come last. A new
 * derived value therefore has to be stored before those copy blocks. The audio NACK with RED is
 * turned on through its own call, and applying a configuration leaves it alone.
 */
#include "ua/api/sdk_impl/server_feature_switches.h"

#include "webrtc/api/call_server_switches.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_dynamic_control.h"
#include "webrtc/modules/audio_coding/neteq/neteq_switches.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"
#include "webrtc/rtc_base/logging.h"

ServerFeatureSwitches& GetServerFeatureSwitches() {
  // Allocated once and never deleted, so a thread that still reads a switch during process exit
  // does not touch a destroyed object. The language runs the initialization once even when several
  // threads make the first call together.
  static ServerFeatureSwitches* switches = new ServerFeatureSwitches();
  return *switches;
}

namespace {

// Bits 7-8 of the strategy (or the quality mode) to the two video switches.
void SetQualityMode(ServerFeatureSwitches& s, int step) {
  // Step 0 only turns the adaptation off and leaves video_quality_mode at its last value. Steps 1,
  // 2 and 3 give modes 0, 1 and 2, and larger steps stay at 2.
  if (step < 1) {
    s.adapt_resolution_framerate = false;
    return;
  }
  s.adapt_resolution_framerate = true;
  s.video_quality_mode = step > 2 ? 2 : step - 1;
}

}  // namespace

void TurnOnAudioRedNack() {
  webrtc::GetNetEqSwitches().enable_audio_25k_3red_nack = true;
  webrtc::KivGlobalConfig::enable_audio_25k_3red_nack = true;
}

void ApplyServerFeatureSwitches(const QualitySwitchConfig& q) {
  ServerFeatureSwitches& s = GetServerFeatureSwitches();
  s.enable_video_openh264_scc = q.enable_video_openh264_scc;
  // Zero and negative values both mean off.
  s.enable_avsync_opt = q.enable_avsync_opt > 0;
  s.enable_quality_preference_mode = q.enable_quality_preference_mode;
  s.enable_neteq_optimize = q.enable_neteq_optimize;
  s.enable_audio_bw_adpt = q.enable_audio_bw_adpt;
  s.enable_audio_arq_lag_opt = q.enable_audio_arq_lag_opt;
  // NetEq reads its own copies (it cannot depend on the SDK core).
  webrtc::GetNetEqSwitches().enable_neteq_optimize = q.enable_neteq_optimize;
  webrtc::GetNetEqSwitches().enable_audio_arq_lag_opt = q.enable_audio_arq_lag_opt;
  s.enable_video_adapt_nack_rs = q.enable_video_adapt_nack_rs;
  s.enable_bw_alloc_adjust = q.enable_bw_alloc_adjust;
  s.enable_bbr = q.enable_bbr;
  s.disable_log_and_stats_report = q.disable_log_and_stats_report;

  // This first pass still counts after the strategy bits are applied: with a quality mode of 3 and
  // bits 7-8 at 0, the second pass turns the adaptation off but video_quality_mode stays 2.
  SetQualityMode(s, q.enable_video_quality_mode);
  // The send side's rate keepers follow the quality mode alone; the encoder
  // strategy below may still turn the resolution adaptation off.
  webrtc::SetVideoQualityModeFlag(q.enable_video_quality_mode >= 1);
  s.openh264_ltr = 0;
  const uint32_t bits = q.enable_video_enc_strategy;
  // The int switches store the result as 1 or 0. For example, 0x12 has bits 1 and 4 set, so
  // openh264_tlweights becomes 1 and fix_spsppsid true.
  auto bit = [bits](int n) { return ((bits >> n) & 1u) != 0; };
  s.openh264_tlweights = bit(1);
  s.max_framerate = bit(2);
  s.max_resolution = bit(3);
  s.fix_spsppsid = bit(4);
  s.wrenlo_sccopt = bit(5);
  s.adapt_start_bitrate = bit(6);
  s.wrenlo_maxqp = bit(9);
  s.enable_cabac = bit(10);
  s.qos_optimize_h5 = bit(16);
  // Every Opus encode reads it, in a module that cannot depend on the core.
  webrtc::QosOptimizeH5Global = s.qos_optimize_h5.load();
  // Two bits give a step from 0 to 3: a strategy of 0x100 gives step 2, so mode 1 with the
  // adaptation on.
  SetQualityMode(s, static_cast<int>((bits >> 7) & 3u));

  s.pxf_params_profile = q.pxf_params_profile;
  if (q.pxf_params_profile != 0) {
    s.pxf_filter_enabled = true;
    s.pxf_filter_strength = 70;
    if (q.pxf_params_profile == 5 || q.pxf_params_profile == 6) s.pxf_profile_5_6 = true;
  } else {
    s.pxf_filter_enabled = false;
    s.pxf_filter_strength = 0;
    s.pxf_profile_5_6 = false;
  }
  // Only the lowest bit counts: 3 turns stereo on, 2 turns it off.
  s.g_enable_stereo_mode = (q.enable_linux_audio_strategy & 1) != 0;

  // Calls read their own copies, as NetEq does.
  webrtc::CallServerSwitches& call = webrtc::GetCallServerSwitches();
  // The decoded strategy bits and the final quality mode exist only in the atomics, so these
  // copies must follow both SetQualityMode calls.
  call.enable_bbr = s.enable_bbr.load();
  call.enable_audio_bw_adpt = s.enable_audio_bw_adpt.load();
  call.enable_bw_alloc_adjust = s.enable_bw_alloc_adjust.load();
  call.adapt_start_bitrate = s.adapt_start_bitrate.load();
  call.enable_cabac = s.enable_cabac.load();
  call.openh264_tlweights = s.openh264_tlweights.load();
  call.enable_avsync_opt = s.enable_avsync_opt.load();
  call.pxf_params_profile = s.pxf_params_profile.load();
  call.adapt_resolution_framerate = s.adapt_resolution_framerate.load();
  call.video_quality_mode = s.video_quality_mode.load();
  call.enable_quality_preference_mode = s.enable_quality_preference_mode.load();
  call.enable_video_adapt_nack_rs = s.enable_video_adapt_nack_rs.load();
  // And so do the H.264 encoder and decoder wrappers.
  webrtc::H264CodecSwitches& h264 = webrtc::GetH264CodecSwitches();
  h264.openh264_ltr = s.openh264_ltr.load();
  h264.openh264_tlweights = s.openh264_tlweights.load();
  h264.fix_spsppsid = s.fix_spsppsid.load();
  h264.wrenlo_sccopt = s.wrenlo_sccopt.load();
  h264.wrenlo_maxqp = s.wrenlo_maxqp.load();
  h264.enable_cabac = s.enable_cabac.load();
  h264.openh264_scc = s.enable_video_openh264_scc.load();
  h264.pxf_params_profile = s.pxf_params_profile.load();
  // The filter values change names here: the two cas fields carry pxf_filter_enabled and
  // pxf_filter_strength, and pxf_bide_enabled carries pxf_profile_5_6.
  h264.pxf_cas_enabled = s.pxf_filter_enabled.load();
  h264.pxf_cas_strength_percent = s.pxf_filter_strength.load();
  h264.pxf_bide_enabled = s.pxf_profile_5_6.load();

  RTC_LOG_TAG(LS_INFO, "KivSDKInterfaceImpl:[enable_video_enc_strategy]:")
      << " openh264_ltr=" << s.openh264_ltr.load()
      << " openh264_tlweights=" << s.openh264_tlweights.load()
      << " max_framerate= " << s.max_framerate.load() << " max_resolution "
      << s.max_resolution.load() << " fix_spsppsid " << s.fix_spsppsid.load()
      << " wrenlo_sccopt " << s.wrenlo_sccopt.load() << " adapt_start_bitrate "
      << s.adapt_start_bitrate.load() << " wrenlo_maxqp " << s.wrenlo_maxqp.load()
      << " enable cabac " << s.enable_cabac.load() << " qos_optimize_h5 "
      << s.qos_optimize_h5.load() << " adapt_resolution_framerate "
      << s.adapt_resolution_framerate.load() << " video_quality_mode "
      << s.video_quality_mode.load() << " g_enable_stereo_mode "
      << s.g_enable_stereo_mode.load();
}
