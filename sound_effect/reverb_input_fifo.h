#ifndef SOUND_EFFECT_REVERB_INPUT_FIFO_H_
#define SOUND_EFFECT_REVERB_INPUT_FIFO_H_

#include <stddef.h>

namespace webrtc {

// The reverb's pre-delay: float samples appended at the end and consumed
// from the front. Its room is fixed at creation for the longest pre-delay
// plus one block plus 4096 samples (16384 bytes), so when the end runs out of
// room more than 16384 bytes at the front have always been consumed and
// compacting them away makes room: it never grows while processing.
struct ReverbInputFifo {
  float* data;
  size_t capacity;  // samples
  size_t begin;
  size_t end;
};

// Room for max_content samples at once; false when memory is exhausted.
bool ReverbInputFifo_Create(ReverbInputFifo* fifo, size_t max_content);
void ReverbInputFifo_Free(ReverbInputFifo* fifo);
size_t ReverbInputFifo_Size(const ReverbInputFifo* fifo);
// Appends count samples (zeros for null) and returns where they start;
// null when they would exceed the room given at creation.
float* ReverbInputFifo_Append(ReverbInputFifo* fifo, const float* samples, size_t count);
// The oldest sample.
inline float* ReverbInputFifo_Front(ReverbInputFifo* fifo) { return fifo->data + fifo->begin; }
// Drops count samples from the front when that many are there.
void ReverbInputFifo_Drop(ReverbInputFifo* fifo, size_t count);

}  // namespace webrtc

#endif  // SOUND_EFFECT_REVERB_INPUT_FIFO_H_
