#ifndef SOUND_EFFECT_REVERB_H_
#define SOUND_EFFECT_REVERB_H_

#include <stdint.h>

#include "sound_effect/effect_limits.h"
#include "sound_effect/reverb_filter_set.h"
#include "sound_effect/reverb_input_fifo.h"

namespace webrtc {

// The reverberator behind the pre-delay: one filter set feeding the mono
// wet output.
struct ReverbCore {
  float feedback;
  float damping;
  float wet_gain;
  ReverbInputFifo input;
  uint32_t pre_delay_samples;
  ReverbFilterSet* filter_set;  // owned
  float wet[kEffectMaxBlock];
};

// The room effect: a Freeverb-structured reverberator whose wet output is
// added to the dry voice, configured by presets 1 … 9 or single parameters.
// Processing allocates nothing: lines and the pre-delay room are made here.
struct Reverb {
  ReverbCore core;
  int32_t mode;
  int32_t sample_rate;
  float room_scale;     // percent
  float pre_delay_ms;
  float reverberance;   // percent
  float hf_damping;     // percent
  float tone_low;       // percent
  float tone_high;      // percent
  float wet_gain_db;
  float dry_gain_db;
  float stereo_width;   // percent
};

// Parameter types of Reverb_ResetParamType and Reverb_GetParamType.
enum ReverbParamType {
  kReverbRoomScale = 0,
  kReverbPreDelay = 1,
  kReverbReverberance = 2,
  kReverbHfDamping = 3,
  kReverbToneLow = 4,
  kReverbToneHigh = 5,
  kReverbDryGain = 6,
  kReverbWetGain = 7,
};

// A reverb with preset mode (1 … 9) at the rate (1 … 192000 Hz); null with a
// log line for another mode or rate, or when memory is exhausted.
Reverb* Reverb_Create(int mode, float sample_rate);
// Frees every buffer and the handle; logs for null.
void Reverb_Delete(Reverb* reverb);
// Writes count samples of dry + wet voice (output may be input); logs and
// writes nothing for missing arguments or count over 1024.
void Reverb_Process(Reverb* reverb, const int16_t* input, int count, int16_t* output,
                    int* output_count);
// Loads preset mode's parameters; -1 for null, -2 for a mode outside 1 … 9
// (nothing changes).
int Reverb_ResetPreMode(Reverb* reverb, int mode);
// Stores the clamped value of a parameter type and re-derives the core
// (also for an unknown type, which is logged); -1 for null.
int Reverb_ResetParamType(Reverb* reverb, int type, float value);
// Writes the stored value of a parameter type; an unknown type is logged
// and nothing is written. -1 for null.
int Reverb_GetParamType(Reverb* reverb, int type, float* value);

}  // namespace webrtc

#endif  // SOUND_EFFECT_REVERB_H_
