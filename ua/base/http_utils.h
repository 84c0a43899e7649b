#ifndef UA_BASE_HTTP_UTILS_H_
#define UA_BASE_HTTP_UTILS_H_

#include <cstdint>
#include <map>
#include <string>

// Id text of `length` characters: the seed text's hash digits first, then
// characters from the operating system's random source (`address` seeds
// nothing; callers pass their own). Empty when `length` is 0 or negative.
std::string CreateRandomIdString(intptr_t address, int length, const std::string& seed);

// Alphanumeric text of `length` characters from the operating system's random source.
std::string CreateRandomAlnumString(int length);

// `base`, then "?k=v&k=v..." in key order; keys and values are URL-escaped.
std::string BuildQueryString(const std::string& base,
                             const std::map<std::string, std::string>& parameters);

// True when `path` is writable already or was created now (one level, mode 0755).
bool EnsureDirectory(const std::string& path);

bool PathExists(const std::string& path);

#endif  // UA_BASE_HTTP_UTILS_H_
