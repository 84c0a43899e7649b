#ifndef WEBRTC_RTC_BASE_COPYONWRITEBUFFER_H_
#define WEBRTC_RTC_BASE_COPYONWRITEBUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/rtc_base/buffer.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace rtc {

// A byte buffer whose copies share one reference-counted storage; a holder
// that changes the bytes first gets a private copy when the storage is
// shared. Copies may be made and dropped on different threads; writing is
// safe only for the holder that writes. An empty buffer has no storage:
// size, capacity and data are 0, 0 and null.
class CopyOnWriteBuffer {
 public:
  CopyOnWriteBuffer() = default;
  // Storage of `size` bytes (not initialised) with exactly that capacity; no
  // storage for size 0.
  explicit CopyOnWriteBuffer(size_t size);
  // Storage of `size` bytes with capacity max(size, capacity); no storage
  // when both are 0.
  CopyOnWriteBuffer(size_t size, size_t capacity);
  template <typename T,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  CopyOnWriteBuffer(const T* data, size_t size)
      : CopyOnWriteBuffer(data, size, size) {}
  template <typename T,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  CopyOnWriteBuffer(const T* data, size_t size, size_t capacity)
      : CopyOnWriteBuffer(size, capacity) {
    if (buffer_ && size > 0)
      memcpy(buffer_->data(), data, size);
  }

  // Copies share the storage.
  CopyOnWriteBuffer(const CopyOnWriteBuffer&) = default;
  CopyOnWriteBuffer& operator=(const CopyOnWriteBuffer&) = default;
  CopyOnWriteBuffer(CopyOnWriteBuffer&&) noexcept = default;
  CopyOnWriteBuffer& operator=(CopyOnWriteBuffer&&) noexcept = default;

  // Read access never copies.
  const uint8_t* cdata() const { return buffer_ ? buffer_->data() : nullptr; }
  const uint8_t* data() const { return cdata(); }
  // Write access makes the storage private first.
  uint8_t* data();
  size_t size() const { return buffer_ ? buffer_->size() : 0; }
  size_t capacity() const { return buffer_ ? buffer_->capacity() : 0; }

  uint8_t operator[](size_t index) const { return cdata()[index]; }

  // Same storage (two empty buffers included), or both with storage and the
  // same bytes. An empty buffer never equals one with storage.
  bool operator==(const CopyOnWriteBuffer& other) const;
  bool operator!=(const CopyOnWriteBuffer& other) const {
    return !(*this == other);
  }

  template <typename T,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  void SetData(const T* data, size_t size) {
    SetSize(0);
    AppendData(data, size);
  }
  template <typename T,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  void AppendData(const T* data, size_t size) {
    if (size == 0)
      return;
    const size_t old_size = this->size();
    SetSize(old_size + size);
    memcpy(buffer_->data() + old_size, data, size);
  }

  // Sets the size, making the storage private first; new bytes are not
  // initialised and shrinking keeps the capacity.
  void SetSize(size_t size);
  // Makes the storage private with at least `capacity` bytes of room.
  void EnsureCapacity(size_t capacity);
  // Size 0. A shared storage is left to its other holders.
  void Clear();

 private:
  struct SharedBuffer : public RefCountInterface, public Buffer {
    SharedBuffer(size_t size, size_t capacity) : Buffer(size, capacity) {}
  };
  using Storage = RefCountedObject<SharedBuffer>;

  // Replaces a shared storage with a private copy of the current bytes and
  // capacity max(size, capacity). Needs storage.
  void CloneDataIfReferenced(size_t capacity);

  scoped_refptr<Storage> buffer_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_COPYONWRITEBUFFER_H_
