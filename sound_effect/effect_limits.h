#ifndef SOUND_EFFECT_EFFECT_LIMITS_H_
#define SOUND_EFFECT_EFFECT_LIMITS_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_audio/ring_buffer.h"

namespace webrtc {

// The longest block every stage takes: the room behind each delay line's
// origin and the equaliser's work block. A 10 ms stereo 48 kHz frame (960) fits.
constexpr int kEffectMaxBlock = 1024;

// Truncates toward zero after clamping to the symmetric 16-bit range the
// stages write.
// True, with a log line naming the stage, when n is no block length a stage
// takes (negative or over kEffectMaxBlock).
bool EffectBlockRefused(const char* stage, int n);

// Reads count samples into output when the FIFO holds that many (true);
// otherwise leaves both untouched (false). scratch takes count samples.
bool EffectFifoRead(SigProcRingBuffer* fifo, int16_t* scratch, int16_t* output, size_t count);

inline int16_t EffectClampToSample(float value) {
  if (value > 32767.0f)
    return 32767;
  if (value < -32767.0f)
    return -32767;
  return static_cast<int16_t>(value);
}

}  // namespace webrtc

#endif  // SOUND_EFFECT_EFFECT_LIMITS_H_
