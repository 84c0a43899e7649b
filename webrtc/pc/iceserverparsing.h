#ifndef WEBRTC_PC_ICESERVERPARSING_H_
#define WEBRTC_PC_ICESERVERPARSING_H_

#include <vector>

#include "webrtc/api/iceserver.h"
#include "webrtc/api/rtcerror.h"
#include "webrtc/p2p/base/udpport.h"
#include "webrtc/p2p/client/portallocator.h"

namespace webrtc {

// Turns the configured servers into the allocator's STUN addresses and TURN
// servers, adding to both outputs. The URL forms are
//   scheme ":" [user "@"] host [":" port] ["?transport=" ("udp" | "tcp")]
// with scheme "stun", "stuns", "turn" or "turns". Stops at the first bad
// URL (SYNTAX_ERROR for its form, INVALID_PARAMETER for missing TURN
// credentials or a hostname field without a literal IP), keeping what the
// URLs before it added. On success the whole TURN list is numbered from
// n-1 down to 0, so that earlier servers are tried first. Keeps no state.
RTCErrorType ParseIceServers(const IceServers& servers,
                             cricket::ServerAddresses* stun_servers,
                             std::vector<cricket::RelayServerConfig>* turn_servers);

}  // namespace webrtc

#endif  // WEBRTC_PC_ICESERVERPARSING_H_
