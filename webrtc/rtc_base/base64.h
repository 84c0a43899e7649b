#ifndef WEBRTC_RTC_BASE_BASE64_H_
#define WEBRTC_RTC_BASE_BASE64_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace rtc {

// Base64 of RFC 4648 (standard alphabet, '=' padding).
class Base64 {
 public:
  // Decoding mode bits. Only the strict mode is supported: strict parsing
  // (no white space), padding required, the whole buffer must be used.
  typedef int DecodeFlags;
  static constexpr DecodeFlags DO_PARSE_STRICT = 1;
  static constexpr DecodeFlags DO_PAD_YES = 4;
  static constexpr DecodeFlags DO_TERM_BUFFER = 16;
  static constexpr DecodeFlags DO_STRICT =
      DO_PARSE_STRICT | DO_PAD_YES | DO_TERM_BUFFER;

  // Replaces `result` with the encoding of `len` bytes at `data`.
  static void EncodeFromArray(const void* data, size_t len,
                              std::string* result);

  // Decodes `len` characters at `data` into `result`; true on success. The
  // input must be complete 4-character groups of which only the last may
  // carry padding. On failure `result` keeps the bytes decoded so far.
  // `data_used`, when given, receives the count of characters consumed.
  static bool DecodeFromArray(const char* data, size_t len, DecodeFlags flags,
                              std::string* result, size_t* data_used);
  static bool DecodeFromArray(const char* data, size_t len, DecodeFlags flags,
                              std::vector<uint8_t>* result, size_t* data_used);

 private:
  template <typename T>
  static bool DecodeFromArrayTemplate(const char* data, size_t len,
                                      DecodeFlags flags, T* result,
                                      size_t* data_used);
  // Reads the next group of up to 4 data characters into `qbuf`; returns
  // the count of data characters and sets `padded` when data and padding
  // made exactly 4.
  static size_t GetNextQuantum(const char* data, size_t len, size_t* dpos,
                               uint8_t qbuf[4], bool* padded);
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_BASE64_H_
