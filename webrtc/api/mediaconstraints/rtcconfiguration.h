#ifndef WEBRTC_API_MEDIACONSTRAINTS_RTCCONFIGURATION_H_
#define WEBRTC_API_MEDIACONSTRAINTS_RTCCONFIGURATION_H_

#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/iceserver.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The configuration of a peer connection, shared by the factory, the peer
// connection, its session and the client that fills it. Media constraints
// set the fields that name their key.
struct RTCConfiguration {
  enum IceTransportsType { kNone = 0, kRelay = 1, kNoHost = 2, kAll = 3 };
  enum BundlePolicy { kBundlePolicyBalanced = 0, kBundlePolicyMaxBundle = 1 };
  enum RtcpMuxPolicy { kRtcpMuxPolicyRequire = 1 };
  enum TcpCandidatePolicy { kTcpCandidatePolicyEnabled = 0, kTcpCandidatePolicyDisabled = 1 };
  enum CandidateNetworkPolicy {
    kCandidateNetworkPolicyAll = 0,
    kCandidateNetworkPolicyLowCost = 1
  };
  enum ContinualGatheringPolicy { GATHER_ONCE = 0, GATHER_CONTINUALLY = 1 };

  // Equal in every field; certificates are compared as objects, not by
  // content.
  bool operator==(const RTCConfiguration& o) const;
  bool operator!=(const RTCConfiguration& o) const { return !(*this == o); }

  IceServers servers;
  IceTransportsType type = kAll;
  BundlePolicy bundle_policy = kBundlePolicyBalanced;
  RtcpMuxPolicy rtcp_mux_policy = kRtcpMuxPolicyRequire;
  std::vector<rtc::scoped_refptr<rtc::RTCCertificate>> certificates;
  int ice_candidate_pool_size = 0;
  bool disable_ipv6 = false;  // "googIPv6" false
  bool disable_ipv6_on_wifi = false;
  bool enable_rtp_data_channel = false;          // "RtpDataChannels"
  std::optional<int> screencast_min_bitrate;     // "googScreencastMinBitrate"
  std::optional<bool> combined_audio_video_bwe;  // "googCombinedAudioVideoBwe"
  std::optional<bool> enable_dtls_srtp;          // "DtlsSrtpKeyAgreement"
  TcpCandidatePolicy tcp_candidate_policy = kTcpCandidatePolicyEnabled;
  CandidateNetworkPolicy candidate_network_policy = kCandidateNetworkPolicyAll;
  int audio_jitter_buffer_max_packets = 200;
  bool audio_jitter_buffer_fast_accelerate = false;
  int ice_connection_receiving_timeout = -1;         // ms, -1 unset
  int ice_backup_candidate_pair_ping_interval = -1;  // ms, -1 unset
  ContinualGatheringPolicy continual_gathering_policy = GATHER_ONCE;
  bool prioritize_most_likely_ice_candidate_pairs = false;
  // The media settings handed to every channel.
  bool enable_dscp = false;                  // "googDscp"
  bool enable_cpu_overuse_detection = true;  // "googCpuOveruseDetection"
  bool suspend_below_min_bitrate = false;    // "googSuspendBelowMinBitrate"
  bool prune_turn_ports = true;
  bool presume_writable_when_fully_relayed = false;
  bool enable_ice_renomination = false;
  bool redetermine_role_on_ice_restart = true;
  std::optional<int> ice_check_min_interval;  // ms
  // Handed to the transport controller.
  std::string call_id;
};

}  // namespace webrtc

#endif  // WEBRTC_API_MEDIACONSTRAINTS_RTCCONFIGURATION_H_
