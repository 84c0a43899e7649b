/*
 * Shifts pitch by passing 16-bit blocks through SoundTouch as floats and buffering what comes out.
 * The library returns samples in bursts unrelated to the block length, so Process feeds it one
 * block, drains all it has ready into the FIFO and then takes one block from there. Create sets
 * only rate and channels; tempo, pitch and the stretcher's settings stay at the library's defaults
 * until SetParams.
 */
#include "sound_effect/pitch_shifter.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <SoundTouch.h>

#include "sound_effect/effect_limits.h"

#include <new>

namespace webrtc {

namespace {

// SoundTouch's float samples run over ±1.0 for full scale.
constexpr float kSampleScale = 32768.0f;

int16_t FromLibrary(float value) {
  const long rounded = lrintf(value * kSampleScale);
  if (rounded > 32767)
    return 32767;
  if (rounded < -32768)
    return -32768;
  return static_cast<int16_t>(rounded);
}

}  // namespace

PitchShifter* PitchShifter_Create(int sample_rate, int channels) {
  if (sample_rate <= 0 || channels < 1 || channels > 2)
    return nullptr;
  auto* shifter = static_cast<PitchShifter*>(calloc(1, sizeof(PitchShifter)));
  if (!shifter)
    return nullptr;
  shifter->channels = channels;
  // nothrow turns a failed allocation into null, so it takes the same clean-up path as a missing
  // FIFO.
  shifter->library = new (std::nothrow) soundtouch::SoundTouch();
  shifter->fifo = SigProcRingBufferCreate(PitchShifter::kFifoSamples, sizeof(int16_t));
  if (!shifter->library || !shifter->fifo) {
    PitchShifter_Destroy(shifter);
    return nullptr;
  }
  shifter->library->setSampleRate(static_cast<unsigned>(sample_rate));
  shifter->library->setChannels(static_cast<unsigned>(channels));
  SigProcRingBufferInit(shifter->fifo);
  return shifter;
}

void PitchShifter_Destroy(PitchShifter* shifter) {
  if (!shifter)
    return;
  SigProcRingBufferFree(shifter->fifo);
  delete shifter->library;
  free(shifter);
}

int PitchShifter_SetParams(PitchShifter* shifter, const PitchShifterParams* params) {
  if (!shifter || !shifter->library || !params)
    return -1;
  soundtouch::SoundTouch* library = shifter->library;
  library->setTempoChange(params->tempo_change);
  // A ratio, unlike the percentages around it: 0.75 moves a 500 Hz tone to 375 Hz, and 1.0 leaves
  // it alone.
  library->setPitch(params->pitch);
  shifter->pitch = params->pitch;
  library->setRateChange(params->rate_change);
  library->setSetting(SETTING_USE_QUICKSEEK, 0);
  library->setSetting(SETTING_USE_AA_FILTER, 1);
  library->setSetting(SETTING_SEQUENCE_MS, 40);
  library->setSetting(SETTING_SEEKWINDOW_MS, 15);
  library->setSetting(SETTING_OVERLAP_MS, 8);
  return 0;
}

int PitchShifter_SetPitch(PitchShifter* shifter, float pitch) {
  if (!shifter || !shifter->library)
    return -1;
  shifter->library->setPitch(pitch);
  shifter->pitch = pitch;
  return 0;
}

int PitchShifter_Process(PitchShifter* shifter, const int16_t* input, int count, int16_t* output,
                         int* output_count) {
  if (!shifter || !shifter->library || !input || !output || count < 0 ||
      count > PitchShifter::kMaxBlock)
    return -1;
  // The whole input is copied here before any output is written, so both may be the same buffer.
  for (int i = 0; i < count; ++i)
    shifter->library_in[i] = input[i] / kSampleScale;
  const unsigned channels = static_cast<unsigned>(shifter->channels);
  // count covers all channels, while the library counts frames: 960 stereo samples are 480 frames.
  shifter->library->putSamples(shifter->library_in, static_cast<unsigned>(count) / channels);
  for (;;) {
    const unsigned frames = shifter->library->receiveSamples(
        shifter->library_out, PitchShifter::kMaxBlock / channels);
    if (frames == 0)
      break;
    const unsigned samples = frames * channels;
    for (unsigned i = 0; i < samples; ++i)
      shifter->converted[i] = FromLibrary(shifter->library_out[i]);
    // What does not fit is lost: the FIFO only bridges the library's bursts.
    SigProcRingBufferWrite(shifter->fifo, shifter->converted, samples);
  }
  const size_t wanted = static_cast<size_t>(count);
  // With fewer than count samples waiting, the block is all zeros and the waiting samples stay
  // queued for a later call.
  if (!EffectFifoRead(shifter->fifo, shifter->scratch, output, wanted))
    memset(output, 0, sizeof(int16_t) * wanted);
  *output_count = count;
  return 0;
}

}  // namespace webrtc
