/*
 * Implements the copy-on-write steps of the buffer. Before a change, each mutating method looks at
 * the reference count: a sole holder works in place, while a shared holder first moves to new
 * storage, leaving the other holders' bytes alone.
 */
#include "webrtc/rtc_base/copyonwritebuffer.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace rtc {

CopyOnWriteBuffer::CopyOnWriteBuffer(size_t size)
    : CopyOnWriteBuffer(size, size) {}

CopyOnWriteBuffer::CopyOnWriteBuffer(size_t size, size_t capacity)
    : buffer_(size > 0 || capacity > 0 ? new Storage(size, capacity)
                                       : nullptr) {}

uint8_t* CopyOnWriteBuffer::data() {
  if (!buffer_)
    return nullptr;
  CloneDataIfReferenced(buffer_->capacity());
  return buffer_->data();
}

// Equal pointers, two nulls included, settle the answer without comparing bytes.
bool CopyOnWriteBuffer::operator==(const CopyOnWriteBuffer& other) const {
  if (buffer_.get() == other.buffer_.get())
    return true;
  return buffer_ && other.buffer_ && *buffer_ == *other.buffer_;
}

void CopyOnWriteBuffer::SetSize(size_t size) {
  if (!buffer_) {
    if (size > 0)
      buffer_ = new Storage(size, size);
    return;
  }
  if (!buffer_->HasOneRef()) {
    // Copies only the bytes that survive. With 4 bytes in a capacity of 10, SetSize(2) copies 2
    // and keeps capacity 10, while SetSize(20) copies 4 and allocates 20.
    scoped_refptr<Storage> copy = new Storage(
        std::min(buffer_->size(), size), std::max(buffer_->capacity(), size));
    if (copy->size() > 0)
      memcpy(copy->data(), buffer_->data(), copy->size());
    buffer_ = copy;
  }
  buffer_->SetSize(size);
}

void CopyOnWriteBuffer::EnsureCapacity(size_t capacity) {
  if (!buffer_) {
    if (capacity > 0)
      buffer_ = new Storage(0, capacity);
    return;
  }
  CloneDataIfReferenced(std::max(buffer_->capacity(), capacity));
  buffer_->EnsureCapacity(capacity);
}

void CopyOnWriteBuffer::Clear() {
  if (!buffer_)
    return;
  // The replacement keeps the old capacity but copies no bytes.
  if (buffer_->HasOneRef())
    buffer_->Clear();
  else
    buffer_ = new Storage(0, buffer_->capacity());
}

void CopyOnWriteBuffer::CloneDataIfReferenced(size_t capacity) {
  RTC_DCHECK(buffer_);
  if (buffer_->HasOneRef())
    return;
  scoped_refptr<Storage> copy =
      new Storage(buffer_->size(), std::max(buffer_->size(), capacity));
  if (copy->size() > 0)
    memcpy(copy->data(), buffer_->data(), copy->size());
  // Drops this holder's reference to the shared storage.
  buffer_ = copy;
}

}  // namespace rtc
