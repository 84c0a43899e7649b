#ifndef UA_API_SDK_IMPL_GLOBAL_CONFIG_H_
#define UA_API_SDK_IMPL_GLOBAL_CONFIG_H_

#include <stdint.h>

#include <string>

#include "ua/api/avconf/switch_configs.h"
#include "webrtc/api/kiv_global_config.h"

// The SDK core's configuration records, the readers of the application
// extras, and the process-wide option map.

// GlobalConfigRecord, the user-specified settings of the extras handed to
// the provider, is the media engine settings' record.

// The dumps logged for the two switch records.
std::string PrintUserSpecified(const EngineSwitchConfig& config);
std::string PrintUserSpecifiedChangableInfo(const QualitySwitchConfig& config);

// The member `key` of the JSON object text `extras` as text (strings as they
// are, numbers in decimal, booleans "true"/"false", null ""); "" when the text
// is not a JSON object, the key is missing, or the member is an array or an
// object.
std::string GetExtraValue(const std::string& extras, const std::string& key);

// Reads the user-specified keys of `extras` into `record` and the
// KivGlobalConfig settings; `environment` takes 0 "RELEASE", 1 "DAILY_TEST"
// or 2 "PRE_RELEASE" when the key names one. Returns 0.
int ParseGlobalConfig(const std::string& extras, GlobalConfigRecord* record, int32_t* environment);

// The process-wide option map, each access under its own lock.
void SetOptionValue(const std::string& key, const std::string& value);
// "" when the key is absent.
std::string GetOptionValue(const std::string& key);

#endif  // UA_API_SDK_IMPL_GLOBAL_CONFIG_H_
