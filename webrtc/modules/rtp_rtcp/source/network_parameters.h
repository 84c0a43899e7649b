#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_NETWORK_PARAMETERS_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_NETWORK_PARAMETERS_H_

#include <stdint.h>

namespace webrtc {

// The network state the RTP video sender keeps from its module's send path
// and hands to the RS-FEC generator with every packet. Loss values are
// fractions x 256.
struct NetworkParameters {
  uint32_t bitrate_bps = 0;
  uint8_t congestion_loss = 0;
  uint8_t background_loss = 0;
  bool flag = false;
  int64_t rtt_ms = 0;
  uint8_t downlink_loss = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_NETWORK_PARAMETERS_H_
