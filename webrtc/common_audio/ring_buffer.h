#ifndef WEBRTC_COMMON_AUDIO_RING_BUFFER_H_
#define WEBRTC_COMMON_AUDIO_RING_BUFFER_H_

#include <stddef.h>

namespace webrtc {

enum SigProcWrap { kSameWrap = 0, kDifferentWrap = 1 };

// A ring of fixed-size elements; used by one thread at a time.
struct SigProcRingBuffer {
  size_t read_pos;
  size_t write_pos;
  size_t element_count;
  size_t element_size;
  SigProcWrap rw_wrap;
  char* data;
};

// Zeroed, empty; none when either size is 0 or memory is exhausted.
SigProcRingBuffer* SigProcRingBufferCreate(size_t element_count, size_t element_size);
// Both positions 0, same wrap, storage zeroed.
void SigProcRingBufferInit(SigProcRingBuffer* self);
// Releases the buffer; none is accepted.
void SigProcRingBufferFree(SigProcRingBuffer* self);

// Reads up to count elements; returns the number read (0 for a missing
// buffer or data). With data_ptr, a read from one region sets *data_ptr into
// the storage without copying; a read from two regions copies into data and
// sets *data_ptr to data.
size_t SigProcRingBufferRead(SigProcRingBuffer* self, void** data_ptr, void* data, size_t count);
// Writes up to count elements; returns the number written.
size_t SigProcRingBufferWrite(SigProcRingBuffer* self, const void* data, size_t count);
// Moves the read position forward (discarding) or back (re-exposing read
// data), clamped to what is readable or free; returns the distance moved.
int SigProcRingBufferMoveReadPos(SigProcRingBuffer* self, int count);
// Readable and free elements; 0 for a missing buffer.
size_t SigProcRingBufferAvailableRead(const SigProcRingBuffer* self);
size_t SigProcRingBufferAvailableWrite(const SigProcRingBuffer* self);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RING_BUFFER_H_
