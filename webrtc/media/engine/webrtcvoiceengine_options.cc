// How the voice engine applies audio options: which echo canceller, gain
// control and noise suppressor run, and what the processing module, the
// device module and new voice channels are given.

#include <algorithm>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/media/engine/webrtcvoiceengine.h"
#include "webrtc/modules/audio_device/audio_config.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/voice_engine/transmit_mixer.h"

namespace cricket {

using webrtc::KivGlobalConfig;

// Sets nearly every option so that a first ApplyOptions brings the engine to a known state. The
// recording and playout sample rates are left unset, which leaves the device's own rates alone.
// The gain values come from default_agc_config_, so that member must be filled first.
AudioOptions WebRtcVoiceEngine::DefaultOptions() const {
  AudioOptions options;
  options.echo_cancellation = true;
  options.residual_echo_detector = true;
  options.aec_level = 2;
  options.ec_mode = 1;
  options.extended_filter_aec = true;
  options.delay_agnostic_aec = true;
  options.aecm_generate_comfort_noise = false;
  options.delay_logging_enabled = true;
  options.auto_gain_control = true;
  options.tx_agc_target_dbov = default_agc_config_.target_level_dbfs;
  options.tx_agc_digital_compression_gain = default_agc_config_.digital_compression_gain_db;
  options.tx_agc_limiter = default_agc_config_.limiter_enable;
  options.adjust_agc_delta = 0;
  options.experimental_agc = false;
  options.noise_suppression = true;
  options.ans_level = 2;
  options.experimental_ns = false;
  options.intelligibility_enhancer = false;
  options.highpass_filter = true;
  options.stereo_swapping = false;
  options.audio_jitter_buffer_max_packets = 50;
  options.audio_jitter_buffer_fast_accelerate = true;
  options.typing_detection = true;
  options.level_control = false;
  return options;
}

// Both conditions must hold; otherwise the options pass through untouched. ApplyOptions does not
// call this, so a caller that wants the forced choices has to run it on the options beforehand.
void WebRtcVoiceEngine::Apply3AStates(AudioOptions* options) const {
  if (!KivGlobalConfig::IsEnabledSw3AManually() || !KivGlobalConfig::IsSoftware3AForced()) return;
  options->noise_suppression = KivGlobalConfig::GetAns();
  options->echo_cancellation = KivGlobalConfig::GetAec();
  options->auto_gain_control = KivGlobalConfig::GetAgc();
  RTC_LOG(LS_INFO) << "[audio] Apply3AStates: ans = " << KivGlobalConfig::GetAns()
                   << ", aec = " << KivGlobalConfig::GetAec()
                   << ", agc = " << KivGlobalConfig::GetAgc();
}

// An unset option generally leaves its setting as it was, so callers can pass only what they want
// to change. Work is done on a copy because the echo, gain and noise steps clear a software switch
// when the device takes over that job; the closing log line therefore shows what was really
// chosen, not what was asked for.
bool WebRtcVoiceEngine::ApplyOptions(const AudioOptions& options_in) {
  RTC_LOG(LS_INFO) << "[audio][ApplyOptions start]: " << options_in.ToString();
  AudioOptions options = options_in;
  // Overrides the caller: the enhancer is off whatever the options say.
  options.intelligibility_enhancer = false;

  // Tests whether the option is present, not whether it is true. An explicit false must get
  // through as well, since that is how a running canceller is switched off.
  if (options.echo_cancellation) ApplyEchoOptions(&options);
  if (options.auto_gain_control) ApplyGainOptions(&options);

  // Values given here are stored in default_agc_config_ and so carry over: a later call that sets
  // only the limiter reuses the target and compression gain from before.
  if (options.tx_agc_target_dbov || options.tx_agc_digital_compression_gain ||
      options.tx_agc_limiter || options.adjust_agc_delta) {
    if (options.tx_agc_target_dbov)
      default_agc_config_.target_level_dbfs = *options.tx_agc_target_dbov;
    if (options.tx_agc_digital_compression_gain)
      default_agc_config_.digital_compression_gain_db = *options.tx_agc_digital_compression_gain;
    if (options.tx_agc_limiter) default_agc_config_.limiter_enable = *options.tx_agc_limiter;
    // The delta is taken from a copy, so repeated calls do not add up. With a stored target of 3
    // and a delta of 1 the log reads from -3dB to -2dB, and the stored target is still 3 next
    // time.
    webrtc::apm_helpers::AgcConfig config = default_agc_config_;
    if (options.adjust_agc_delta) {
      config.target_level_dbfs = static_cast<uint16_t>(config.target_level_dbfs - *options.adjust_agc_delta);
      RTC_LOG(LS_INFO) << "[audio]:Adjusting AGC level from default -"
                       << default_agc_config_.target_level_dbfs << "dB to -"
                       << config.target_level_dbfs << "dB";
    }
    // The gain control gets the stored target: the delta changes the log only.
    webrtc::apm_helpers::SetAgcConfig(apm_.get(), config, default_agc_config_.target_level_dbfs,
                                      default_agc_config_.digital_compression_gain_db);
  }
  // Must be stored before ApplyProcessingConfig, which reads the member and not the option.
  intelligibility_enhancer_ = options.intelligibility_enhancer;

  if (options.noise_suppression) ApplyNoiseOptions(&options);

  if (options.stereo_swapping) {
    RTC_LOG(LS_INFO) << "[audio]:Stereo swapping enabled? " << *options.stereo_swapping;
    // The mixer is null until the core has started.
    if (transmit_mixer_) transmit_mixer_->SetChannelSwap(*options.stereo_swapping);
  }
  if (options.audio_jitter_buffer_max_packets) {
    RTC_LOG(LS_INFO) << "[audio]:NetEq capacity is " << *options.audio_jitter_buffer_max_packets;
    // The capacity never goes below 20 packets: a request for 5 gives 20, while the default of 50
    // is kept.
    channel_config_.acm_config.neteq_config.max_packets_in_buffer =
        std::max(20, *options.audio_jitter_buffer_max_packets);
  }
  if (options.audio_jitter_buffer_fast_accelerate) {
    RTC_LOG(LS_INFO) << "[audio]:NetEq fast mode? " << *options.audio_jitter_buffer_fast_accelerate;
    channel_config_.acm_config.neteq_config.enable_fast_accelerate =
        *options.audio_jitter_buffer_fast_accelerate;
  }
  if (options.typing_detection)
    RTC_LOG(LS_INFO) << "[audio]:Typing detection is enabled? " << *options.typing_detection;

  ApplyProcessingConfig(options);

  if (options.recording_sample_rate) {
    RTC_LOG(LS_INFO) << "[audio]:Recording sample rate is " << *options.recording_sample_rate;
    // A refused rate is only logged; the remaining options still apply and the result stays true.
    if (adm_->SetRecordingSampleRate(*options.recording_sample_rate) != 0)
      RTC_LOG(LS_WARNING) << "SetRecordingSampleRate(" << *options.recording_sample_rate
                          << ") failed, err=" << LastVoiceEngineError();
  }
  if (options.playout_sample_rate) {
    RTC_LOG(LS_INFO) << "[audio]:Playout sample rate is " << *options.playout_sample_rate;
    if (adm_->SetPlayoutSampleRate(*options.playout_sample_rate) != 0)
      RTC_LOG(LS_WARNING) << "SetPlayoutSampleRate(" << *options.playout_sample_rate
                          << ") failed, err=" << LastVoiceEngineError();
  }
  RTC_LOG(LS_INFO) << "[audio][ApplyOptions end]: " << options.ToString();
  return true;
}

// Decides between the device's echo canceller and the software one, then configures the software
// one with the outcome. The echo_cancellation option must be set, since it is dereferenced without
// a check, and it may be false on return although the caller asked for true.
void WebRtcVoiceEngine::ApplyEchoOptions(AudioOptions* options) {
  const bool use_delay_agnostic = options->delay_agnostic_aec.value_or(false);
  const bool built_in_aec = adm_->BuiltInAECIsAvailable();
  if (webrtc::manual_aec_config) {
    if (!webrtc::use_hardware_aec) {
      RTC_LOG(LS_INFO) << "[audio]:Disabling built-in EC since EC will be used instead";
    } else {
      // Saved before the option is cleared, because the device still has to see the caller's
      // choice. A request of true without delay-agnostic mode sends true to the device and leaves
      // the software canceller off.
      const bool requested = *options->echo_cancellation;
      options->echo_cancellation = false;
      RTC_LOG(LS_INFO) << "[audio]:Disabling EC since built-in EC will be used instead";
      adm_->EnableBuiltInAEC(requested && !use_delay_agnostic);
    }
  } else if (built_in_aec) {
    // Delay-agnostic cancellation is done in software, so asking for it keeps the device's
    // canceller off. With the engine defaults both options are true: enable is false, the device
    // is told to stop and software cancellation stays on.
    const bool enable = *options->echo_cancellation && !use_delay_agnostic;
    // Software gives way only if the device both was asked to start and reported success with 0.
    // If the device refuses, echo_cancellation stays true and the software canceller does the
    // work.
    if (adm_->EnableBuiltInAEC(enable) == 0 && enable) {
      options->echo_cancellation = false;
      RTC_LOG(LS_INFO) << "[audio]:Disabling EC since built-in EC will be used instead";
    }
  }
  // From here on the option holds the final software choice, so this call and SetEcStatus must
  // stay below the device decision.
  webrtc::apm_helpers::SetEcMetricsStatus(apm_.get(), *options->echo_cancellation);
  if (options->aecm_generate_comfort_noise)
    RTC_LOG(LS_INFO) << "[audio]:Comfort noise explicitly set to " << *options->aecm_generate_comfort_noise
                     << " (default is false).";
  const int ec_mode = options->ec_mode.value_or(0);
  // Comfort noise is passed on in mode 1 only, which is the engine's default; an unset mode counts
  // as 0 and skips this.
  if (ec_mode == 1) webrtc::apm_helpers::SetAecmMode(apm_.get(), options->aecm_generate_comfort_noise.value_or(false));
  webrtc::apm_helpers::SetEcStatus(apm_.get(), *options->echo_cancellation, webrtc::aec_delay_ms,
                                   ec_mode, options->aec_level.value_or(0));
}

// Requires auto_gain_control to be set. The device is told the choice even when it is false, so
// that its own gain control stops too. Software is switched off only when the device has gain
// control, accepts the call and was asked to run; if it refuses, software control stays as
// requested.
void WebRtcVoiceEngine::ApplyGainOptions(AudioOptions* options) {
  if (adm_->BuiltInAGCIsAvailable() && adm_->EnableBuiltInAGC(*options->auto_gain_control) == 0 &&
      *options->auto_gain_control) {
    options->auto_gain_control = false;
    RTC_LOG(LS_INFO) << "[audio]:Disabling AGC since built-in AGC will be used instead";
  }
  webrtc::apm_helpers::SetAgcStatus(apm_.get(), adm_.get(), *options->auto_gain_control);
}

// Follows the same hand-over as ApplyGainOptions, and likewise needs noise_suppression to be set.
void WebRtcVoiceEngine::ApplyNoiseOptions(AudioOptions* options) {
  if (adm_->BuiltInNSIsAvailable() && adm_->EnableBuiltInNS(*options->noise_suppression) == 0 &&
      *options->noise_suppression) {
    options->noise_suppression = false;
    RTC_LOG(LS_INFO) << "[audio]:Disabling NS since built-in NS will be used instead";
  }
  // Comes after the hand-over and so has the last word: even when the device has just taken over,
  // the software suppressor follows GetAns(). Unlike Apply3AStates, this looks at the forced flag
  // alone.
  if (KivGlobalConfig::IsSoftware3AForced()) {
    options->noise_suppression = KivGlobalConfig::GetAns();
    RTC_LOG(LS_INFO) << "[audio]:Enable Software ANS for music and media mode, and IsAnsEnbaled() = "
                     << KivGlobalConfig::GetAns();
  }
  const int level = options->ans_level.value_or(0);
  webrtc::apm_helpers::SetNsStatus(apm_.get(), *options->noise_suppression, true, level);
  RTC_LOG(LS_INFO) << "[audio]:Enable Software ANS, ns_level = " << level;
}

// The remembered switches go to the module on every call, with the level
// controller and the filters.
void WebRtcVoiceEngine::ApplyProcessingConfig(const AudioOptions& options) {
  // Built empty on each call, so each remembered switch has to be added again or the module would
  // not be told of it.
  webrtc::OptionConfig extra;
  // An unset option keeps the earlier value. If one call sets true and the next leaves it unset,
  // the second still sends true. The two switches below work the same way.
  if (options.delay_agnostic_aec) delay_agnostic_aec_ = options.delay_agnostic_aec;
  if (delay_agnostic_aec_) {
    RTC_LOG(LS_INFO) << "[audio]:Delay agnostic aec is enabled? " << *delay_agnostic_aec_;
    extra.Set(new webrtc::DelayAgnosticOption{*delay_agnostic_aec_});
  }
  if (options.extended_filter_aec) extended_filter_aec_ = options.extended_filter_aec;
  if (extended_filter_aec_) {
    RTC_LOG(LS_INFO) << "[audio]:Extended filter aec is enabled? " << *extended_filter_aec_;
    extra.Set(new webrtc::ExtendedFilterOption{*extended_filter_aec_});
  }
  if (options.experimental_ns) experimental_ns_ = options.experimental_ns;
  if (experimental_ns_) {
    RTC_LOG(LS_INFO) << "[audio]:Experimental ns is enabled? " << *experimental_ns_;
    extra.Set(new webrtc::ExperimentalNsOption{*experimental_ns_});
  }
  RTC_LOG(LS_INFO) << "[audio]:Intelligibility Enhancer is enabled? "
                   << intelligibility_enhancer_.value_or(false);
  extra.Set(new webrtc::IntelligibilityOption{intelligibility_enhancer_.value_or(false)});

  if (options.level_control) {
    // Logs the value held before this call, with -1 meaning that none was set yet, so this line
    // has to stay above the assignment.
    RTC_LOG(LS_INFO) << "[audio]:Level control: "
                     << (level_control_ ? static_cast<int>(*level_control_) : -1);
    level_control_ = options.level_control;
  }
  // A peak level passed before level control has ever been set is ignored; afterwards it is taken
  // even from a call that leaves level_control unset.
  if (level_control_) {
    apm_config_.level_controller.enabled = *level_control_;
    if (options.level_control_initial_peak_level_dbfs)
      apm_config_.level_controller.initial_peak_level_dbfs =
          *options.level_control_initial_peak_level_dbfs;
  }
  // apm_config_ is a member, so a filter or detector setting that is not given keeps its value
  // from earlier calls, and the whole configuration is sent each time.
  if (options.highpass_filter) apm_config_.high_pass_filter.enabled = *options.highpass_filter;
  if (options.residual_echo_detector)
    apm_config_.residual_echo_detector.enabled = *options.residual_echo_detector;
  apm_->SetExtraOptions(extra);
  apm_->ApplyConfig(apm_config_);
}

}  // namespace cricket
