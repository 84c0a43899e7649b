#ifndef WEBRTC_VIDEO_SEND_STREAM_PROTECTION_H_
#define WEBRTC_VIDEO_SEND_STREAM_PROTECTION_H_

#include <string>

#include "webrtc/video/video_send_stream_config.h"

namespace webrtc {

// A video send stream's configured protection, -1 for a payload type that
// is not set.
struct SendStreamProtectionConfig {
  int red_payload_type = -1;
  int ulpfec_payload_type = -1;
  int rsfec_payload_type = -1;
  int nack_history_ms = 0;
  std::string payload_name;
  bool flexfec_sender = false;
  // The process's H5 compatibility flag: RED, ULPFEC and RS-FEC do not count.
  bool h5_compatible = false;
};

// What the stream's RTP modules and protection calculator are given.
struct SendStreamProtection {
  int red_payload_type = -1;
  int ulpfec_payload_type = -1;
  int rsfec_payload_type = -1;
  // False: the FlexFEC sender is not used.
  bool flexfec = false;
  bool use_fec = false;
  bool use_nack = false;
};

// Decides which forward error correction the stream uses and logs each
// protection it turns off.
SendStreamProtection ConfigureSendStreamProtection(const SendStreamProtectionConfig& config);

// Whether the stream may make its FlexFEC sender: asked for, with a FlexFEC
// SSRC, one media SSRC and exactly one protected SSRC; the first missing
// condition is logged as a warning.
bool FlexfecSenderUsable(const VideoSendStreamConfig::Rtp& rtp);

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_SEND_STREAM_PROTECTION_H_
