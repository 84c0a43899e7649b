#ifndef TEST_SUPPORT_SDP_LINES_H_
#define TEST_SUPPORT_SDP_LINES_H_

#include <string>
#include <vector>

#include <json/json.h>

namespace kiv_test {

// The values of every "a=<attribute>:" line of a session description, in
// order ("ice-pwd", "fingerprint", "ssrc", "candidate", "setup" ...).
std::vector<std::string> SdpAttributeValues(const std::string& sdp, const std::string& attribute);

// The first member |name| found in |value| at any depth (a signalling
// request body's "jsep" or "candidate" may sit below its "body"); null when
// there is none.
const Json::Value* FindJsonMember(const Json::Value& value, const std::string& name);

// The "sdp" of the "jsep" of a signalling request body; empty when none.
std::string JsepSdp(const Json::Value& body);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SDP_LINES_H_
