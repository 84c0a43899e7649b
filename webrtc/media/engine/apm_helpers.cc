/*
 * Passes voice engine settings on to the gain control, echo and noise parts of an AudioProcessing,
 * taking a non-zero return as failure. The helpers keep no state of their own, so what is in force
 * lives in the processing module and, for gain control, also in the audio device module. Steps
 * that succeeded before a failure are not rolled back.
 */
#include "webrtc/media/engine/apm_helpers.h"

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace apm_helpers {

AgcConfig GetAgcConfig(AudioProcessing* apm) {
  GainControl* gc = apm->gain_control();
  AgcConfig config;
  // The fields are unsigned 16-bit, so the values are narrowed to 0 to 65535.
  config.target_level_dbfs = static_cast<uint16_t>(gc->target_level_dbfs());
  config.digital_compression_gain_db = static_cast<uint16_t>(gc->compression_gain_db());
  config.limiter_enable = gc->limiter_enabled();
  return config;
}

void SetAgcConfig(AudioProcessing* apm, const AgcConfig& config, uint16_t target_level_dbfs,
                  uint16_t compression_gain_db) {
  // The gain control's mode and on/off switch are left alone here; SetAgcStatus sets those.
  GainControl* gc = apm->gain_control();
  if (gc->set_target_level_dbfs(target_level_dbfs) != 0)
    RTC_LOG(LS_ERROR) << "Failed to set target level: " << config.target_level_dbfs;
  if (gc->set_compression_gain_db(compression_gain_db) != 0)
    RTC_LOG(LS_ERROR) << "Failed to set compression gain: " << config.digital_compression_gain_db;
  if (gc->enable_limiter(config.limiter_enable) != 0)
    RTC_LOG(LS_ERROR) << "Failed to set limiter on/off: " << config.limiter_enable;
}

void SetAgcStatus(AudioProcessing* apm, AudioDeviceModuleImpl* adm, bool enable) {
  constexpr int kAdaptiveAnalog = GainControl::kAnalogAdaptive;
  GainControl* gc = apm->gain_control();
  // The mode is set even when switching off, so a refused mode also leaves the switch as it was.
  if (gc->set_mode(kAdaptiveAnalog) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to set AGC mode: " << kAdaptiveAnalog;
    return;
  }
  if (gc->set_enabled(enable) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to enable/disable AGC: " << enable;
    return;
  }
  // By now the processing module has already switched; a failure here leaves the two modules with
  // different settings.
  if (adm->SetAGC(enable) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to set AGC mode in ADM: " << enable;
    return;
  }
  RTC_LOG(LS_INFO) << "AGC set to " << enable << " with mode " << kAdaptiveAnalog;
}

void SetEcMetricsStatus(AudioProcessing* apm, bool enable) {
  EchoCancellation* ec = apm->echo_cancellation();
  // The || stops at the first failure: delay logging is not tried when the metrics call fails, and
  // both share one error line.
  if (ec->EnableMetrics(enable) != 0 || ec->EnableDelayLogging(enable) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to enable/disable EC metrics: " << enable;
    return;
  }
  RTC_LOG(LS_INFO) << "EC metrics set to " << enable;
}

void SetAecmMode(AudioProcessing* apm, bool comfort_noise) {
  // Sets comfort noise only; the mobile controller itself is switched by SetEcStatus.
  if (apm->echo_control_mobile()->EnableComfortNoise(comfort_noise) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to enable/disable CNG: " << comfort_noise;
    return;
  }
  RTC_LOG(LS_INFO) << "CNG set to " << comfort_noise;
}

void SetEcStatus(AudioProcessing* apm, bool enable, int delay_ms, int mode, int level) {
  EchoCancellation* ec = apm->echo_cancellation();
  EchoControlMobile* ecm = apm->echo_control_mobile();
  // With mode 1 and enable true, a running full canceller is disabled first and the mobile one
  // enabled after it, so the two do not run together. With enable false only the controller chosen
  // by mode is switched, and the other keeps its state. This branch ignores level and delay_ms.
  if (mode != 0) {
    if (enable && ec->is_enabled() && ec->Enable(false) != 0) {
      RTC_LOG(LS_ERROR) << "Failed to disable AEC.";
      return;
    }
    if (ecm->Enable(enable) != 0) {
      RTC_LOG(LS_ERROR) << "Failed to enable/disable AECM: " << enable;
      return;
    }
  } else {
    if (enable && ecm->is_enabled() && ecm->Enable(false) != 0) {
      RTC_LOG(LS_ERROR) << "Failed to disable AECM.";
      return;
    }
    if (ec->Enable(enable) != 0) {
      RTC_LOG(LS_ERROR) << "Failed to enable/disable AEC: " << enable;
      return;
    }
    // Level and delay are applied after the switch, and also when enable is false. A refused level
    // returns before the delay is set.
    if (ec->SetSuppressionLevel(level) != 0) {
      RTC_LOG(LS_ERROR) << "Failed to set high AEC aggressiveness.";
      return;
    }
    if (ec->SetAecDelay(delay_ms) != 0) {
      RTC_LOG(LS_ERROR) << "Failed to set nimbra aec delay.";
      return;
    }
  }
  RTC_LOG(LS_INFO) << "Echo control set to " << enable << " with mode " << mode;
}

void SetNsStatus(AudioProcessing* apm, bool enable, bool extended, int level) {
  NoiseSuppression* ns = apm->noise_suppression();
  // Level and extended mode come before the switch, so suppression starts with them in place, and
  // a failure in either leaves the on/off state unchanged.
  if (ns->SetLevel(level) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to set high NS level.";
    return;
  }
  if (ns->SetExtended(extended) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to set extended NS.";
    return;
  }
  if (ns->Enable(enable) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to enable/disable NS: " << enable;
    return;
  }
  RTC_LOG(LS_INFO) << "NS set to " << enable << ", enable_extended = " << extended
                   << ", level = " << level;
}

void SetTypingDetectionStatus(AudioProcessing*, bool) {}

}  // namespace apm_helpers
}  // namespace webrtc
