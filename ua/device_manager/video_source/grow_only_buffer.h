#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_GROW_ONLY_BUFFER_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_GROW_ONLY_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <new>

// A frame buffer reused from frame to frame: it is replaced by a larger
// block only when a frame needs more room.
class GrowOnlyBuffer {
 public:
  // False when a larger block cannot be had (the old one stays).
  bool Reserve(size_t size) {
    if (size <= capacity_) return true;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size]);
    if (!grown) return false;
    data_ = std::move(grown);
    capacity_ = size;
    return true;
  }
  uint8_t* data() const { return data_.get(); }
  size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_GROW_ONLY_BUFFER_H_
