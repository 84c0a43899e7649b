#ifndef SOUND_EFFECT_SOUND_EFFECT_H_
#define SOUND_EFFECT_SOUND_EFFECT_H_

#include <stdint.h>

#include "sound_effect/echo_effect.h"
#include "sound_effect/feedback_delay_effect.h"
#include "sound_effect/pitch_shifter.h"
#include "sound_effect/reverb.h"
#include "sound_effect/tremolo_effect.h"

namespace webrtc {

// The captured voice's effect chain: reverb, pitch, echo, delay and tremolo,
// each run only while its switch is on, in that order, on mono 16-bit blocks
// of at most 1024 samples. Every buffer is made with the handle, so
// processing allocates nothing (SoundTouch's own buffers settle after the
// first blocks).
//
// The handle has no lock: its owner serialises creation, the setters,
// processing and destruction (the transmit mixer holds its mutex around them).
struct SoundEffect {
  PitchShifter* pitch_shifter;  // owned
  Reverb* reverb;               // owned
  FeedbackDelayEffect delay;
  TremoloEffect tremolo;
  EchoEffect echo;
  int32_t sample_rate;
  uint16_t pitch_on;
  uint16_t reverb_on;
  uint16_t echo_on;
  uint16_t delay_on;
  uint16_t tremolo_on;
};

// A handle for the rate (1 … 192000 Hz) with every switch off; null with a
// log line when memory is exhausted or the rate is out of range.
SoundEffect* SoundEffect_Create(uint32_t sample_rate);
// Releases the handle and its stages; -1 for null.
int SoundEffect_Destroy(SoundEffect* handle);
// Runs the switched-on stages over count samples into output (which may be
// input) and sets *output_count; with no switch on the output is the input.
// -1 for a null handle, -2 for null buffers or a block over 1024 samples.
int SoundEffect_Process(SoundEffect* handle, const int16_t* input, int count, int16_t* output,
                        int* output_count);
// Switches the pitch stage on with this ratio; -1 for null.
int SoundEffect_SetPitch(SoundEffect* handle, double value);
// Voice changer preset 0 … 7 (every switch set); -1 for null, -2 for another
// mode (nothing changes).
int SoundEffect_SetVoiceChangerPreMode(SoundEffect* handle, uint32_t mode);
// Reverb preset 1 … 9 switches the reverb on, 0 off; -1 for null, -2 for a
// mode of 10 or above.
int SoundEffect_SetReverbPreMode(SoundEffect* handle, uint32_t mode);
// Changes one reverb parameter when its integer part differs from the
// stored one; -1 for null.
int SoundEffect_SetReverbParamType(SoundEffect* handle, int type, float value);

}  // namespace webrtc

#endif  // SOUND_EFFECT_SOUND_EFFECT_H_
