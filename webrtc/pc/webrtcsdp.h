#ifndef WEBRTC_PC_WEBRTCSDP_H_
#define WEBRTC_PC_WEBRTCSDP_H_

#include <memory>
#include <string>

#include "webrtc/api/jsep.h"
#include "webrtc/pc/jsepsessiondescription.h"

namespace webrtc {

// The SDP text of a description with its candidates; empty without a
// session description. Keeps no state.
std::string WriteSdp(const JsepSessionDescription& jdesc);

// Reads |sdp| into |jdesc|, which is touched only on success. Keeps no
// state; |error| may be null.
bool ReadSdp(const std::string& sdp, JsepSessionDescription* jdesc,
             SdpParseError* error);

// A new description of |type| ("offer", "pranswer" or "answer") read from
// |sdp|; null for any other type (|error| untouched) or unreadable text.
std::unique_ptr<JsepSessionDescription> CreateSessionDescription(
    const std::string& type, const std::string& sdp, SdpParseError* error);

}  // namespace webrtc

#endif  // WEBRTC_PC_WEBRTCSDP_H_
