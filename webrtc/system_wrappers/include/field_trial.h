#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_FIELD_TRIAL_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_FIELD_TRIAL_H_

#include <string>

// Experimental settings of the media engine, looked up by trial name
// ("WebRTC-..."). The engine ships with no trial configuration: every lookup
// answers the empty string and callers take their default path. Tests may
// install a configuration (kiv_test::ScopedFieldTrials does it for a scope).

namespace webrtc {
namespace field_trial {

// The group of trial `name`, or "" when the trial is not configured.
std::string FindFullName(const std::string& name);
// Whether the group of trial `name` begins with "Enabled".
bool IsEnabled(const std::string& name);

// Test hook: installs "Name1/Group1/Name2/Group2/" (copied); null or ""
// removes every trial. A malformed string installs nothing.
void InitFieldTrialsFromString(const char* trials);
// The installed string ("" when none).
std::string GetFieldTrialString();

}  // namespace field_trial
}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_FIELD_TRIAL_H_
