#ifndef TEST_SUPPORT_FUZZ_READER_H_
#define TEST_SUPPORT_FUZZ_READER_H_

#include <stddef.h>
#include <stdint.h>

#include <cstring>

namespace kiv_test {

// Reads a fuzzer's input front to back; past its end every read gives 0.
class FuzzReader {
 public:
  FuzzReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return offset_ >= size_; }
  uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() << 8 | Byte()); }
  // The next sizeof(T) bytes as a T, in host byte order.
  template <typename T>
  T Value() {
    uint8_t bytes[sizeof(T)];
    for (uint8_t& b : bytes) b = Byte();
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

 private:
  const uint8_t* const data_;
  const size_t size_;
  size_t offset_ = 0;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_FUZZ_READER_H_
