#ifndef WEBRTC_RTC_BASE_CRC32_H_
#define WEBRTC_RTC_BASE_CRC32_H_

#include <stddef.h>
#include <stdint.h>

namespace rtc {

// Continues the standard CRC-32 (reflected polynomial 0xEDB88320) over `buf`.
// Start with 0; pass the result of one call as `initial` of the next to cover
// concatenated data.
uint32_t UpdateCrc32(uint32_t initial, const void* buf, size_t len);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_CRC32_H_
