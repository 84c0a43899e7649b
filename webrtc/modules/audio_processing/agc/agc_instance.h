#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_INSTANCE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_INSTANCE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_processing/agc/agc_digital.h"
#include "webrtc/modules/audio_processing/agc/agc_vad.h"

namespace webrtc {

// A configuration of the fixed-point gain control.
struct AgcConfig {
  int16_t target_level_dbfs;  // 0..31 dB below full scale
  int16_t compression_gain_db;
  uint8_t limiter;  // 0 or 1
};
constexpr AgcConfig kAgcDefaultConfig = {3, 9, 1};

constexpr int16_t kAgcInitializedMarker = 42;

// The per-channel fixed-point automatic gain control. Each capture frame goes
// through an analysis call (AgcAnalyzeMic in adaptive analog mode,
// AgcVirtualMic in adaptive digital mode) and then AgcProcess, which
// compresses it and, in the adaptive modes, recommends the next microphone
// level. Levels are in the caller's microphone scale. One plain heap block:
// AgcCreate allocates it, AgcFree releases it.
struct AgcInstance {
  // Settings.
  uint32_t sample_rate;
  int16_t compression_gain_db;  // in fixed digital mode plus the target level
  int16_t target_level_dbfs;
  int16_t mode;
  uint8_t limiter;
  int16_t initialized;  // kAgcInitializedMarker once initialised
  // Energy targets of the analog adaptation (envelope energies).
  int32_t analog_target_level;
  int32_t start_upper_limit;
  int32_t start_lower_limit;
  int32_t upper_primary_limit;
  int32_t lower_primary_limit;
  int32_t upper_secondary_limit;
  int32_t lower_secondary_limit;
  int16_t analog_target;  // the digital reference level in envelope dB
  int32_t downsample_state[8];
  int32_t upper_limit;
  int32_t lower_limit;
  // Energies.
  int32_t frame_energy_sum;
  int32_t short_term_energy;
  int32_t long_term_energy;
  int32_t largest_short_term_energy;
  int32_t energy_ring[10];
  int32_t block_energies[2][5];  // of up to two queued frames
  int32_t envelopes[2][10];
  // Counters.
  int16_t ring_position;
  int16_t envelope_sum;
  int16_t vad_threshold;
  int16_t ms_too_low;
  int16_t ms_too_high;
  int16_t ms_towards_slow_mode;
  int16_t first_call_done;
  int16_t ms_zero_input;
  int16_t change_interval_outer;
  int16_t change_interval_inner;
  int16_t active_speech_ms;
  int16_t mute_guard_ms;
  int16_t frames_queued;
  // Levels.
  int32_t mic_reference_level;
  uint16_t supplementary_gain_index;
  int32_t virtual_gain_index;
  int32_t mic_level;
  int32_t maximum_level;  // analog maximum plus room for supplementary gain
  int32_t analog_maximum;
  int32_t initial_maximum;
  int32_t minimum_level;
  int32_t minimum_output_level;
  int32_t zero_control_maximum;
  int32_t last_input_level;
  AgcVadState mic_vad;
  AgcDigitalState digital;
  int16_t low_level_signal;
};

// An uninitialised instance, or null.
AgcInstance* AgcCreate();
void AgcFree(AgcInstance* instance);
struct AgcInstanceDeleter {
  void operator()(AgcInstance* instance) const { AgcFree(instance); }
};
using AgcInstancePtr = std::unique_ptr<AgcInstance, AgcInstanceDeleter>;
// Restarts all adaptation for the level range, mode and rate. -1 for a mode
// above 3, an empty range or a maximum above 67108863; the instance still
// processes audio after the last two.
int AgcInit(AgcInstance* instance, int32_t min_level, int32_t max_level, int16_t mode,
            uint32_t rate);
// 0, or -1 when uninitialised or a value is out of range.
int AgcSetConfig(AgcInstance* instance, AgcConfig config);
// Queues a frame's envelopes and energies for the adaptation; applies the
// supplementary digital gain in place. 0 or -1 (frame length).
int AgcAnalyzeMic(AgcInstance* instance, int16_t* const* bands, size_t band_count, size_t samples);
// Applies the virtual microphone level in place, then analyses the frame.
int AgcVirtualMic(AgcInstance* instance, int16_t* const* bands, size_t band_count, size_t samples,
                  int32_t level_in, int32_t* level_out);
// Feeds a render frame to the far-end detector; 0 or -1 (frame length).
int AgcAddRender(AgcInstance* instance, const int16_t* samples, size_t count);
// Compresses the frame into `bands_out` and, in the adaptive modes, writes the
// recommended level; 0 or -1.
int AgcProcess(AgcInstance* instance, const int16_t* const* bands_in, size_t band_count,
               size_t samples, int16_t* const* bands_out, int32_t level_in, int32_t* level_out,
               int16_t echo, uint8_t* saturation_warning);

// The level recommendation of the adaptive modes, run by AgcProcess.
int AgcAdaptAnalog(AgcInstance* instance, int32_t level_in, int32_t* level_out,
                   int16_t vad_log_ratio, int16_t echo, uint8_t* saturation_warning);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_INSTANCE_H_
