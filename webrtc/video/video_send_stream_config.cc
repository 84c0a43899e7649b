/*
 * Writes a send-stream configuration as nested, brace-delimited text. The outer ToString calls
 * those of the encoder and RTP parts, each of which opens and closes its own braces. Some settings
 * never reach the text, among them the transport, the track label, internal_source and periodic
 * probing.
 */
#include "webrtc/video/video_send_stream_config.h"

#include <sstream>

namespace webrtc {

namespace {

// Puts the separator before each entry except the first, so {11, 12} gives "[11, 12]" and an empty
// list gives "[]".
void PrintSsrcs(std::ostringstream& ss, const std::vector<uint32_t>& ssrcs) {
  ss << "[";
  for (size_t i = 0; i < ssrcs.size(); ++i) ss << (i ? ", " : "") << ssrcs[i];
  ss << "]";
}

}  // namespace

std::string VideoSendStreamConfig::EncoderSettings::ToString() const {
  std::ostringstream ss;
  // Pointers are shown only as present or null, which keeps the text the same from run to run.
  ss << "{payload_name: " << payload_name << ", payload_type: " << payload_type
     << ", encoder: " << (encoder ? "(VideoEncoder)" : "nullptr") << "}";
  return ss.str();
}

std::string VideoSendStreamConfig::Rtp::ToString() const {
  std::ostringstream ss;
  ss << "{ssrcs: ";
  PrintSsrcs(ss, ssrcs);
  ss << ", rtcp_mode: "
     << (rtcp_mode == RtcpMode::kCompound ? "RtcpMode::kCompound" : "RtcpMode::kReducedSize");
  ss << ", max_packet_size: " << max_packet_size;
  ss << ", extensions: [";
  for (size_t i = 0; i < extensions.size(); ++i) ss << (i ? ", " : "") << extensions[i].ToString();
  ss << "]";
  ss << ", nack: " << nack.ToString();
  ss << ", ulpfec: " << ulpfec.ToString();
  ss << ", rsfec: " << rsfec.ToString();
  // Flexfec has no ToString of its own, so its braces are written here.
  ss << ", flexfec: {payload_type: " << flexfec.payload_type << ", ssrc: " << flexfec.ssrc
     << ", protected_media_ssrcs: ";
  PrintSsrcs(ss, flexfec.protected_media_ssrcs);
  ss << "}";
  ss << ", rtx: {ssrcs: ";
  PrintSsrcs(ss, rtx_ssrcs);
  ss << ", payload_type: " << rtx_payload_type << "}";
  ss << ", c_name: " << c_name << "}";
  return ss.str();
}

std::string VideoSendStreamConfig::ToString() const {
  std::ostringstream ss;
  ss << "{encoder_settings: " << encoder_settings.ToString();
  ss << ", rtp: " << rtp.ToString();
  ss << ", pre_encode_callback: " << (pre_encode_callback ? "(VideoSinkInterface)" : "nullptr");
  ss << ", post_encode_callback: " << (post_encode_callback ? "(EncodedFrameObserver)" : "nullptr");
  ss << ", render_delay_ms: " << render_delay_ms;
  ss << ", target_delay_ms: " << target_delay_ms;
  ss << ", suspend_below_min_bitrate: " << (suspend_below_min_bitrate ? "on" : "off") << "}";
  return ss.str();
}

}  // namespace webrtc
