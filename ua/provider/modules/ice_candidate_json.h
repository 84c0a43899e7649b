#ifndef UA_PROVIDER_MODULES_ICE_CANDIDATE_JSON_H_
#define UA_PROVIDER_MODULES_ICE_CANDIDATE_JSON_H_

#include <string>

// The trickle body of one gathered candidate: compact JSON with the members
// "candidate", "sdpMLineIndex" and "sdpMid" in that order, then a line feed.
std::string IceCandidateJson(const std::string& sdp_mid,
                             int sdp_mline_index,
                             const std::string& candidate_line);

// The trickle body of the end of gathering: {"completed":true} and a line
// feed.
std::string IceGatheringCompleteJson();

#endif  // UA_PROVIDER_MODULES_ICE_CANDIDATE_JSON_H_
