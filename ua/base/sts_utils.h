#ifndef UA_BASE_STS_UTILS_H_
#define UA_BASE_STS_UTILS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Random and time texts of the temporary-credential requests, and their
// text cutting. (Directory and file checks are EnsureDirectory and
// PathExists of http_utils.h.)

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

// `text` cut at every character of `delimiters`: the non-empty pieces in
// order, each delimiter as a piece of its own when `keep_delimiters`, and
// the piece after the last cut even when empty. An empty text or set gives
// the text alone.
std::vector<std::string> SplitByAnyOf(const std::string& text, const std::string& delimiters,
                                      bool keep_delimiters);
// SplitByAnyOf at `delimiter` alone, the delimiters left out.
std::vector<std::string> SplitByChar(const std::string& text, char delimiter);
// The key=value pairs of the query of `url` (after '?', between '&'); the
// first value of a key counts, and a key without '=' or a value without a
// key gives nothing.
std::map<std::string, std::string> ParseQueryString(const std::string& url);

#endif  // UA_BASE_STS_UTILS_H_
