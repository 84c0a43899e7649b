/*
 * Picks single values out of session descriptions and the JSON bodies that carry them.
 */
#include "test/support/sdp_lines.h"

#include <sstream>

namespace kiv_test {

std::vector<std::string> SdpAttributeValues(const std::string& sdp, const std::string& attribute) {
  std::vector<std::string> values;
  std::istringstream in(sdp);
  const std::string prefix = "a=" + attribute + ":";
  for (std::string line; std::getline(in, line);) {
    // SDP lines end in CRLF and getline strips only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, prefix.size(), prefix) == 0) values.push_back(line.substr(prefix.size()));
  }
  return values;
}

const Json::Value* FindJsonMember(const Json::Value& value, const std::string& name) {
  if (!value.isObject() && !value.isArray()) return nullptr;
  // An object's own member wins over one nested in its children; below that the search goes depth
  // first.
  if (value.isObject() && value.isMember(name)) return &value[name];
  for (const Json::Value& child : value) {
    if (const Json::Value* found = FindJsonMember(child, name)) return found;
  }
  return nullptr;
}

std::string JsepSdp(const Json::Value& body) {
  const Json::Value* jsep = FindJsonMember(body, "jsep");
  // A "jsep" that is not an object is treated as none.
  return jsep && jsep->isObject() ? (*jsep)["sdp"].asString() : std::string();
}

}  // namespace kiv_test
