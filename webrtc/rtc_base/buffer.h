#ifndef WEBRTC_RTC_BASE_BUFFER_H_
#define WEBRTC_RTC_BASE_BUFFER_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <type_traits>

namespace rtc {

namespace internal {
// Byte-sized element types a Buffer may be read and filled through.
template <typename T>
constexpr bool kIsByte = std::is_integral_v<T> && sizeof(T) == 1 &&
                         !std::is_same_v<T, bool>;
}  // namespace internal

// An owned, resizable byte array with a size and a capacity. Move-only.
class Buffer {
 public:
  Buffer() = default;
  // `size` bytes, not initialised; capacity max(size, capacity).
  explicit Buffer(size_t size) : Buffer(size, size) {}
  Buffer(size_t size, size_t capacity);
  template <typename T,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  Buffer(const T* data, size_t size) : Buffer(data, size, size) {}
  template <typename T,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  Buffer(const T* data, size_t size, size_t capacity) : Buffer(size, capacity) {
    if (size > 0)
      memcpy(data_.get(), data, size);
  }

  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  template <typename T = uint8_t,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  const T* data() const {
    return reinterpret_cast<const T*>(data_.get());
  }
  template <typename T = uint8_t,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  T* data() {
    return reinterpret_cast<T*>(data_.get());
  }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  uint8_t& operator[](size_t index) { return data_[index]; }
  uint8_t operator[](size_t index) const { return data_[index]; }

  // Same size and same bytes.
  bool operator==(const Buffer& other) const;
  bool operator!=(const Buffer& other) const { return !(*this == other); }

  // Replaces the contents with a copy of `size` bytes at `data`.
  template <typename T,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  void SetData(const T* data, size_t size) {
    size_ = 0;
    AppendData(data, size);
  }
  // Appends a copy of `size` bytes at `data`, growing as SetSize does.
  template <typename T,
            typename std::enable_if_t<internal::kIsByte<T>>* = nullptr>
  void AppendData(const T* data, size_t size) {
    const size_t old_size = size_;
    SetSize(old_size + size);
    if (size > 0)
      memcpy(data_.get() + old_size, data, size);
  }

  // Sets the size; bytes beyond the old size are not initialised. Growth
  // beyond the capacity reallocates to max(capacity * 1.5, size), so that
  // repeated appends stay amortised; shrinking keeps the capacity.
  void SetSize(size_t size);
  // Reallocates to exactly `capacity` when it is larger than the current one.
  void EnsureCapacity(size_t capacity);
  // Size 0; the capacity is kept.
  void Clear() { size_ = 0; }

 private:
  size_t size_ = 0;
  size_t capacity_ = 0;
  std::unique_ptr<uint8_t[]> data_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_BUFFER_H_
