#ifndef UA_PROVIDER_MODULES_PC_CLIENT_CONFIGURATION_H_
#define UA_PROVIDER_MODULES_PC_CLIENT_CONFIGURATION_H_

#include <string>
#include <vector>

#include "ua/provider/modules/turn_server_info.h"
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// The TURN URLs a peer connection is given: the allocation's URLs in their
// order, then for every host of a "scheme:host:port" URL the ports 50000,
// 3478, 443 and 80 over UDP (and 9015 over TCP when some URL asks for TCP),
// each URL once. A URL of another shape is kept as it is and not expanded.
std::vector<std::string> ExpandTurnServers(const std::vector<std::string>& urls);

// The peer connection configuration of a PC client. In the standard mode
// (|rtc_mode| 1) the client only relays, through the allocation's TURN
// servers; in any other mode it has no ICE servers and gathers every
// candidate type. |ice_flags| bit 1 turns renomination on.
webrtc::RTCConfiguration MakePeerConnectionConfiguration(
    int rtc_mode,
    int ice_flags,
    const TurnServerInfo* turn_servers,
    rtc::scoped_refptr<rtc::RTCCertificate> certificate,
    const std::string& call_id);

#endif  // UA_PROVIDER_MODULES_PC_CLIENT_CONFIGURATION_H_
