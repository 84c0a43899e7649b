/*
 * Turns a receive stream's configuration into one line of text for the log. ToString writes the
 * outer fields and calls DecoderText for each decoder and RtpText for the RTP part; both build
 * their piece in a string stream of their own and return it by value. Pointers show only as set or
 * null.
 */
#include "webrtc/call/video_receive_stream.h"

#include <sstream>

namespace webrtc {
namespace {

const char* OnOff(bool on) { return on ? "on" : "off"; }

// With no decoder object, payload type 96, name H264 and one parameter a=1 the text is {decoder:
// nullptr, payload_type: 96, payload_name: H264, codec_params: {a: 1 }}, since a parameter leaves
// a space behind it.
std::string DecoderText(const VideoReceiveStream::Config::Decoder& decoder) {
  std::ostringstream text;
  text << "{decoder: " << (decoder.decoder ? "(VideoDecoder)" : "nullptr")
       << ", payload_type: " << decoder.payload_type << ", payload_name: " << decoder.payload_name
       << ", codec_params: {";
  for (const auto& parameter : decoder.codec_params)
    text << parameter.first << ": " << parameter.second << " ";
  text << "}}";
  return text.str();
}

std::string RtpText(const VideoReceiveStream::Config::Rtp& rtp) {
  std::ostringstream text;
  text << "{remote_ssrc: " << rtp.remote_ssrc << ", local_ssrc: " << rtp.local_ssrc
       << ", rtcp_mode: "
       << (rtp.rtcp_mode == RtcpMode::kCompound ? "RtcpMode::kCompound" : "RtcpMode::kReducedSize")
       << ", rtcp_xr: {receiver_reference_time_report: "
       << OnOff(rtp.rtcp_xr_receiver_reference_time_report) << "}, remb: " << OnOff(rtp.remb)
       << ", transport_cc: " << OnOff(rtp.transport_cc)
       << ", nack: {rtp_history_ms: " << rtp.nack.rtp_history_ms << "}"
       << ", ulpfec: " << rtp.ulpfec.ToString() << ", rsfec: " << rtp.rsfec.ToString()
       << ", rtx_ssrc: " << rtp.rtx_ssrc << ", rtx_payload_types: {";
  // A map of 96 to 97 prints as "96 (apt) -> 97 (pt), ", the comma following the last entry too.
  for (const auto& entry : rtp.rtx_payload_types)
    text << entry.first << " (apt) -> " << entry.second << " (pt), ";
  text << "}, extensions: [";
  for (size_t i = 0; i < rtp.extensions.size(); ++i)
    text << (i > 0 ? ", " : "") << rtp.extensions[i].ToString();
  text << "]}";
  return text.str();
}

}  // namespace

std::string VideoReceiveStream::Config::ToString() const {
  std::ostringstream text;
  text << "{decoders: [";
  for (size_t i = 0; i < decoders.size(); ++i) text << (i > 0 ? ", " : "") << DecoderText(decoders[i]);
  text << "], rtp: " << RtpText(rtp) << ", renderer: " << (renderer ? "(renderer)" : "nullptr")
       << ", render_delay_ms: " << render_delay_ms;
  // Left out when empty, unlike the other fields written here, which appear even when null or
  // zero.
  if (!sync_group.empty()) text << ", sync_group: " << sync_group;
  text << ", pre_decode_callback: " << (pre_decode_callback ? "(EncodedFrameObserver)" : "nullptr")
       << ", target_delay_ms: " << target_delay_ms << "}";
  return text.str();
}

}  // namespace webrtc
