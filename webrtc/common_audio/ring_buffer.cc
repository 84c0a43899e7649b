/*
 * Implements a first-in, first-out ring of fixed-size elements over one allocated block. A read or
 * write handles at most two stretches of storage, one up to its end and one from its start. The
 * wrap flag records whether the writer has gone round once more than the reader, and the readable
 * count follows from it and the two positions. Both transfers clamp to that count or its
 * complement, and reads advance through the same function that callers use to skip or rewind.
 */
#include "webrtc/common_audio/ring_buffer.h"

#include <stdlib.h>
#include <string.h>

namespace webrtc {

namespace {

// Where the readable elements lie: one region, or two when they wrap past
// the end of the storage.
size_t ReadRegions(const SigProcRingBuffer* self, size_t count, void** first,
                   size_t* first_count, void** second, size_t* second_count) {
  const size_t readable = SigProcRingBufferAvailableRead(self);
  const size_t to_read = count < readable ? count : readable;
  // The elements from the read position to the end of the storage. With 4 elements, a read
  // position of 3 and 4 to read, the regions are 1 element and then 3 from the start.
  const size_t margin = self->element_count - self->read_pos;
  *first = self->data + self->read_pos * self->element_size;
  if (to_read > margin) {
    *first_count = margin;
    *second = self->data;
    *second_count = to_read - margin;
  } else {
    *first_count = to_read;
    *second = nullptr;
    *second_count = 0;
  }
  return to_read;
}

}  // namespace

SigProcRingBuffer* SigProcRingBufferCreate(size_t element_count, size_t element_size) {
  if (element_count == 0 || element_size == 0)
    return nullptr;
  SigProcRingBuffer* self = static_cast<SigProcRingBuffer*>(malloc(sizeof(SigProcRingBuffer)));
  if (self == nullptr)
    return nullptr;
  self->data = static_cast<char*>(calloc(element_count, element_size));
  if (self->data == nullptr) {
    free(self);
    return nullptr;
  }
  self->element_count = element_count;
  self->element_size = element_size;
  // The sizes must be set first, because Init uses them to clear the storage.
  SigProcRingBufferInit(self);
  return self;
}

void SigProcRingBufferInit(SigProcRingBuffer* self) {
  self->read_pos = 0;
  self->write_pos = 0;
  self->rw_wrap = kSameWrap;
  memset(self->data, 0, self->element_count * self->element_size);
}

void SigProcRingBufferFree(SigProcRingBuffer* self) {
  if (self == nullptr)
    return;
  free(self->data);
  free(self);
}

size_t SigProcRingBufferRead(SigProcRingBuffer* self, void** data_ptr, void* data, size_t count) {
  if (self == nullptr || data == nullptr)
    return 0;
  void* first;
  void* second;
  size_t first_count, second_count;
  const size_t read =
      ReadRegions(self, count, &first, &first_count, &second, &second_count);
  // Two regions cannot be handed out as one pointer, so they are joined in the caller's buffer.
  if (second_count > 0) {
    const size_t first_bytes = first_count * self->element_size;
    memcpy(data, first, first_bytes);
    memcpy(static_cast<char*>(data) + first_bytes, second, second_count * self->element_size);
    if (data_ptr != nullptr)
      *data_ptr = data;
  } else if (data_ptr != nullptr) {
    *data_ptr = first;
  } else if (first_count > 0) {
    memcpy(data, first, first_count * self->element_size);
  }
  // The elements count as read from here on, so a pointer into the storage keeps its contents only
  // until later writes reach that place.
  SigProcRingBufferMoveReadPos(self, static_cast<int>(read));
  return read;
}

size_t SigProcRingBufferWrite(SigProcRingBuffer* self, const void* data, size_t count) {
  if (self == nullptr || data == nullptr)
    return 0;
  const size_t free_elements = SigProcRingBufferAvailableWrite(self);
  const size_t to_write = count < free_elements ? count : free_elements;
  size_t remaining = to_write;
  const char* source = static_cast<const char*>(data);
  const size_t margin = self->element_count - self->write_pos;
  // The comparison is strict, so a write that just fills the tail leaves write_pos equal to
  // element_count. The next write then finds a margin of 0, copies nothing here and starts again
  // at 0.
  if (remaining > margin) {
    memcpy(self->data + self->write_pos * self->element_size, source,
           margin * self->element_size);
    self->write_pos = 0;
    self->rw_wrap = kDifferentWrap;
    remaining -= margin;
    source += margin * self->element_size;
  }
  // The amount was clamped to the free space, so this does not overwrite unread elements.
  memcpy(self->data + self->write_pos * self->element_size, source,
         remaining * self->element_size);
  self->write_pos += remaining;
  return to_write;
}

int SigProcRingBufferMoveReadPos(SigProcRingBuffer* self, int count) {
  if (self == nullptr)
    return 0;
  // Signed values are needed because the count, and the position before wrapping, can be negative.
  const long free_elements = static_cast<long>(SigProcRingBufferAvailableWrite(self));
  const long readable = static_cast<long>(SigProcRingBufferAvailableRead(self));
  long moved = count;
  if (moved > readable)
    moved = readable;
  if (moved < -free_elements)
    moved = -free_elements;
  long position = static_cast<long>(self->read_pos) + moved;
  const long element_count = static_cast<long>(self->element_count);
  // Going past the end puts the reader in the same round as the writer: with 4 elements, position
  // 3 plus 4 becomes 7, then 3. A position of exactly 4 is kept as it is.
  if (position > element_count) {
    position -= element_count;
    self->rw_wrap = kSameWrap;
  }
  // Going back past the start puts the reader one round behind: with 3 elements, position 0 minus
  // 2 becomes 1.
  if (position < 0) {
    position += element_count;
    self->rw_wrap = kDifferentWrap;
  }
  self->read_pos = static_cast<size_t>(position);
  return static_cast<int>(moved);
}

size_t SigProcRingBufferAvailableRead(const SigProcRingBuffer* self) {
  if (self == nullptr)
    return 0;
  // Equal positions are ambiguous without the flag: in the same round the ring is empty, in
  // different rounds it is full.
  if (self->rw_wrap == kSameWrap)
    return self->write_pos - self->read_pos;
  return self->element_count - self->read_pos + self->write_pos;
}

size_t SigProcRingBufferAvailableWrite(const SigProcRingBuffer* self) {
  if (self == nullptr)
    return 0;
  return self->element_count - SigProcRingBufferAvailableRead(self);
}

}  // namespace webrtc
