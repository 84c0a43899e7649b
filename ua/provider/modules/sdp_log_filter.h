#ifndef UA_PROVIDER_MODULES_SDP_LOG_FILTER_H_
#define UA_PROVIDER_MODULES_SDP_LOG_FILTER_H_

#include <string>

// |sdp| for a log line: the values of the ICE credential and fingerprint
// attributes ("a=ice-ufrag:", "a=ice-pwd:", "a=fingerprint:") are left out.
std::string SdpForLog(const std::string& sdp);

#endif  // UA_PROVIDER_MODULES_SDP_LOG_FILTER_H_
