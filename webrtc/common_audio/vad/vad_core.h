#ifndef WEBRTC_COMMON_AUDIO_VAD_VAD_CORE_H_
#define WEBRTC_COMMON_AUDIO_VAD_VAD_CORE_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"

namespace webrtc {

constexpr int kVadChannels = 6;
constexpr int kVadGaussians = 2;
constexpr int kVadTableSize = kVadChannels * kVadGaussians;
constexpr int kVadMinimumSlots = 16;

// The GMM voice activity detector; one block, created with VadCreate and
// released by its owner with VadFree.
struct VadInstance {
  int32_t vad;  // last decision
  int32_t downsampling_filter_states[4];
  SigProcResampleState48To8 state_48_to_8;
  int16_t noise_means[kVadTableSize];
  int16_t speech_means[kVadTableSize];
  int16_t noise_stds[kVadTableSize];
  int16_t speech_stds[kVadTableSize];
  int32_t frame_counter;
  int16_t over_hang;
  int16_t num_of_speech;
  int16_t index_vector[kVadChannels * kVadMinimumSlots];  // ages
  int16_t low_value_vector[kVadChannels * kVadMinimumSlots];
  int16_t mean_value[kVadChannels];
  int16_t upper_state[5];
  int16_t lower_state[5];
  int16_t hp_filter_state[4];
  int16_t over_hang_max_1[3];
  int16_t over_hang_max_2[3];
  int16_t individual[3];
  int16_t total[3];
  int32_t init_flag;
};

// Runs SigProcInit and allocates an uninitialised instance; none when memory
// is exhausted.
VadInstance* VadCreate();
// Releases an instance; none is accepted.
void VadFree(VadInstance* self);
// Restarts from the initial models in mode 0; 0, or -1 for none.
int WebRtcVad_Init(VadInstance* self);
// Aggressiveness 0..3; -1 (nothing changes) for a missing or uninitialised
// instance or another mode.
int WebRtcVad_set_mode(VadInstance* self, int mode);
// 1 speech, 0 no speech; -1 (nothing changes) for a missing or uninitialised
// instance, a missing frame, a rate other than 8, 16, 32 or 48 kHz or a
// length other than 10, 20 or 30 ms.
int VadProcess(VadInstance* self, int rate, const int16_t* frame, size_t length);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_VAD_VAD_CORE_H_
