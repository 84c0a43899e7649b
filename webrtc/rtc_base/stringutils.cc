/*
 * Provides case-insensitive wildcard matching, a prefix test and whitespace trimming; the matcher
 * calls itself to try the possible positions after a '*'.
 */
#include "webrtc/rtc_base/stringutils.h"

#include <cctype>
#include <cstring>

namespace rtc {
namespace {

bool SameLetter(char a, char b) {
  return toupper(static_cast<unsigned char>(a)) ==
         toupper(static_cast<unsigned char>(b));
}

}  // namespace

bool string_match(const char* target, const char* pattern) {
  while (*pattern) {
    if (*pattern == '*') {
      // A '*' at the end of the pattern accepts whatever is left, even nothing.
      if (!*++pattern)
        return true;
      // Try every place where the text after the '*' could start.
      while (*target) {
        // The first fit may be wrong: for "abcabd" and "*abd", the attempt at index 0 fails on
        // 'c', and the one at index 3 succeeds.
        if (SameLetter(*pattern, *target) &&
            string_match(target + 1, pattern + 1)) {
          return true;
        }
        ++target;
      }
      return false;
    }
    // Also stops at the end of a short target, whose terminator differs from any remaining pattern
    // character.
    if (!SameLetter(*pattern, *target))
      return false;
    ++target;
    ++pattern;
  }
  return !*target;
}

bool starts_with(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

std::string string_trim(const std::string& text) {
  static const char kWhitespace[] = " \n\r\t";
  const size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string::npos)
    return std::string();
  const size_t last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

}  // namespace rtc
