/*
 * Reads the integer at the start of a text in one pass, building its size unsigned so that the
 * magnitude of INT64_MIN fits.
 */
#include "ua/api/stats_impl/stats_numbers.h"

namespace stats_numbers {

int64_t ParseLeadingInteger(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Accumulated as a magnitude, saturating at the bound of its sign.
  const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : INT64_MAX;
  uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
    // Compared before multiplying, so nothing wraps: with the positive limit, 922337203685477580
    // followed by 8 exceeds (limit - 8) / 10 and saturates.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // This magnitude has no positive int64_t form to negate.
  return magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                           : -static_cast<int64_t>(magnitude);
}

}  // namespace stats_numbers
