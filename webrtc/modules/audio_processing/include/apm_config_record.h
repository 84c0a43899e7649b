#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_APM_CONFIG_RECORD_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_APM_CONFIG_RECORD_H_

#include <string>

namespace webrtc {

// A flat snapshot of the audio processing module's settings, written to its
// debug recording whenever it differs from the last one written.
struct ApmConfigRecord {
  // Every flag false, every level 0, the text empty.
  void Reset() { *this = ApmConfigRecord(); }

  bool operator==(const ApmConfigRecord& other) const;
  bool operator!=(const ApmConfigRecord& other) const { return !(*this == other); }

  // Echo canceller.
  bool aec_enabled = false;
  bool aec_delay_agnostic_enabled = false;
  bool aec_drift_compensation_enabled = false;
  bool aec_extended_filter_enabled = false;
  int aec_suppression_level = 0;
  // Mobile echo control.
  bool aecm_enabled = false;
  bool aecm_comfort_noise_enabled = false;
  int aecm_routing_mode = 0;
  // Gain control.
  bool agc_enabled = false;
  int agc_mode = 0;
  bool agc_limiter_enabled = false;
  bool hpf_enabled = false;
  // Noise suppression.
  bool ns_enabled = false;
  int ns_level = 0;
  bool transient_suppression_enabled = false;
  bool intelligibility_enhancer_enabled = false;
  bool noise_robust_agc_enabled = false;
  // For example "LevelController;AgcClippingLevelExperiment;".
  std::string experiments_description;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_INCLUDE_APM_CONFIG_RECORD_H_
