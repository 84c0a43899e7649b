/*
 * Passes packets through a bounded queue by moving buffers between two lists under one lock: a
 * write takes a free buffer or makes one, fills and queues it, and a read or a clear returns it to
 * the free list. A buffer is made only when none is free and the queue has room, so no more than
 * `capacity` exist.
 */
#include "webrtc/p2p/base/bufferqueue.h"

#include <string.h>

#include <algorithm>
#include <utility>

namespace rtc {

BufferQueue::BufferQueue(size_t capacity, size_t default_size)
    : capacity_(capacity), default_size_(default_size) {}

BufferQueue::~BufferQueue() = default;

bool BufferQueue::WriteBack(const void* data, size_t bytes,
                            size_t* bytes_written) {
  CritScope lock(&crit_);
  if (queue_.size() >= capacity_)
    return false;
  std::unique_ptr<Buffer> buffer;
  if (free_list_.empty()) {
    // Starts with size 0 and room for the larger value: with a default of 2048, a 5000-byte packet
    // reserves 5000 bytes.
    buffer = std::make_unique<Buffer>(0, std::max(bytes, default_size_));
  } else {
    buffer = std::move(free_list_.back());
    free_list_.pop_back();
  }
  buffer->SetData(static_cast<const uint8_t*>(data), bytes);
  if (bytes_written)
    *bytes_written = bytes;
  queue_.push_back(std::move(buffer));
  return true;
}

bool BufferQueue::ReadFront(void* data, size_t bytes, size_t* bytes_read) {
  CritScope lock(&crit_);
  if (queue_.empty())
    return false;
  std::unique_ptr<Buffer> buffer = std::move(queue_.front());
  queue_.pop_front();
  // A zero count skips the copy, so `data` is not touched for an empty packet.
  const size_t copied = std::min(bytes, buffer->size());
  if (copied > 0)
    memcpy(data, buffer->data(), copied);
  if (bytes_read)
    *bytes_read = copied;
  free_list_.push_back(std::move(buffer));
  return true;
}

void BufferQueue::Clear() {
  CritScope lock(&crit_);
  while (!queue_.empty()) {
    free_list_.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
}

}  // namespace rtc
