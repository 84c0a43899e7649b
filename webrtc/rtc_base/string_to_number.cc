/*
 * Converts text to a signed integer with strtoll, adding the strictness that strtoll itself lacks.
 */
#include "webrtc/rtc_base/string_to_number.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace rtc {

std::optional<int64_t> ParseSignedNumber(const std::string& text, int base) {
  if (text.empty() ||
      (text[0] != '-' && !isdigit(static_cast<unsigned char>(text[0])))) {
    return std::nullopt;
  }
  // strtoll sets errno on overflow but never clears it, so a stale value would reject valid text.
  errno = 0;
  char* end = nullptr;
  const long long value = strtoll(text.c_str(), &end, base);  // NOLINT
  if (errno != 0 || end != text.c_str() + text.size())
    return std::nullopt;
  return value;
}

}  // namespace rtc
