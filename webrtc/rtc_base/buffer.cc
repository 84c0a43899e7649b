/*
 * Manages the storage behind Buffer: construction, moves, comparison and growth. SetSize picks the
 * new capacity and EnsureCapacity does the reallocation, carrying over the first size_ bytes.
 */
#include "webrtc/rtc_base/buffer.h"

#include <algorithm>
#include <utility>

namespace rtc {

Buffer::Buffer(size_t size, size_t capacity)
    : size_(size),
      capacity_(std::max(size, capacity)),
      data_(capacity_ > 0 ? new uint8_t[capacity_] : nullptr) {}

Buffer::Buffer(Buffer&& other) noexcept
    : size_(other.size_),
      capacity_(other.capacity_),
      data_(std::move(other.data_)) {
  // Moving data_ leaves it null, so both counts must become zero for `other` to be a valid empty
  // buffer.
  other.size_ = 0;
  other.capacity_ = 0;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  size_ = other.size_;
  capacity_ = other.capacity_;
  data_ = std::move(other.data_);
  other.size_ = 0;
  other.capacity_ = 0;
  return *this;
}

bool Buffer::operator==(const Buffer& other) const {
  return size_ == other.size_ &&
         (size_ == 0 || memcmp(data_.get(), other.data_.get(), size_) == 0);
}

void Buffer::SetSize(size_t size) {
  // From capacity 100, size 101 gives 150 and size 400 gives 400.
  if (size > capacity_)
    EnsureCapacity(std::max(capacity_ + capacity_ / 2, size));
  size_ = size;
}

void Buffer::EnsureCapacity(size_t capacity) {
  if (capacity <= capacity_)
    return;
  std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
  if (size_ > 0)
    memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace rtc
