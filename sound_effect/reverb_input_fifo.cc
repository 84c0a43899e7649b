/*
 * Keeps a sliding window of samples in one fixed array, moving it back to the start only when an
 * append would run past the end. A pointer returned by an append holds until the next append,
 * which may move the content.
 */
#include "sound_effect/reverb_input_fifo.h"

#include <stdlib.h>
#include <string.h>

namespace webrtc {

namespace {

// Compaction moves the content to the front once this much has been read.
constexpr size_t kCompactionSamples = 16384 / sizeof(float);

}  // namespace

bool ReverbInputFifo_Create(ReverbInputFifo* fifo, size_t max_content) {
  fifo->capacity = max_content + kCompactionSamples;
  fifo->data = static_cast<float*>(calloc(fifo->capacity, sizeof(float)));
  fifo->begin = 0;
  fifo->end = 0;
  return fifo->data != nullptr;
}

void ReverbInputFifo_Free(ReverbInputFifo* fifo) {
  free(fifo->data);
  fifo->data = nullptr;
}

size_t ReverbInputFifo_Size(const ReverbInputFifo* fifo) { return fifo->end - fifo->begin; }

float* ReverbInputFifo_Append(ReverbInputFifo* fifo, const float* samples, size_t count) {
  if (ReverbInputFifo_Size(fifo) + count + kCompactionSamples > fifo->capacity)
    return nullptr;
  // With capacity 8320, 320 samples held and blocks of 160, the end reaches 8320 with begin at
  // 8000; the next append first moves those 320 samples to the front.
  if (fifo->end + count > fifo->capacity) {
    const size_t size = ReverbInputFifo_Size(fifo);
    memmove(fifo->data, fifo->data + fifo->begin, size * sizeof(float));
    fifo->begin = 0;
    fifo->end = size;
  }
  float* start = fifo->data + fifo->end;
  if (samples)
    memcpy(start, samples, count * sizeof(float));
  else
    memset(start, 0, count * sizeof(float));
  fifo->end += count;
  return start;
}

void ReverbInputFifo_Drop(ReverbInputFifo* fifo, size_t count) {
  if (ReverbInputFifo_Size(fifo) < count)
    return;
  fifo->begin += count;
  // Restarting at 0 when empty means a zero pre-delay never needs the move.
  if (fifo->begin == fifo->end)
    fifo->begin = fifo->end = 0;
}

}  // namespace webrtc
