#ifndef TEST_SUPPORT_SDP_LINES_H_
#define TEST_SUPPORT_SDP_LINES_H_

#include <string>
#include <vector>

namespace kiv_test {

// The values of every "a=<attribute>:" line of a session description, in
// order ("ice-pwd", "fingerprint", "ssrc", "candidate", "setup" ...).
std::vector<std::string> SdpAttributeValues(const std::string& sdp, const std::string& attribute);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SDP_LINES_H_
