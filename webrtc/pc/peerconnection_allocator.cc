/*
 * Turns a connection's configuration into port allocator settings. The server list is parsed
 * first, so a refusal ends the call before the allocator is touched. Flags are then built from the
 * allocator's own, the connect mode, and the configuration and field trial switches, and written
 * back once. Servers and pool size go last, when flags, step delay and filter are in place.
 */
#include "webrtc/pc/peerconnection_allocator.h"

#include <vector>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/pc/iceserverparsing.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {

namespace {

// Standard mode: no UDP, STUN or TCP candidates, shared socket, IPv6 (also
// on Wi-Fi). The Zephrin mode gathers every type.
const uint32_t kStandardModeFlags =
    cricket::PORTALLOCATOR_DISABLE_UDP | cricket::PORTALLOCATOR_DISABLE_STUN |
    cricket::PORTALLOCATOR_DISABLE_TCP | cricket::PORTALLOCATOR_ENABLE_IPV6 |
    cricket::PORTALLOCATOR_ENABLE_SHARED_SOCKET | cricket::PORTALLOCATOR_ENABLE_IPV6_ON_WIFI;
const uint32_t kZephrinModeFlags = cricket::PORTALLOCATOR_ENABLE_IPV6 |
                                   cricket::PORTALLOCATOR_ENABLE_SHARED_SOCKET |
                                   cricket::PORTALLOCATOR_ENABLE_IPV6_ON_WIFI;
const uint32_t kStepDelayMs = 50;

bool IPv6DisabledByTrial() {
  // A prefix match: Disabled_ForTest counts, NotDisabled does not, and a value shorter than eight
  // characters never matches.
  return field_trial::FindFullName("WebRTC-IPv6Default").compare(0, 8, "Disabled") == 0;
}

}  // namespace

uint32_t CandidateFilterFor(RTCConfiguration::IceTransportsType type) {
  switch (type) {
    case RTCConfiguration::kRelay:
      return cricket::CF_RELAY;
    case RTCConfiguration::kNoHost:
      // With host as 1 and all as 7 this gives 6, which still lets reflexive and relay candidates
      // through.
      return cricket::CF_ALL & ~cricket::CF_HOST;
    case RTCConfiguration::kAll:
      return cricket::CF_ALL;
    default:
      return cricket::CF_NONE;
  }
}

bool ConfigurePortAllocator_n(const RTCConfiguration& configuration,
                              cricket::PortAllocator* allocator) {
  cricket::ServerAddresses stun_servers;
  std::vector<cricket::RelayServerConfig> turn_servers;
  if (ParseIceServers(configuration.servers, &stun_servers, &turn_servers) != RTCErrorType::NONE)
    return false;
  allocator->Initialize();

  uint32_t flags = allocator->flags();
  // ORed in, so bits the allocator already carries survive. The IPv6 bits can only be cleared
  // after this step, since both modes set them.
  flags |= KivGlobalConfig::IsStandardRtc() ? kStandardModeFlags : kZephrinModeFlags;
  if (configuration.disable_ipv6 || IPv6DisabledByTrial())
    flags &= ~cricket::PORTALLOCATOR_ENABLE_IPV6;
  if (configuration.disable_ipv6_on_wifi) {
    flags &= ~cricket::PORTALLOCATOR_ENABLE_IPV6_ON_WIFI;
    RTC_LOG(LS_INFO) << "IPv6 candidates on Wi-Fi are disabled.";
  }
  if (configuration.tcp_candidate_policy == RTCConfiguration::kTcpCandidatePolicyDisabled) {
    // Makes a difference only in the Zephrin mode, as the standard mode has set this bit already.
    flags |= cricket::PORTALLOCATOR_DISABLE_TCP;
    RTC_LOG(LS_INFO) << "TCP candidates are disabled.";
  }
  if (configuration.candidate_network_policy == RTCConfiguration::kCandidateNetworkPolicyLowCost) {
    flags |= cricket::PORTALLOCATOR_DISABLE_COSTLY_NETWORKS;
    RTC_LOG(LS_INFO) << "Do not gather candidates on high-cost networks";
  }
  flags |= cricket::PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION;
  // Has to come before SetConfiguration: a candidate pool gathers from creation on and needs these
  // settings by then.
  allocator->set_flags(flags);
  allocator->set_step_delay(kStepDelayMs);
  allocator->set_candidate_filter(CandidateFilterFor(configuration.type));
  // The pool size was checked by the caller's configuration path; the
  // servers are stored whatever the answer.
  allocator->SetConfiguration(stun_servers, turn_servers, configuration.ice_candidate_pool_size,
                              configuration.prune_turn_ports);
  return true;
}

}  // namespace webrtc
