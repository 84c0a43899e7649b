#ifndef WEBRTC_MEDIA_ENGINE_RTP_PARAMETERS_EQUALITY_H_
#define WEBRTC_MEDIA_ENGINE_RTP_PARAMETERS_EQUALITY_H_

#include "webrtc/api/rtpparameters.h"

namespace webrtc {

// Field by field, by value; RtpParameters leave their transaction id out
// and codec parameter maps compare as unordered maps.
bool operator==(const RtcpFeedback& a, const RtcpFeedback& b);
bool operator==(const RtpCodecParameters& a, const RtpCodecParameters& b);
bool operator==(const RtpHeaderExtensionParameters& a, const RtpHeaderExtensionParameters& b);
bool operator==(const RtpFecParameters& a, const RtpFecParameters& b);
bool operator==(const RtpRtxParameters& a, const RtpRtxParameters& b);
bool operator==(const RtpEncodingParameters& a, const RtpEncodingParameters& b);
bool operator==(const RtpParameters& a, const RtpParameters& b);

}  // namespace webrtc

#endif  // WEBRTC_MEDIA_ENGINE_RTP_PARAMETERS_EQUALITY_H_
