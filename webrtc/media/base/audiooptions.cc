/*
 * Prints and merges sets of optional audio settings. Both operations go through the fields one by
 * one and rest on presence rather than value: ToString skips what is unset, and SetAll overwrites
 * only what the change sets. Nothing links the two lists to the struct, so a new field has to be
 * added to each by hand, or it is silently left out of the text or of the merge.
 */
#include "webrtc/media/base/audiooptions.h"

#include <sstream>

namespace cricket {

// The body lives here and not in the header, so other files can use it only for the types
// instantiated below.
template <typename T>
std::string ToStringIfSet(const char* key, const std::optional<T>& value) {
  if (!value) return std::string();
  std::ostringstream os;
  os << key << ": ";
  // Chosen at compile time, so a bool prints as a word and the numeric branch is not compiled for
  // it.
  if constexpr (std::is_same<T, bool>::value)
    os << (*value ? "true" : "false");
  else
    os << +*value;
  // The separator follows every entry, the last one included: with only echo cancellation set to
  // true, ToString gives "AudioOptions {aec: true, }".
  os << ", ";
  return os.str();
}

// One instantiation for each value type in use; a further type needs its own line here, or its
// callers fail to link.
template std::string ToStringIfSet(const char*, const std::optional<bool>&);
template std::string ToStringIfSet(const char*, const std::optional<int>&);
template std::string ToStringIfSet(const char*,
                                   const std::optional<uint16_t>&);
template std::string ToStringIfSet(const char*,
                                   const std::optional<uint32_t>&);
template std::string ToStringIfSet(const char*, const std::optional<float>&);

// The order of these lines is the order of the text, and it differs from the order in the struct
// and in SetAll. Several keys are also shorter than their fields, such as "agc_delta" for
// adjust_agc_delta, so search for the key when tracing a logged line.
std::string AudioOptions::ToString() const {
  std::ostringstream os;
  os << "AudioOptions {";
  os << ToStringIfSet("aec", echo_cancellation);
  os << ToStringIfSet("agc", auto_gain_control);
  os << ToStringIfSet("ns", noise_suppression);
  os << ToStringIfSet("hf", highpass_filter);
  os << ToStringIfSet("swap", stereo_swapping);
  os << ToStringIfSet("audio_jitter_buffer_max_packets",
                      audio_jitter_buffer_max_packets);
  os << ToStringIfSet("audio_jitter_buffer_fast_accelerate",
                      audio_jitter_buffer_fast_accelerate);
  os << ToStringIfSet("typing", typing_detection);
  os << ToStringIfSet("comfort_noise", aecm_generate_comfort_noise);
  os << ToStringIfSet("agc_delta", adjust_agc_delta);
  os << ToStringIfSet("experimental_agc", experimental_agc);
  os << ToStringIfSet("extended_filter_aec", extended_filter_aec);
  os << ToStringIfSet("delay_agnostic_aec", delay_agnostic_aec);
  os << ToStringIfSet("experimental_ns", experimental_ns);
  os << ToStringIfSet("intelligibility_enhancer", intelligibility_enhancer);
  os << ToStringIfSet("level_control", level_control);
  os << ToStringIfSet("level_control_initial_peak_level_dbfs",
                      level_control_initial_peak_level_dbfs);
  os << ToStringIfSet("residual_echo_detector", residual_echo_detector);
  os << ToStringIfSet("tx_agc_target_dbov", tx_agc_target_dbov);
  os << ToStringIfSet("tx_agc_digital_compression_gain",
                      tx_agc_digital_compression_gain);
  os << ToStringIfSet("ec_mode", ec_mode);
  os << ToStringIfSet("aec_level", aec_level);
  os << ToStringIfSet("ans_level", ans_level);
  os << ToStringIfSet("delay_logging_enabled", delay_logging_enabled);
  os << ToStringIfSet("tx_agc_limiter", tx_agc_limiter);
  os << ToStringIfSet("recording_sample_rate", recording_sample_rate);
  os << ToStringIfSet("playout_sample_rate", playout_sample_rate);
  os << ToStringIfSet("combined_audio_video_bwe", combined_audio_video_bwe);
  os << ToStringIfSet("audio_network_adaptor", audio_network_adaptor);
  os << "}";
  return os.str();
}


// A change can turn an option off but cannot unset it. With echo_cancellation true here, a change
// holding false makes it false, while a change that leaves it unset keeps true. When changes are
// applied in turn, the last one to set an option wins.
void AudioOptions::SetAll(const AudioOptions& change) {
  SetFrom(&echo_cancellation, change.echo_cancellation);
  SetFrom(&residual_echo_detector, change.residual_echo_detector);
  SetFrom(&aec_level, change.aec_level);
  SetFrom(&ec_mode, change.ec_mode);
  SetFrom(&extended_filter_aec, change.extended_filter_aec);
  SetFrom(&delay_agnostic_aec, change.delay_agnostic_aec);
  SetFrom(&aecm_generate_comfort_noise, change.aecm_generate_comfort_noise);
  SetFrom(&delay_logging_enabled, change.delay_logging_enabled);
  SetFrom(&auto_gain_control, change.auto_gain_control);
  SetFrom(&tx_agc_target_dbov, change.tx_agc_target_dbov);
  SetFrom(&tx_agc_digital_compression_gain, change.tx_agc_digital_compression_gain);
  SetFrom(&adjust_agc_delta, change.adjust_agc_delta);
  SetFrom(&experimental_agc, change.experimental_agc);
  SetFrom(&tx_agc_limiter, change.tx_agc_limiter);
  SetFrom(&noise_suppression, change.noise_suppression);
  SetFrom(&ans_level, change.ans_level);
  SetFrom(&experimental_ns, change.experimental_ns);
  SetFrom(&intelligibility_enhancer, change.intelligibility_enhancer);
  SetFrom(&highpass_filter, change.highpass_filter);
  SetFrom(&stereo_swapping, change.stereo_swapping);
  SetFrom(&audio_jitter_buffer_max_packets, change.audio_jitter_buffer_max_packets);
  SetFrom(&audio_jitter_buffer_fast_accelerate, change.audio_jitter_buffer_fast_accelerate);
  SetFrom(&typing_detection, change.typing_detection);
  SetFrom(&level_control, change.level_control);
  SetFrom(&level_control_initial_peak_level_dbfs, change.level_control_initial_peak_level_dbfs);
  SetFrom(&recording_sample_rate, change.recording_sample_rate);
  SetFrom(&playout_sample_rate, change.playout_sample_rate);
  SetFrom(&combined_audio_video_bwe, change.combined_audio_video_bwe);
  // The switch and its config are merged separately: a change that sets only the switch keeps the
  // config already stored.
  SetFrom(&audio_network_adaptor, change.audio_network_adaptor);
  SetFrom(&audio_network_adaptor_config, change.audio_network_adaptor_config);
}

}  // namespace cricket
