#ifndef UA_API_AVCONF_CONF_PARSERS_H_
#define UA_API_AVCONF_CONF_PARSERS_H_

#include <stdint.h>

#include <string>

#include "ua/api/avconf/switch_configs.h"
#include "webrtc/modules/audio_device/audio_config.h"

// Readers of the stored configuration texts. A reader sets the fields whose
// keys the text holds with the right JSON type (bool: true/false; int: an
// integral number in the 32-bit range; text: a string) and leaves the
// others; a text that is no JSON object changes nothing.

// The default audio profile with the keys the text holds; `configured`
// when it took at least one.
webrtc::AudioConfig ParseAudioConfig(const std::string& text);
// The 14 engine switches and the three codec switches; true when one was set.
bool ParseCodecSwitches(const std::string& text, EngineSwitchConfig* config);
// The 14 engine switches; true when one was set.
bool ParseEngineSwitches(const std::string& text, EngineSwitchConfig* config);
// True when the text is a JSON object; enable_bwe_status_report becomes
// false unless the text holds it as a bool.
bool ParseQualitySwitches(const std::string& text, QualitySwitchConfig* config);
// The engine switches of a group object's "configuations"; false without one.
bool ParseConfigurationList(const std::string& text, EngineSwitchConfig* config);

// Unpacks the i-frame optimisation word: 0, -1 when bits 0-3 exceed 10
// (nothing written), -2/-3/-4 at the first zero interval field.
int DecodePackedPercentages(uint32_t packed, int* percent, int* first, int* second, int* third);

// The client texts of a platform profile, each "unknown" when missing; the
// profile gives the last three.
struct PlatformDeviceInfo {
  std::string sdk = "unknown";
  std::string os_name = "unknown";
  std::string os_version = "unknown";
  std::string udid = "unknown";
};
PlatformDeviceInfo ParsePlatformDeviceInfo(const std::string& profile);

#endif  // UA_API_AVCONF_CONF_PARSERS_H_
