#ifndef UA_API_AVCONF_CONF_PARSERS_H_
#define UA_API_AVCONF_CONF_PARSERS_H_

#include <stdint.h>

#include <string>

#include "ua/api/sdk_impl/global_config.h"

// Readers of the stored configuration texts. A reader sets the fields whose
// keys the text holds with the right JSON type (bool: true/false; int: an
// integral number in the 32-bit range) and leaves the others.

// The audio configuration fields the SDK core reads.
struct AudioConfig {
  bool useAsyncFec = false;
  bool pubsuperstream = false;
  bool subsuperstream = false;
  bool enableSw3aMode = false;
  std::string enableSw3a_sdkVersion;
};

// True when the text holds at least one of the record's keys.
bool ParseAudioConfig(const std::string& text, AudioConfig* config);
// True when the text is a JSON object holding at least one engine switch key.
bool ParseCodecSwitches(const std::string& text, EngineSwitchConfig* config);
// True when the text parsed as a JSON object.
bool ParseEngineSwitches(const std::string& text, EngineSwitchConfig* config);
// True when the text is a JSON object; enable_bwe_status_report becomes
// false unless the text holds it as a bool.
bool ParseQualitySwitches(const std::string& text, QualitySwitchConfig* config);
// Applies the "configuations" member of a group object; false without one.
bool ParseConfigurationList(const std::string& text, EngineSwitchConfig* config);

// The texts stored from the answer entries (compact JSON; empty when the
// entry does not parse). Experiment expressions are kept as they are.
std::string ParseAudioConfigFromAvConf(const std::string& entry);
std::string ParseEngineSwitchesFromAvConf(const std::string& entry);
std::string ParseConfigurationListFromAvConf(const std::string& entry);

// Negative, 0 or positive by dotted numeric parts; -100 when either is empty.
int CompareVersionStrings(const std::string& a, const std::string& b);
// Unpacks the i-frame optimisation word: 0, -1 when bits 0-3 exceed 10
// (nothing written), -2/-3/-4 at the first zero interval field.
int DecodePackedPercentages(uint32_t packed, int* percent, int* first, int* second, int* third);

// The four client texts of a platform profile: {"unknown", os_name,
// os_version, udid}, each "unknown" when missing.
struct DeviceInfoTexts {
  std::string sdk = "unknown";
  std::string os_name = "unknown";
  std::string os_version = "unknown";
  std::string udid = "unknown";
};
DeviceInfoTexts BuildDeviceInfoJson(const std::string& profile);

#endif  // UA_API_AVCONF_CONF_PARSERS_H_
