#ifndef UA_BASE_STS_UTILS_H_
#define UA_BASE_STS_UTILS_H_

#include <cstdint>
#include <string>

// Random and time texts of the temporary-credential requests. (Directory
// and file checks are EnsureDirectory and PathExists of http_utils.h.)

// `length` characters of the 62 letters and digits from the operating
// system's random source: every call draws on its own, where a process-wide
// rand() would be neither locked nor unpredictable.
std::string GenerateNonce(size_t length);
// 32 lower-case hex characters, fresh each call.
std::string GenerateClientId();
// The UTC time of now + offset as "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatUtcTimestamp(int64_t offset_seconds);
std::string FormatUtcTimestampAt(int64_t seconds);
// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS..." read as UTC (the
// service's texts end in 'Z'); 0 for a text shorter than 19 characters.
int64_t ParseExpirationTime(const std::string& text);

#endif  // UA_BASE_STS_UTILS_H_
