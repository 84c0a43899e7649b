#ifndef WEBRTC_API_MEDIACONSTRAINTS_RTCCONFIGURATION_H_
#define WEBRTC_API_MEDIACONSTRAINTS_RTCCONFIGURATION_H_

#include <optional>

namespace webrtc {

// The fields of a peer connection's configuration that media constraints
// set. The peer connection layer owns the whole record.
struct RTCConfiguration {
  bool disable_ipv6 = false;
  bool enable_dscp = false;
  bool enable_cpu_overuse_detection = true;
  bool enable_rtp_data_channel = false;
  bool suspend_below_min_bitrate = false;
  std::optional<int> screencast_min_bitrate;
  std::optional<bool> combined_audio_video_bwe;
  std::optional<bool> enable_dtls_srtp;
};

}  // namespace webrtc

#endif  // WEBRTC_API_MEDIACONSTRAINTS_RTCCONFIGURATION_H_
