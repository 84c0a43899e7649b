#ifndef WEBRTC_PC_SDPLOGMASK_H_
#define WEBRTC_PC_SDPLOGMASK_H_

#include <string>

namespace webrtc {

// The log form of one SDP line: an ICE password, SDES crypto or candidate
// line (with or without "a=") is cut after its attribute name, a key line
// after "k="; every other line is returned unchanged.
std::string MaskSdpLineForLog(const std::string& line);

// The log form of a whole SDP text: every line masked as above, line ends
// kept. Callers log SDP text only through this.
std::string MaskSdpForLog(const std::string& sdp);

}  // namespace webrtc

#endif  // WEBRTC_PC_SDPLOGMASK_H_
