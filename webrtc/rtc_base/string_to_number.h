#ifndef WEBRTC_RTC_BASE_STRING_TO_NUMBER_H_
#define WEBRTC_RTC_BASE_STRING_TO_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string>

namespace rtc {

// The whole of `text` as a signed number in `base`. Refuses (empty result)
// leading blanks or '+', trailing characters and values outside 64 bits.
std::optional<int64_t> ParseSignedNumber(const std::string& text, int base = 10);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_STRING_TO_NUMBER_H_
