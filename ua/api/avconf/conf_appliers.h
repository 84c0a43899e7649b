#ifndef UA_API_AVCONF_CONF_APPLIERS_H_
#define UA_API_AVCONF_CONF_APPLIERS_H_

#include <string>

#include <json/json.h>

// Evaluation of the experiment expressions in a configuration document: a
// known key whose value is an expression text gets the evaluated value as a
// JSON value of the key's type (a result that does not convert, or an empty
// one, leaves the text). Other keys and plain texts stay as they are.

// The 24 audio keys; false (nothing changed) when `root` is no object.
bool ApplyAudioConfigJson(Json::Value* root);
// The 35 engine and quality switch keys; the same.
bool ApplyEngineSwitchesJson(Json::Value* root);

// The texts stored from the answer entries, compact JSON ended by a line
// feed; empty when the entry is no JSON.
std::string ParseAudioConfigFromAvConf(const std::string& entry);
std::string ParseEngineSwitchesFromAvConf(const std::string& entry);
// Evaluates only inside "configuations"; empty without it.
std::string ParseConfigurationListFromAvConf(const std::string& entry);

#endif  // UA_API_AVCONF_CONF_APPLIERS_H_
