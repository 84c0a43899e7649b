/*
 * Converts bytes to and from hexadecimal and percent-encoded text, and provides small helpers for
 * splitting and bounded formatting. The hex encoders all end in the delimiter version, while
 * decoding goes through a shared digit check that rejects other characters. The URL functions work
 * on caller-supplied buffers and answer a null buffer with a sufficient size; s_transform relies
 * on this to call them twice and return a string.
 */
#include "webrtc/rtc_base/stringencode.h"

#include <stdarg.h>
#include <stdio.h>

#include <memory>

namespace rtc {
namespace {

const char kHexDigits[] = "0123456789abcdef";

// Only 0-9, a-f and A-F are hexadecimal digits: letters beyond 'f' would
// decode to values above 15 and yield garbage bytes.
bool HexDigitValue(char ch, unsigned char* value) {
  if (ch >= '0' && ch <= '9')
    *value = static_cast<unsigned char>(ch - '0');
  else if (ch >= 'a' && ch <= 'f')
    *value = static_cast<unsigned char>(ch - 'a' + 10);
  else if (ch >= 'A' && ch <= 'F')
    *value = static_cast<unsigned char>(ch - 'A' + 10);
  else
    return false;
  return true;
}

// Takes an unsigned char on purpose: as a negative signed char, a byte from 0x80 up would fall
// below 0x20 and be escaped. As it is, UTF-8 sequences pass through unchanged.
bool IsUrlUnsafe(unsigned char ch) {
  if (ch < 0x20 || ch == 0x7F)
    return true;
  switch (ch) {
    case ' ': case '"': case '#': case '$': case '%': case '&': case '+':
    case ',': case '/': case ':': case ';': case '<': case '=': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '`':
    case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string hex_encode(const char* source, size_t srclen) {
  return hex_encode_with_delimiter(source, srclen, 0);
}

std::string hex_encode(const std::string& source) {
  return hex_encode(source.data(), source.size());
}

std::string hex_encode_with_delimiter(const char* source, size_t srclen,
                                      char delimiter) {
  std::string result;
  if (srclen == 0)
    return result;
  // With a delimiter, n bytes need 2n digits and n - 1 delimiters: 2 bytes give "ab:01", 5
  // characters. The early return for zero length keeps 3 * srclen - 1 from wrapping around.
  result.reserve(delimiter ? 3 * srclen - 1 : 2 * srclen);
  for (size_t i = 0; i < srclen; ++i) {
    const unsigned char byte = static_cast<unsigned char>(source[i]);
    result += kHexDigits[byte >> 4];
    result += kHexDigits[byte & 0xF];
    if (delimiter && i + 1 < srclen)
      result += delimiter;
  }
  return result;
}

size_t hex_decode_with_delimiter(char* buffer, size_t buflen,
                                 const char* source, size_t srclen,
                                 char delimiter) {
  if (buflen == 0)
    return 0;
  // Adding 1 makes up for the delimiter that the last byte lacks: "aB:0f:FF" has 8 characters, and
  // (8 + 1) / 3 is 3 bytes.
  const size_t needed = delimiter ? (srclen + 1) / 3 : srclen / 2;
  if (buflen < needed)
    return 0;
  size_t written = 0;
  size_t pos = 0;
  while (pos < srclen) {
    // A single character left over is either an odd digit or a trailing delimiter; both fail.
    // Bytes decoded before a failure stay in the buffer, so only the return value tells whether
    // they count.
    if (srclen - pos < 2)
      return 0;
    unsigned char high, low;
    if (!HexDigitValue(source[pos], &high) ||
        !HexDigitValue(source[pos + 1], &low))
      return 0;
    buffer[written++] = static_cast<char>((high << 4) | low);
    pos += 2;
    // Expects a delimiter only if more than one character remains. In "ab:01:" the final ':' is
    // therefore left for the length check at the top of the loop, which refuses it.
    if (delimiter && srclen - pos > 1) {
      if (source[pos] != delimiter)
        return 0;
      ++pos;
    }
  }
  return written;
}

size_t url_encode(char* buffer, size_t buflen, const char* source,
                  size_t srclen) {
  // Worst case: every byte becomes a three-character escape, plus the terminator.
  if (!buffer)
    return srclen * 3 + 1;
  if (buflen == 0)
    return 0;
  size_t srcpos = 0, bufpos = 0;
  while (srcpos < srclen && bufpos + 1 < buflen) {
    const unsigned char ch = static_cast<unsigned char>(source[srcpos++]);
    if (IsUrlUnsafe(ch)) {
      // An escape is written whole or not at all, with room kept for the terminator. With buflen
      // 4, "a b" stops after the 'a', since 1 + 3 leaves no place for the zero.
      if (bufpos + 3 >= buflen)
        break;
      buffer[bufpos++] = '%';
      buffer[bufpos++] = kHexDigits[ch >> 4];
      buffer[bufpos++] = kHexDigits[ch & 0xF];
    } else {
      buffer[bufpos++] = static_cast<char>(ch);
    }
  }
  buffer[bufpos] = '\0';
  return bufpos;
}

size_t url_decode(char* buffer, size_t buflen, const char* source,
                  size_t srclen) {
  // Decoding never lengthens the text, so the source length plus a terminator is enough.
  if (!buffer)
    return srclen + 1;
  if (buflen == 0)
    return 0;
  size_t srcpos = 0, bufpos = 0;
  while (srcpos < srclen && bufpos + 1 < buflen) {
    // srcpos now points past the '%', so the test below demands two more characters. A malformed
    // escape isn't an error: its '%' is copied as it is, and "%4" or "%zz" comes out unchanged.
    const char ch = source[srcpos++];
    unsigned char high, low;
    if (ch == '+') {
      buffer[bufpos++] = ' ';
    } else if (ch == '%' && srcpos + 1 < srclen &&
               HexDigitValue(source[srcpos], &high) &&
               HexDigitValue(source[srcpos + 1], &low)) {
      buffer[bufpos++] = static_cast<char>((high << 4) | low);
      srcpos += 2;
    } else {
      buffer[bufpos++] = ch;
    }
  }
  buffer[bufpos] = '\0';
  return bufpos;
}

std::string s_transform(const std::string& source, Transform t) {
  // The first call only asks for a size, which must cover the terminator as well. The second
  // returns the real length, and building the string from it keeps embedded zero bytes.
  const size_t maxlen = t(nullptr, 0, source.data(), source.length());
  std::unique_ptr<char[]> buffer(new char[maxlen]);
  const size_t len = t(buffer.get(), maxlen, source.data(), source.length());
  return std::string(buffer.get(), len);
}

size_t split(const std::string& source, char delimiter,
             std::vector<std::string>* fields) {
  fields->clear();
  size_t last = 0;
  for (size_t i = 0; i < source.length(); ++i) {
    if (source[i] == delimiter) {
      fields->push_back(source.substr(last, i - last));
      last = i + 1;
    }
  }
  // The tail is added even when empty, so "" gives one field and "," gives two. After a final
  // delimiter, last equals the length, which substr accepts.
  fields->push_back(source.substr(last));
  return fields->size();
}

bool tokenize_first(const std::string& source, char delimiter,
                    std::string* token, std::string* rest) {
  const size_t left_pos = source.find(delimiter);
  if (left_pos == std::string::npos)
    return false;
  // For "a  b c" split at spaces, left_pos is 1 and right_pos moves on to 3, giving "a" and "b c".
  size_t right_pos = left_pos + 1;
  while (right_pos < source.size() && source[right_pos] == delimiter)
    ++right_pos;
  *token = source.substr(0, left_pos);
  *rest = source.substr(right_pos);
  return true;
}

size_t sprintfn(char* buffer, size_t buflen, const char* format, ...) {
  if (buflen == 0)
    return 0;
  va_list args;
  va_start(args, format);
  const int len = vsnprintf(buffer, buflen, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would need, not what it stored: "truncated" in a
  // 6-byte buffer gives 9, and the function returns 5.
  if (len < 0 || static_cast<size_t>(len) >= buflen) {
    buffer[buflen - 1] = '\0';
    return buflen - 1;
  }
  return static_cast<size_t>(len);
}

}  // namespace rtc
