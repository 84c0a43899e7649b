/*
 * Builds the webrtc::RTCConfiguration of a PC client and widens the list of TURN URLs it relays
 * through. MakePeerConnectionConfiguration calls ExpandTurnServers in mode 1 when it is given an
 * allocation; the settings after the mode choice are fixed but for the certificate, the call id
 * and one bit of |ice_flags|. ExpandTurnServers first scans the whole list for a TCP request, then
 * makes URLs host by host and merges them behind the input. Nothing is kept between calls.
 */
#include "ua/provider/modules/pc_client_configuration.h"

#include <algorithm>
#include <set>

#include "ua/base/masked_url.h"
#include "webrtc/rtc_base/logging.h"

namespace {

const char* const kUdpTurnPorts[] = {"50000?transport=udp", "3478?transport=udp",
                                     "443?transport=udp", "80?transport=udp"};
const char kTcpTurnPort[] = "9015?transport=tcp";

// A text with n colons gives n + 1 parts, empty ones included: "turn:h:3478?transport=udp" gives
// "turn", "h" and "3478?transport=udp". The callers work on three-part URLs, so one with a
// bracketed IPv6 host, which has colons of its own, is not expanded.
std::vector<std::string> SplitAtColons(const std::string& url) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t colon = url.find(':', start);
    parts.push_back(url.substr(start, colon == std::string::npos ? colon : colon - start));
    if (colon == std::string::npos)
      return parts;
    start = colon + 1;
  }
}

bool AsksForTcp(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) {
    const std::vector<std::string> parts = SplitAtColons(url);
    if (parts.size() != 3)
      continue;
    const size_t found = parts[2].find("transport=tcp");
    // Something must stand before the text: in "3478?transport=tcp" it is found at 5 and counts,
    // at 0 it would not.
    if (found != std::string::npos && found > 0) {
      RTC_LOG(LS_INFO) << "ExpandTurnServers::tcp turn server is enable";
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> ExpandTurnServers(const std::vector<std::string>& urls) {
  // Decided over the whole list before the loop, so one TCP URL adds port 9015 to the hosts listed
  // ahead of it too.
  const bool tcp = AsksForTcp(urls);
  std::vector<std::string> expanded;
  std::set<std::string> hosts;
  for (const std::string& url : urls) {
    const std::vector<std::string> parts = SplitAtColons(url);
    if (parts.size() != 3) {
      expanded.push_back(url);
      continue;
    }
    // The first URL of a host has already produced the host's full set of ports, whatever port
    // this one names.
    if (!hosts.insert(parts[1]).second)
      continue;
    for (const char* port : kUdpTurnPorts)
      expanded.push_back("turn:" + parts[1] + ":" + port);
    if (tcp)
      expanded.push_back("turn:" + parts[1] + ":" + kTcpTurnPort);
  }
  // The input goes first and the find below drops what it already holds:
  // "turn:h:3478?transport=udp" alone yields itself, then 50000, 443 and 80, four URLs in all.
  std::vector<std::string> result = urls;
  for (const std::string& url : expanded) {
    if (std::find(result.begin(), result.end(), url) == result.end())
      result.push_back(url);
  }
  return result;
}

webrtc::RTCConfiguration MakePeerConnectionConfiguration(
    int rtc_mode,
    int ice_flags,
    const TurnServerInfo* turn_servers,
    rtc::scoped_refptr<rtc::RTCCertificate> certificate,
    const std::string& call_id) {
  webrtc::RTCConfiguration config;
  if (rtc_mode == 1) {
    webrtc::IceServer server;
    if (turn_servers) {
      server.urls = ExpandTurnServers(turn_servers->servers);
      server.username = turn_servers->username;
      server.password = turn_servers->password;
    }
    server.tls_cert_policy = webrtc::kTlsCertPolicySecure;
    // The user name is made from the join nonce: the log only shows whether
    // there is one. The password is never logged.
    RTC_LOG(LS_INFO) << "server.username::"
                     << (server.username.empty() ? "" : kUrlCredentialMask);
    config.servers.push_back(server);
    config.type = webrtc::RTCConfiguration::kRelay;
  } else {
    config.type = webrtc::RTCConfiguration::kAll;
  }
  config.bundle_policy = webrtc::RTCConfiguration::kBundlePolicyMaxBundle;
  config.rtcp_mux_policy = webrtc::RTCConfiguration::kRtcpMuxPolicyRequire;
  config.certificates.push_back(certificate);
  config.ice_candidate_pool_size = 0;
  config.disable_ipv6 = true;
  config.disable_ipv6_on_wifi = false;
  config.enable_rtp_data_channel = false;
  config.tcp_candidate_policy = webrtc::RTCConfiguration::kTcpCandidatePolicyEnabled;
  config.candidate_network_policy = webrtc::RTCConfiguration::kCandidateNetworkPolicyAll;
  config.audio_jitter_buffer_max_packets = 200;
  config.audio_jitter_buffer_fast_accelerate = false;
  // Here and in the next line -1 is WebRTC's mark for a value not set, which leaves its own
  // default in force.
  config.ice_connection_receiving_timeout = -1;
  config.ice_backup_candidate_pair_ping_interval = -1;
  config.continual_gathering_policy = webrtc::RTCConfiguration::GATHER_CONTINUALLY;
  config.prioritize_most_likely_ice_candidate_pairs = false;
  config.enable_dscp = false;
  config.enable_cpu_overuse_detection = true;
  config.suspend_below_min_bitrate = false;
  config.prune_turn_ports = true;
  config.presume_writable_when_fully_relayed = true;
  // Tests the bit of value 2: flags 2 and 3 turn it on, 1 and 4 do not.
  config.enable_ice_renomination = (ice_flags & 2) != 0;
  config.redetermine_role_on_ice_restart = false;
  config.call_id = call_id;
  RTC_LOG(LS_INFO) << "KivGlobalConfig::ice_flags " << ice_flags
                   << "candidata_pool_size:" << config.ice_candidate_pool_size;
  return config;
}
