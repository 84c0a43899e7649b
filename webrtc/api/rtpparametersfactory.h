#ifndef WEBRTC_API_RTPPARAMETERSFACTORY_H_
#define WEBRTC_API_RTPPARAMETERSFACTORY_H_

#include "webrtc/api/rtpparameters.h"

namespace cricket {

// The parameters a voice or video send stream starts with: no codecs, no
// header extensions, one default encoding, balanced degradation.
webrtc::RtpParameters CreateRtpParametersWithOneEncoding();

}  // namespace cricket

#endif  // WEBRTC_API_RTPPARAMETERSFACTORY_H_
