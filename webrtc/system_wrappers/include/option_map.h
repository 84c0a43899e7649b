#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_OPTION_MAP_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_OPTION_MAP_H_

#include <string>

namespace webrtc {

// The process-wide string option map that the SDK core fills from its
// configuration and the media stack reads; every access takes its lock.
void SetOptionMapValue(const std::string& key, const std::string& value);
// "" when the key is absent.
std::string GetOptionMapValue(const std::string& key);
// Whether the key holds exactly `expected` (same length and bytes);
// allocates nothing.
bool OptionMapHolds(const char* key, const char* expected);

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_OPTION_MAP_H_
