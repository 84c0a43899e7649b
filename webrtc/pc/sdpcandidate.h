#ifndef WEBRTC_PC_SDPCANDIDATE_H_
#define WEBRTC_PC_SDPCANDIDATE_H_

#include <string>
#include <vector>

#include "webrtc/api/jsep.h"
#include "webrtc/p2p/base/candidate.h"

namespace webrtc {

// Appends one "a=candidate:" line, with its line end, per candidate whose
// type has an SDP name; the ICE password is never written.
void WriteCandidateLines(const std::vector<cricket::Candidate>& candidates,
                         bool include_ufrag, std::string* output);

// The standalone form of a candidate, as sent beside its mid and m-line
// index: the candidate line with "ufrag", without "a=" and line end. Empty
// for a type without SDP name.
std::string CandidateToSdpText(const cricket::Candidate& candidate);

// The default destination of a media section's component: the preferred
// udp candidate (relay over server reflexive over host; once IPv4 is chosen
// IPv6 never replaces it), or port 9 at 0.0.0.0 in IP4 when none.
struct DefaultDestination {
  int port = 9;
  std::string ip = "0.0.0.0";
  std::string addr_type = "IP4";
};
DefaultDestination PickDefaultDestination(
    const std::vector<cricket::Candidate>& candidates, int component);

// Reads one candidate line (with or without "a="). On failure |candidate|
// is untouched and the error is reported.
bool ReadCandidateLine(const std::string& line, cricket::Candidate* candidate,
                       SdpParseError* error);

}  // namespace webrtc

#endif  // WEBRTC_PC_SDPCANDIDATE_H_
