/*
 * Renders the three RTP protection settings as one-line text. Each method streams its fields in a
 * fixed order and prints an unused payload type as its number, so a default UlpfecConfig shows -1
 * three times.
 */
#include "webrtc/api/rtp_config.h"

#include <sstream>

namespace webrtc {

std::string NackSettings::ToString() const {
  std::ostringstream ss;
  ss << "{rtp_history_ms: " << rtp_history_ms << "}";
  return ss.str();
}

std::string UlpfecConfig::ToString() const {
  std::ostringstream ss;
  ss << "{ulpfec_payload_type: " << ulpfec_payload_type
     << ", red_payload_type: " << red_payload_type
     << ", red_rtx_payload_type: " << red_rtx_payload_type << "}";
  return ss.str();
}

std::string RsfecConfig::ToString() const {
  std::ostringstream ss;
  ss << "{rsfec_payload_type: " << rsfec_payload_type
     << ", red_rtx_payload_type: " << red_rtx_payload_type << "}";
  return ss.str();
}

}  // namespace webrtc
