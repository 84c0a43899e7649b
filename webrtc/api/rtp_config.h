#ifndef WEBRTC_API_RTP_CONFIG_H_
#define WEBRTC_API_RTP_CONFIG_H_

#include <string>

namespace webrtc {

// Retransmission of one stream: how long sent packets are kept, 0 = off.
struct NackSettings {
  // "{rtp_history_ms: N}".
  std::string ToString() const;

  int rtp_history_ms = 0;
};

// ULPFEC inside RED; -1 = not used.
struct UlpfecConfig {
  // "{ulpfec_payload_type: A, red_payload_type: B, red_rtx_payload_type: C}".
  std::string ToString() const;
  bool operator==(const UlpfecConfig& other) const {
    return ulpfec_payload_type == other.ulpfec_payload_type &&
           red_payload_type == other.red_payload_type &&
           red_rtx_payload_type == other.red_rtx_payload_type;
  }

  int ulpfec_payload_type = -1;
  int red_payload_type = -1;
  int red_rtx_payload_type = -1;
};

// The system's Reed-Solomon FEC; -1 = not used.
struct RsfecConfig {
  // "{rsfec_payload_type: A, red_rtx_payload_type: B}".
  std::string ToString() const;
  bool operator==(const RsfecConfig& other) const {
    return rsfec_payload_type == other.rsfec_payload_type &&
           red_rtx_payload_type == other.red_rtx_payload_type;
  }

  int rsfec_payload_type = -1;
  int red_rtx_payload_type = -1;
};

}  // namespace webrtc

#endif  // WEBRTC_API_RTP_CONFIG_H_
