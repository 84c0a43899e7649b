#ifndef WEBRTC_PC_PEERCONNECTION_ALLOCATOR_H_
#define WEBRTC_PC_PEERCONNECTION_ALLOCATOR_H_

#include <stdint.h>

#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/p2p/client/portallocator.h"

namespace webrtc {

// What a peer connection decides about gathering. In connect mode 1 (the
// standard mode) only relay candidates are gathered; in the Zephrin mode
// UDP, STUN and TCP ones too. Network thread.

// The candidate filter of an ICE transport type: relay only, all but host,
// all, or none for anything else.
uint32_t CandidateFilterFor(RTCConfiguration::IceTransportsType type);

// Sets the allocator's flags, step delay, candidate filter and servers
// from |configuration|. False, changing nothing, when the ICE server list
// is refused.
bool ConfigurePortAllocator_n(const RTCConfiguration& configuration,
                              cricket::PortAllocator* allocator);

}  // namespace webrtc

#endif  // WEBRTC_PC_PEERCONNECTION_ALLOCATOR_H_
