#ifndef WEBRTC_RTC_BASE_STRINGENCODE_H_
#define WEBRTC_RTC_BASE_STRINGENCODE_H_

#include <stddef.h>

#include <string>
#include <vector>

namespace rtc {

// Hexadecimal: lower-case digits, two per byte, with an optional delimiter
// character between bytes (0 for none).
std::string hex_encode(const char* source, size_t srclen);
std::string hex_encode(const std::string& source);
std::string hex_encode_with_delimiter(const char* source, size_t srclen,
                                      char delimiter);
// Decodes into `buffer`; returns the bytes written, or 0 on any error
// (buffer too small, odd digit count, wrong delimiter, non-hex character).
size_t hex_decode_with_delimiter(char* buffer, size_t buflen,
                                 const char* source, size_t srclen,
                                 char delimiter);

// URL percent-encoding. Both write a null-terminated text into `buffer` and
// return the characters written; with a null `buffer` they return the size
// needed.
size_t url_encode(char* buffer, size_t buflen, const char* source,
                  size_t srclen);
size_t url_decode(char* buffer, size_t buflen, const char* source,
                  size_t srclen);

// Runs a buffer transform of the shape above into a string.
typedef size_t (*Transform)(char* buffer, size_t buflen, const char* source,
                            size_t srclen);
std::string s_transform(const std::string& source, Transform t);

// Replaces `fields` with the texts between delimiters: n delimiters give
// n + 1 fields, empty ones included. Returns the number of fields.
size_t split(const std::string& source, char delimiter,
             std::vector<std::string>* fields);

// Splits at the first delimiter, skipping any run of delimiters after it.
// False, with the outputs untouched, when there is no delimiter.
bool tokenize_first(const std::string& source, char delimiter,
                    std::string* token, std::string* rest);

// Formatted print bounded by `buflen`; the buffer is always terminated.
// Returns the length written (at most buflen - 1).
size_t sprintfn(char* buffer, size_t buflen, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_STRINGENCODE_H_
