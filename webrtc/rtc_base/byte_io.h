#ifndef WEBRTC_RTC_BASE_BYTE_IO_H_
#define WEBRTC_RTC_BASE_BYTE_IO_H_

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

namespace webrtc {

// Big-endian reads and writes of `Bytes`-byte unsigned values (RTP and RTCP
// byte order). A signed T sign-extends from the top bit of `Bytes` bytes.
template <typename T, size_t Bytes = sizeof(T)>
class ByteReader {
 public:
  static_assert(Bytes >= 1 && Bytes <= sizeof(T), "value does not fit its type");

  static T ReadBigEndian(const uint8_t* data) {
    uint64_t value = 0;
    for (size_t i = 0; i < Bytes; ++i) value = (value << 8) | data[i];
    if (std::is_signed<T>::value && Bytes < sizeof(T)) {
      const uint64_t sign = uint64_t{1} << (8 * Bytes - 1);
      value = (value ^ sign) - sign;  // Sign-extends without signed overflow.
    }
    return static_cast<T>(value);
  }
};

template <typename T, size_t Bytes = sizeof(T)>
class ByteWriter {
 public:
  static_assert(Bytes >= 1 && Bytes <= sizeof(T), "value does not fit its type");

  // Writes the low `Bytes` bytes of `value`.
  static void WriteBigEndian(uint8_t* data, T value) {
    uint64_t bits = static_cast<uint64_t>(value);
    for (size_t i = Bytes; i > 0; --i) {
      data[i - 1] = static_cast<uint8_t>(bits);
      bits >>= 8;
    }
  }
};

}  // namespace webrtc

#endif  // WEBRTC_RTC_BASE_BYTE_IO_H_
