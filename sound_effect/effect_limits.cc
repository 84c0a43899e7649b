/*
 * Shared guards for the effect stages: one rejects block lengths outside 0 … kEffectMaxBlock, the
 * other makes FIFO reads all-or-nothing.
 */
#include "sound_effect/effect_limits.h"

#include <string.h>

#include "webrtc/modules/audio_processing/include/effect_log.h"

namespace webrtc {

bool EffectBlockRefused(const char* stage, int n) {
  if (n >= 0 && n <= kEffectMaxBlock)
    return false;
  EffectLogPrintf("[audio]:[effect] %s block of %d samples is over %d \n", stage, n,
                  kEffectMaxBlock);
  return true;
}

bool EffectFifoRead(SigProcRingBuffer* fifo, int16_t* scratch, int16_t* output, size_t count) {
  if (SigProcRingBufferAvailableRead(fifo) < count)
    return false;
  void* ready = nullptr;
  SigProcRingBufferRead(fifo, &ready, scratch, count);
  // The samples are wherever the read pointed ready, not necessarily in scratch, so the copy
  // starts from ready.
  memmove(output, ready, sizeof(int16_t) * count);
  return true;
}

}  // namespace webrtc
