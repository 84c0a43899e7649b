/*
 * Compares two peer connection configurations field by field, with a compile-time size check as a
 * reminder to extend the list when the struct grows. The expected size includes library types such
 * as std::string and std::vector, so it is tied to the platform's ABI and standard library.
 */
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"

namespace webrtc {

// Whoever adds a field compares it below, then updates the size.
static_assert(sizeof(RTCConfiguration) == 160, "compare the new field in operator==");

// Optional fields are equal when both are unset or both hold the same value, so unset differs from
// a set 0 or false. Certificates compare by pointer, so two objects made from one identity differ.
// A small field may fall into padding and leave the size unchanged, so add each new field here
// whatever the size check says.
bool RTCConfiguration::operator==(const RTCConfiguration& o) const {
  return servers == o.servers && type == o.type && bundle_policy == o.bundle_policy &&
         rtcp_mux_policy == o.rtcp_mux_policy && certificates == o.certificates &&
         ice_candidate_pool_size == o.ice_candidate_pool_size && disable_ipv6 == o.disable_ipv6 &&
         disable_ipv6_on_wifi == o.disable_ipv6_on_wifi &&
         enable_rtp_data_channel == o.enable_rtp_data_channel &&
         screencast_min_bitrate == o.screencast_min_bitrate &&
         combined_audio_video_bwe == o.combined_audio_video_bwe &&
         enable_dtls_srtp == o.enable_dtls_srtp && tcp_candidate_policy == o.tcp_candidate_policy &&
         candidate_network_policy == o.candidate_network_policy &&
         audio_jitter_buffer_max_packets == o.audio_jitter_buffer_max_packets &&
         audio_jitter_buffer_fast_accelerate == o.audio_jitter_buffer_fast_accelerate &&
         ice_connection_receiving_timeout == o.ice_connection_receiving_timeout &&
         ice_backup_candidate_pair_ping_interval == o.ice_backup_candidate_pair_ping_interval &&
         continual_gathering_policy == o.continual_gathering_policy &&
         prioritize_most_likely_ice_candidate_pairs ==
             o.prioritize_most_likely_ice_candidate_pairs &&
         enable_dscp == o.enable_dscp &&
         enable_cpu_overuse_detection == o.enable_cpu_overuse_detection &&
         suspend_below_min_bitrate == o.suspend_below_min_bitrate &&
         prune_turn_ports == o.prune_turn_ports &&
         presume_writable_when_fully_relayed == o.presume_writable_when_fully_relayed &&
         enable_ice_renomination == o.enable_ice_renomination &&
         redetermine_role_on_ice_restart == o.redetermine_role_on_ice_restart &&
         ice_check_min_interval == o.ice_check_min_interval && call_id == o.call_id;
}

}  // namespace webrtc
