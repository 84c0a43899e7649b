#ifndef WEBRTC_PC_PEERCONNECTION_BITRATE_H_
#define WEBRTC_PC_PEERCONNECTION_BITRATE_H_

#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/api/rtcerror.h"

namespace webrtc {

// NONE when the given limits are consistent; otherwise INVALID_PARAMETER
// with the first broken rule as message, which is also logged. A minimum
// of 0 is accepted.
RTCError CheckBitrateParameters(const PeerConnectionInterface::BitrateParameters& bitrate);

}  // namespace webrtc

#endif  // WEBRTC_PC_PEERCONNECTION_BITRATE_H_
