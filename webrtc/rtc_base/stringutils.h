#ifndef WEBRTC_RTC_BASE_STRINGUTILS_H_
#define WEBRTC_RTC_BASE_STRINGUTILS_H_

#include <string>

namespace rtc {

// Wildcard match, letter case ignored: '*' stands for any run of characters
// (so "*.example.com" matches "a.example.com" but not "example.com").
bool string_match(const char* target, const char* pattern);

// Whether `text` begins with `prefix`.
bool starts_with(const char* text, const char* prefix);

// `text` without leading and trailing blanks, tabs, CRs and LFs.
std::string string_trim(const std::string& text);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_STRINGUTILS_H_
