/*
 * Compares send codec specs and renders the send stream's configuration as text. Config::ToString
 * nests the strings of its RTP part and, when present, of its codec spec.
 */
#include "webrtc/call/audio_send_stream.h"

#include <sstream>

namespace webrtc {

// Every field takes part, so a change of bitrate or RED payload type alone makes two specs
// unequal. A new field must be added here too, or changes to it go unnoticed.
bool AudioSendStream::Config::SendCodecSpec::operator==(const SendCodecSpec& other) const {
  return nack_enabled == other.nack_enabled &&
         transport_cc_enabled == other.transport_cc_enabled &&
         cng_payload_type == other.cng_payload_type &&
         red_payload_type == other.red_payload_type &&
         codec_bitrate_bps == other.codec_bitrate_bps && payload_type == other.payload_type &&
         format == other.format;
}

// The codec bitrate is not printed, so two unequal specs can give the same text.
std::string AudioSendStream::Config::SendCodecSpec::ToString() const {
  std::ostringstream ss;
  ss << "{nack_enabled: " << (nack_enabled ? "true" : "false")
     << ", transport_cc_enabled: " << (transport_cc_enabled ? "true" : "false")
     << ", cng_payload_type: ";
  if (cng_payload_type)
    ss << *cng_payload_type;
  else
    ss << "<unset>";
  ss << ", payload_type: " << payload_type << ", format: " << format << "}";
  return ss.str();
}

std::string AudioSendStream::Config::Rtp::ToString() const {
  std::ostringstream ss;
  ss << "{ssrc: " << ssrc << ", extensions: [";
  for (size_t i = 0; i < extensions.size(); ++i) {
    if (i > 0) ss << ", ";
    ss << extensions[i].ToString();
  }
  ss << "], nack: " << nack.ToString() << ", c_name: " << c_name << "}";
  return ss.str();
}

std::string AudioSendStream::Config::ToString() const {
  std::ostringstream ss;
  ss << "{rtp: " << rtp.ToString()
     << ", send_transport: " << (send_transport ? "(Transport)" : "null")
     << ", voe_channel_id: " << voe_channel_id << ", min_bitrate_bps: " << min_bitrate_bps
     << ", max_bitrate_bps: " << max_bitrate_bps << ", send_codec_spec: "
     << (send_codec_spec ? send_codec_spec->ToString() : "<unset>") << "}";
  return ss.str();
}

}  // namespace webrtc
