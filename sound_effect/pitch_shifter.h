#ifndef SOUND_EFFECT_PITCH_SHIFTER_H_
#define SOUND_EFFECT_PITCH_SHIFTER_H_

#include <stdint.h>

#include "webrtc/common_audio/ring_buffer.h"

namespace soundtouch {
class SoundTouch;
}

namespace webrtc {

// Tempo and rate in percent, pitch as a frequency ratio.
struct PitchShifterParams {
  float tempo_change;
  float pitch;
  float rate_change;
};

// The voice changer's pitch stage: SoundTouch (float samples; 16-bit blocks
// are converted at this boundary) followed by an output FIFO that holds the
// library's samples until a whole block is ready.
struct PitchShifter {
  static constexpr int kMaxBlock = 2048;
  static constexpr int kFifoSamples = 4096;

  soundtouch::SoundTouch* library;
  int32_t channels;
  float pitch;  // the ratio last given to the library
  SigProcRingBuffer* fifo;
  float library_in[kMaxBlock];
  float library_out[kMaxBlock];
  int16_t converted[kMaxBlock];
  int16_t scratch[kMaxBlock];
};

// A shifter for the rate and channel count; null when the library refuses
// them or memory is exhausted.
PitchShifter* PitchShifter_Create(int sample_rate, int channels);
// Releases the FIFO, the library instance and the shifter; null is accepted.
void PitchShifter_Destroy(PitchShifter* shifter);
// Tempo change, pitch and rate change, then anti-alias on, quick seek off,
// sequence 40 ms, seek window 15 ms, overlap 8 ms; -1 without params or shifter.
int PitchShifter_SetParams(PitchShifter* shifter, const PitchShifterParams* params);
// Sets the pitch ratio; -1 without a shifter.
int PitchShifter_SetPitch(PitchShifter* shifter, float pitch);
// Writes count shifted samples, zeros until the library has produced that
// many; -1 (output count untouched) for missing buffers or count over 2048.
int PitchShifter_Process(PitchShifter* shifter, const int16_t* input, int count, int16_t* output,
                         int* output_count);

}  // namespace webrtc

#endif  // SOUND_EFFECT_PITCH_SHIFTER_H_
