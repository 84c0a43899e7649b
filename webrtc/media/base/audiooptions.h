#ifndef WEBRTC_MEDIA_BASE_AUDIOOPTIONS_H_
#define WEBRTC_MEDIA_BASE_AUDIOOPTIONS_H_

#include <stdint.h>

#include <optional>
#include <string>

namespace cricket {

// The optional audio settings of the voice engine; an unset setting leaves
// the engine's value alone. Copies copy presence and value.
struct AudioOptions {
  // "AudioOptions {key: value, ...}" with the set options in a fixed order.
  std::string ToString() const;
  // Takes every option |change| sets; the others keep their values.
  void SetAll(const AudioOptions& change);

  std::optional<bool> echo_cancellation;        // "aec"
  std::optional<bool> residual_echo_detector;
  std::optional<int> aec_level;
  std::optional<int> ec_mode;
  std::optional<bool> extended_filter_aec;
  std::optional<bool> delay_agnostic_aec;
  std::optional<bool> aecm_generate_comfort_noise;
  std::optional<bool> delay_logging_enabled;
  std::optional<bool> auto_gain_control;        // "agc"
  std::optional<uint16_t> tx_agc_target_dbov;
  std::optional<uint16_t> tx_agc_digital_compression_gain;
  std::optional<int> adjust_agc_delta;
  std::optional<bool> experimental_agc;
  std::optional<bool> tx_agc_limiter;
  std::optional<bool> noise_suppression;        // "ns"
  std::optional<int> ans_level;
  std::optional<bool> experimental_ns;
  std::optional<bool> intelligibility_enhancer;
  std::optional<bool> highpass_filter;          // "hf"
  std::optional<bool> stereo_swapping;          // "swap"
  std::optional<int> audio_jitter_buffer_max_packets;
  std::optional<bool> audio_jitter_buffer_fast_accelerate;
  std::optional<bool> typing_detection;         // "typing"
  std::optional<bool> level_control;
  std::optional<float> level_control_initial_peak_level_dbfs;
  std::optional<uint32_t> recording_sample_rate;
  std::optional<uint32_t> playout_sample_rate;
  std::optional<bool> combined_audio_video_bwe;
  std::optional<bool> audio_network_adaptor;
  // Never printed.
  std::optional<std::string> audio_network_adaptor_config;
};

// One options entry, "key: value, ", or empty when |value| is unset.
template <typename T>
std::string ToStringIfSet(const char* key, const std::optional<T>& value);

// |change| over |target| when it is set.
template <typename T>
void SetFrom(std::optional<T>* target, const std::optional<T>& change) {
  if (change) *target = change;
}

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_AUDIOOPTIONS_H_
