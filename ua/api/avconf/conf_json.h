#ifndef UA_API_AVCONF_CONF_JSON_H_
#define UA_API_AVCONF_CONF_JSON_H_

#include <string>

#include <json/json.h>

// JSON helpers of the configuration texts.

// Parses `text` (comments allowed); false when it is no JSON.
bool ParseConfJson(const std::string& text, Json::Value* root);
// As ParseConfJson, and the root is an object.
bool ParseConfObject(const std::string& text, Json::Value* root);
// Compact text ended by a line feed.
std::string CompactConfJson(const Json::Value& value);

#endif  // UA_API_AVCONF_CONF_JSON_H_
