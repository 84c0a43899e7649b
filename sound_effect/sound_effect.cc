/*
 * Runs a voice block through up to five stages in a fixed order: reverb, pitch, echo, delay,
 * tremolo. The handle keeps them all for its lifetime, and five switches decide which ones run.
 * Setters configure stages and flip switches, while processing only reads the switches, so a stage
 * that is off keeps its settings. A new handle has every switch off and passes the voice through
 * unchanged.
 */
#include "sound_effect/sound_effect.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "webrtc/modules/audio_processing/include/effect_log.h"

namespace webrtc {

namespace {

constexpr uint32_t kMaxSampleRate = 192000;
constexpr int kWorkSamples = 2048;

void ConfigurePitch(SoundEffect* handle, float pitch) {
  const PitchShifterParams params = {0.0f, pitch, 0.0f};
  PitchShifter_SetParams(handle->pitch_shifter, &params);
}

void ConfigureDelay(SoundEffect* handle) {
  FeedbackDelayEffect_Configure(&handle->delay, handle->sample_rate, 0.013f, 0.0f, 2.0f, 0.8f);
}

// Every switch is written on each call, so a voice mode also turns off a reverb or pitch that
// another setter had switched on, unless the mode uses it itself.
void SetSwitches(SoundEffect* handle, bool pitch, bool reverb, bool echo, bool delay,
                 bool tremolo) {
  handle->pitch_on = pitch;
  handle->reverb_on = reverb;
  handle->echo_on = echo;
  handle->delay_on = delay;
  handle->tremolo_on = tremolo;
}

// Also cleans up a half-built handle. Reverb_Delete logs an error for null, so the guard keeps a
// failed creation from adding a misleading line.
void FreeStages(SoundEffect* handle) {
  PitchShifter_Destroy(handle->pitch_shifter);
  if (handle->reverb)
    Reverb_Delete(handle->reverb);
  FeedbackDelayEffect_Free(&handle->delay);
}

}  // namespace

SoundEffect* SoundEffect_Create(uint32_t sample_rate) {
  if (sample_rate == 0 || sample_rate > kMaxSampleRate) {
    EffectLogPrintf("[audio]:SoundEffect_Create: sample rate %u not supported \n", sample_rate);
    return nullptr;
  }
  auto* handle = static_cast<SoundEffect*>(calloc(1, sizeof(SoundEffect)));
  if (!handle) {
    EffectLogPrintf("[audio]:SoundEffect_Create: malloc failed \n");
    return nullptr;
  }
  EffectLogPrintf("[audio]:SoundEffect_Create \n");
  const int rate = static_cast<int>(sample_rate);
  handle->pitch_shifter = PitchShifter_Create(rate, 1);
  handle->reverb = Reverb_Create(1, static_cast<float>(sample_rate));
  // The delay is reset only when the first two stages exist; otherwise it stays zeroed from
  // calloc.
  if (!handle->pitch_shifter || !handle->reverb || FeedbackDelayEffect_Reset(&handle->delay) != 0) {
    EffectLogPrintf("[audio]:SoundEffect_Create: malloc failed \n");
    FreeStages(handle);
    free(handle);
    return nullptr;
  }
  ConfigurePitch(handle, 1.0f);
  // ConfigureDelay reads the rate from the handle, so it must be stored first.
  handle->sample_rate = rate;
  ConfigureDelay(handle);
  TremoloEffect_Reset(&handle->tremolo);
  TremoloEffect_Configure(&handle->tremolo, rate, 40.0f, 0.5f);
  EchoEffect_Reset(&handle->echo);
  return handle;
}

int SoundEffect_Destroy(SoundEffect* handle) {
  if (!handle) {
    EffectLogPrintf("[audio]:SoundEffect_Destroy handle is NULL \n");
    return -1;
  }
  FreeStages(handle);
  EffectLogPrintf("[audio]:SoundEffect_Destroy \n");
  free(handle);
  return 0;
}

int SoundEffect_Process(SoundEffect* handle, const int16_t* input, int count, int16_t* output,
                        int* output_count) {
  if (!handle) {
    EffectLogPrintf("[audio]:SoundEffect_Process handle is NULL \n");
    return -1;
  }
  if (!input || !output) {
    EffectLogPrintf("[audio]:SoundEffect_Process: input is erro in %p,out %p\n",
                    static_cast<const void*>(input), static_cast<void*>(output));
    return -2;
  }
  // Longer blocks would run past the room behind the delay lines' origins
  // and the equaliser's block.
  if (count < 0 || count > kEffectMaxBlock) {
    EffectLogPrintf("[audio]:SoundEffect_Process: block of %d samples is over %d \n", count,
                    kEffectMaxBlock);
    return -2;
  }
  // Every stage reads its source before writing the same index, so one
  // working buffer carries the block through the chain; the caller's output
  // is written last, which lets it alias the input.
  int16_t work[kWorkSamples];
  // source stays on the caller's input until the first enabled stage has written work, and then
  // points to work. Each stage takes n by value and can hand back a new count through the pointer,
  // which the next stage and the final copy use.
  const int16_t* source = input;
  int n = count;
  if (handle->reverb_on) {
    Reverb_Process(handle->reverb, source, n, work, &n);
    source = work;
  }
  if (handle->pitch_on) {
    PitchShifter_Process(handle->pitch_shifter, source, n, work, &n);
    source = work;
  }
  if (handle->echo_on) {
    EchoEffect_Process(&handle->echo, source, n, work, &n);
    source = work;
  }
  if (handle->delay_on) {
    FeedbackDelayEffect_Process(&handle->delay, source, n, work, &n);
    source = work;
  }
  if (handle->tremolo_on) {
    TremoloEffect_Process(&handle->tremolo, source, n, work, &n);
    source = work;
  }
  // With every stage off and output equal to input there is nothing to copy; memmove also allows
  // the two to overlap partly.
  if (source != output)
    memmove(output, source, sizeof(int16_t) * n);
  *output_count = n;
  return 0;
}

int SoundEffect_SetPitch(SoundEffect* handle, double value) {
  if (!handle) {
    EffectLogPrintf("[audio]:SoundEffect_SetPitch handle is NULL \n");
    return -1;
  }
  EffectLogPrintf("[audio]:SoundEffect_SetPitch,value %1.0f \n", value);
  // Only the pitch switch changes, so this adds to whatever voice mode or reverb is running. The
  // log line above rounds the value: 0.75 is printed as 1.
  handle->pitch_on = 1;
  PitchShifter_SetPitch(handle->pitch_shifter, static_cast<float>(value));
  return 0;
}

int SoundEffect_SetVoiceChangerPreMode(SoundEffect* handle, uint32_t mode) {
  if (!handle) {
    EffectLogPrintf("[audio]:SoundEffect SetVoiceChangerPreMode handle is NULL \n");
    return -1;
  }
  // mode is unsigned, so a caller's -1 arrives as 4294967295 and is refused here.
  if (mode >= 8) {
    EffectLogPrintf("[audio]:SoundEffect SetVoiceChangerPreMode:mode is erro!!! mode %d\n",
                    static_cast<int>(mode));
    return -2;
  }
  EffectLogPrintf("[audio]:SoundEffect_SetVoiceChangerPreMode:mode %d\n", static_cast<int>(mode));
  switch (mode) {
    case 0:
      SetSwitches(handle, false, false, false, false, false);
      break;
    case 1:
      ConfigurePitch(handle, 0.75f);
      SetSwitches(handle, true, false, false, false, false);
      break;
    case 2:
      ConfigurePitch(handle, 1.414f);
      SetSwitches(handle, true, false, false, false, false);
      break;
    case 3:
      ConfigurePitch(handle, 1.6f);
      SetSwitches(handle, true, false, false, false, false);
      break;
    case 4:
      ConfigureDelay(handle);
      SetSwitches(handle, false, false, false, true, false);
      break;
    case 5:
      // The delay is switched on below without being configured again: creation and mode 4 both
      // give it the same settings.
      ConfigurePitch(handle, 0.75f);
      TremoloEffect_Configure(&handle->tremolo, handle->sample_rate, 40.0f, 0.5f);
      SetSwitches(handle, true, false, false, true, true);
      break;
    case 6:
      // Overwrites the reverb's stored parameters with preset 7, so single values set earlier are
      // lost.
      Reverb_ResetPreMode(handle->reverb, 7);
      SetSwitches(handle, false, true, false, false, false);
      break;
    case 7:
      // Creation only resets the echo; this case both configures it and is the only one that
      // switches it on.
      EchoEffect_Reset(&handle->echo);
      EchoEffect_Configure(&handle->echo, handle->sample_rate, 0.2f, 0.5f);
      SetSwitches(handle, false, false, true, false, false);
      break;
  }
  return 0;
}

int SoundEffect_SetReverbPreMode(SoundEffect* handle, uint32_t mode) {
  if (!handle) {
    EffectLogPrintf("[audio]:SoundEffect_SetReverbPreMode handle is NULL \n");
    return -1;
  }
  if (mode >= 10) {
    EffectLogPrintf("[audio]:Reverb Reset PreMode:mode is erro!!! mode %d\n",
                    static_cast<int>(mode));
    return -2;
  }
  EffectLogPrintf("[audio]:SoundEffect_SetReverbPreMode:mode %d\n", static_cast<int>(mode));
  // Mode 0 is refused by Reverb_ResetPreMode, so the stored parameters stay and only the switch
  // below goes off. The other switches are left alone, so a reverb can run together with a voice
  // mode.
  Reverb_ResetPreMode(handle->reverb, static_cast<int>(mode));
  handle->reverb_on = mode != 0;
  return 0;
}

int SoundEffect_SetReverbParamType(SoundEffect* handle, int type, float value) {
  if (!handle) {
    EffectLogPrintf("[audio]:SoundEffect_SetReverbParamType handle is NULL \n");
    return -1;
  }
  // An unknown type writes nothing back; 0 stands in for it.
  float current = 0.0f;
  // The stored value is read first so that changes within the same whole number are skipped: with
  // 50 stored, 50.7 has no effect, while 51 is stored.
  Reverb_GetParamType(handle->reverb, type, &current);
  // Compared as truncated floats: casting an outside value to int is undefined.
  if (truncf(current) != truncf(value)) {
    EffectLogPrintf("[audio]:SoundEffect Set Reverb Param Type: type %d,value %2.0f \n", type,
                    value);
    Reverb_ResetParamType(handle->reverb, type, value);
  }
  return 0;
}

}  // namespace webrtc
